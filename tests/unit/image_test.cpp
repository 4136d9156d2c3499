// How a test that compares pictures says what differs: in words, never as
// the bytes of the image.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness/image.h"
#include "harness/picture.h"

namespace {

// Sets every pixel to one colour. The sizes are widened to size_t before they are multiplied, so
// the product is not computed in int.
Image filled(int width, int height, std::uint32_t colour) {
  Image image;
  image.width = width;
  image.height = height;
  image.pixels.assign(size_t(width) * size_t(height), colour);
  return image;
}

// The two pictures a failed comparison saved, read back and removed; the
// message names them after its words.
std::vector<Image> savedPictures(const std::string& message) {
  const std::string lead = "; the pictures are in ";
  const size_t at = message.find(lead);
  // Searched from the lead onwards, so an " and " in the words before it is not taken for the one
  // between the paths. If the lead is missing, this search starts at npos and fails too.
  const size_t between = message.find(" and ", at);
  if (at == std::string::npos || between == std::string::npos) {
    ADD_FAILURE() << "no pictures named in: " << message;
    return {};
  }
  std::vector<Image> pictures;
  // The first path runs from the end of the lead to the separator; the second starts after the
  // five characters of " and " and runs to the end of the message, so nothing may follow it.
  for (const std::string& path : {message.substr(at + lead.size(), between - at - lead.size()),
                                  message.substr(between + 5)}) {
    EXPECT_EQ(path.rfind(QUORVANE_PICTURES_FOLDER "/", 0), 0u) << path;
    pictures.push_back(readPpm(path));
    // Must come after the read. remove() returns false for a file that was not there, which is how
    // a picture that was never saved shows up.
    EXPECT_TRUE(std::filesystem::remove(path)) << path << " was not saved";
  }
  return pictures;
}

TEST(ImageComparisonTest, NamesTheFirstDifferingPixelAndItsColours) {
  const Image expected = filled(4, 3, white);
  Image actual = expected;
  // Pixels are stored row by row, so index 2 * 4 + 1 = 9 is column 1 of row 2, and index 11 is
  // column 3 of the same row. The scan meets 9 first, hence "(1, 2)" and red.
  actual.pixels[2 * 4 + 1] = red;
  actual.pixels[2 * 4 + 3] = 0x123456;

  EXPECT_TRUE(sameImage("a", "b", expected, expected));
  const testing::AssertionResult result = sameImage("shot", "paused", actual, expected);
  EXPECT_FALSE(result);
  const std::string message = result.message();
  EXPECT_EQ(message.substr(0, message.find(';')),
            "shot differs from paused: 2 of 12 pixels differ, the first at (1, 2): red where "
            "white was expected");
  EXPECT_EQ(savedPictures(message), (std::vector<Image>{actual, expected}));
}

TEST(ImageComparisonTest, NamesTheSizesWhenTheyDiffer) {
  const Image shot = filled(800, 300, 0);
  const Image stepped = filled(640, 480, 0x00ff00);
  const testing::AssertionResult result = sameImage("shot", "stepped", shot, stepped);
  const std::string message = result.message();
  EXPECT_EQ(message.substr(0, message.find(';')),
            "shot differs from stepped: it is 800 x 300, not 640 x 480");
  // Both sizes come back from the files, and the order is that of the arguments: the picture under
  // test, then the one it is compared with.
  EXPECT_EQ(savedPictures(message), (std::vector<Image>{shot, stepped}));
}

TEST(ImageComparisonTest, PrintsAnImageAsItsSizeAndColours) {
  Image image = filled(2, 2, white);
  // Of the four pixels one turns yellow and one a grey that the text gives no name, which leaves
  // the two white.
  image.pixels[0] = yellow;
  image.pixels[1] = 0x808080;
  EXPECT_EQ(testing::PrintToString(image), "2 x 2 image, 2 white, 1 yellow, 1 of other colours");
}

}  // namespace
