// What a window shows, read back pixel by pixel.
#pragma once

#include <gtest/gtest.h>
// After the test framework: Xlib defines macros such as None and Bool.
#include <X11/Xlib.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, rows top to bottom

  std::uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  bool operator==(const Image& other) const {
    return width == other.width && height == other.height && pixels == other.pixels;
  }
  bool operator!=(const Image& other) const { return !(*this == other); }
};

// The part of `image` at (x, y), `width` x `height`; empty unless the image
// holds all of it.
Image region(const Image& image, int x, int y, int width, int height);

// Describes an image in test output by its size and how many pixels of each
// of the figure's colours it holds, in place of its bytes.
// NOLINTNEXTLINE(readability-identifier-naming): the name GoogleTest looks for
void PrintTo(const Image& image, std::ostream* out);
// For EXPECT_PRED_FORMAT2: whether two images are equal, and if not, in
// words, where they first differ and with which colours; both pictures are
// then saved as PPM files under the build folder, named after the test, and
// the message says where.
testing::AssertionResult sameImage(const char* actualText, const char* expectedText,
                                   const Image& actual, const Image& expected);

// The window's pixels now; empty if it cannot be read (it has just gone).
Image capture(Display* display, Window window);
void saveAsPpm(const Image& image, const std::string& path);
// A binary PPM (P6, 8 bits a channel) as saveAsPpm writes it, or as other
// tools do; empty if it cannot be read.
Image readPpm(const std::string& path);
