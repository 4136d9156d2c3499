// A picture, pixel by pixel, and PNG files of it.
#pragma once

#include <cstdint>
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

// A PNG file's pixels, any alpha dropped; empty if it cannot be read.
Image readPng(const std::string& path);
// Writes the image as an RGB PNG file; false, with the file removed, if it
// cannot.
bool writePng(const Image& image, const std::string& path);
