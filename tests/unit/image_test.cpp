// How a test that compares pictures says what differs: in words, never as
// the bytes of the image.
#include <gtest/gtest.h>

#include "support/image.h"

namespace {

Image filled(int width, int height, std::uint32_t colour) {
  Image image;
  image.width = width;
  image.height = height;
  image.pixels.assign(size_t(width) * size_t(height), colour);
  return image;
}

TEST(ImageComparisonTest, NamesTheFirstDifferingPixelAndItsColours) {
  const Image expected = filled(4, 3, 0xffffff);
  Image actual = expected;
  actual.pixels[2 * 4 + 1] = 0xff0000;
  actual.pixels[2 * 4 + 3] = 0x123456;

  EXPECT_TRUE(sameImage("a", "b", expected, expected));
  const testing::AssertionResult result = sameImage("shot", "paused", actual, expected);
  EXPECT_FALSE(result);
  EXPECT_STREQ(result.message(),
               "shot differs from paused: 2 of 12 pixels differ, the first at (1, 2): red where "
               "white was expected");
}

TEST(ImageComparisonTest, NamesTheSizesWhenTheyDiffer) {
  const testing::AssertionResult result =
      sameImage("shot", "stepped", filled(800, 300, 0), filled(640, 480, 0));
  EXPECT_STREQ(result.message(), "shot differs from stepped: it is 800 x 300, not 640 x 480");
}

TEST(ImageComparisonTest, PrintsAnImageAsItsSizeAndColours) {
  Image image = filled(2, 2, 0xffffff);
  image.pixels[0] = 0xffff00;
  image.pixels[1] = 0x808080;
  EXPECT_EQ(testing::PrintToString(image), "2 x 2 image, 2 white, 1 yellow, 1 of other colours");
}

}  // namespace
