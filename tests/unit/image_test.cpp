// The picture library's files and comparisons, and how a test that compares
// pictures says what differs: in words, never as the bytes of the image,
// with both pictures kept for inspection.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness/image.h"
#include "pictures/checks.h"
#include "pictures/image.h"

namespace {

// Both factors are widened to size_t before they are multiplied, so the pixel count is not
// computed in int, where a large picture could overflow.
Image filled(int width, int height, std::uint32_t colour) {
  Image image;
  image.width = width;
  image.height = height;
  image.pixels.assign(size_t(width) * size_t(height), colour);
  return image;
}

// A folder of the test's own, removed with everything in it at the end.
class PngFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so the path has to be a writable string that ends
    // in them.
    std::string path = (std::filesystem::temp_directory_path() / "quorvane-png-XXXXXX").string();
    ASSERT_NE(mkdtemp(path.data()), nullptr);
    // Set only once the folder exists. If mkdtemp fails, the assertion leaves SetUp here and the
    // empty folder_ tells TearDown that there is nothing to remove.
    folder_ = path;
  }
  void TearDown() override {
    if (!folder_.empty()) {
      std::filesystem::remove_all(folder_);
    }
  }
  std::string folder_;
};

TEST_F(PngFileTest, ReadsBackEveryChannelValueItWrote) {
  Image image = filled(256, 2, 0);
  for (std::uint32_t x = 0; x < 256; ++x) {
    // Over the two rows each of the three bytes takes every value from 0 to 255. Multiplying by 7
    // modulo 256 also visits each value once, as 7 is odd, but in another order, so swapped or
    // shifted channels would show. At x = 100 the bytes are 100, 155 and 188 here, and 155, 188
    // and 100 in the row below.
    image.pixels[x] = x << 16 | (255 - x) << 8 | ((x * 7) & 0xff);
    image.pixels[256 + x] = (255 - x) << 16 | ((x * 7) & 0xff) << 8 | x;
  }
  const std::string path = folder_ + "/picture.png";
  ASSERT_TRUE(writePng(image, path));
  EXPECT_EQ(readPng(path), image);
}

TEST_F(PngFileTest, ReadsNothingFromWhatIsNoPngAndWritesNoEmptyPicture) {
  const std::string notPng = folder_ + "/picture.png";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read.
  std::ofstream(notPng) << "P6\n1 1\n255\nabc";
  EXPECT_TRUE(readPng(notPng).pixels.empty());
  EXPECT_TRUE(readPng(folder_ + "/none.png").pixels.empty());
  const std::string empty = folder_ + "/empty.png";
  EXPECT_FALSE(writePng(Image{}, empty));
  EXPECT_FALSE(std::filesystem::exists(empty));
  EXPECT_FALSE(writePng(filled(2, 2, white), folder_ + "/no-such-folder/picture.png"));
}

// One pair of pictures and the words expected for their difference; an empty fault means that they
// are equal.
struct Comparison {
  const char* name;
  Image actual;
  Image expected;
  const char* fault;
};

class ImageComparisonTest : public testing::TestWithParam<Comparison> {};

// NOLINTNEXTLINE(readability-identifier-naming): the name GoogleTest looks for
void PrintTo(const Comparison& c, std::ostream* out) { *out << c.name; }

Image withStrays() {
  Image image = filled(4, 3, white);
  // Pixels are stored row by row, so index 2 * 4 + 1 = 9 is column 1 of row 2, the (1, 2) of the
  // expected message. The other stray, at index 11, comes later and is only counted.
  image.pixels[2 * 4 + 1] = red;
  image.pixels[2 * 4 + 3] = 0x123456;
  return image;
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, ImageComparisonTest,
    testing::Values(Comparison{"Equal", filled(4, 3, white), filled(4, 3, white), ""},
                    Comparison{"TwoPixelsDiffer", withStrays(), filled(4, 3, white),
                               "2 of 12 pixels differ, the first at (1, 2): red where white was "
                               "expected"},
                    Comparison{"SizesDiffer", filled(800, 300, 0), filled(640, 480, 0x00ff00),
                               "it is 800 x 300, not 640 x 480"}),
    [](const testing::TestParamInfo<Comparison>& testCase) { return testCase.param.name; });

// The library's verdict, and GoogleTest's assertion made of it: the
// expressions compared, the fault, and both pictures kept under the failed
// pictures' folder, read back here and removed.
TEST_P(ImageComparisonTest, SaysWhereTheyDifferAndKeepsBothPictures) {
  const Comparison& c = GetParam();
  EXPECT_EQ(sameImage(c.actual, c.expected).fault, c.fault);

  const testing::AssertionResult result = sameImage("shot", "paused", c.actual, c.expected);
  const std::string message = result.message();
  if (std::string(c.fault).empty()) {
    EXPECT_TRUE(result) << message;
    return;
  }
  EXPECT_FALSE(result);
  const std::string lead = "; the pictures are in ";
  const size_t at = message.find(lead);
  // Searched from the lead onwards, so that an " and " in the words before it is not taken for the
  // one between the paths.
  const size_t between = message.find(" and ", at);
  EXPECT_EQ(message.substr(0, at), std::string("shot differs from paused: ") + c.fault);
  ASSERT_NE(at, std::string::npos) << "no pictures named in: " << message;
  ASSERT_NE(between, std::string::npos) << "no pictures named in: " << message;
  // The first path lies between the lead and " and "; the second starts after that word's 5
  // characters and runs to the end of the message.
  const std::vector<std::string> paths = {
      message.substr(at + lead.size(), between - at - lead.size()), message.substr(between + 5)};
  std::vector<Image> pictures;
  for (const std::string& path : paths) {
    EXPECT_EQ(path.rfind(QUORVANE_PICTURES_FOLDER "/", 0), 0u) << path;
    pictures.push_back(readPng(path));
    // Removed only after it has been read; remove returns false if there was no such file.
    EXPECT_TRUE(std::filesystem::remove(path)) << path << " was not saved";
  }
  EXPECT_EQ(pictures, (std::vector<Image>{c.actual, c.expected}));
}

TEST(ImageWordsTest, PrintsAnImageAsItsSizeAndColours) {
  Image image = filled(2, 2, white);
  image.pixels[0] = yellow;
  image.pixels[1] = 0x808080;
  EXPECT_EQ(testing::PrintToString(image), "2 x 2 image, 2 white, 1 yellow, 1 of other colours");
}

}  // namespace
