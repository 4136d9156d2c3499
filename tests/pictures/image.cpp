// A picture, pixel by pixel, and PNG files of it, through libpng.
#include "pictures/image.h"

#include <png.h>

#include <cstdio>

Image region(const Image& image, int x, int y, int width, int height) {
  Image part;
  // Nothing below checks bounds, so a part that does not fit is refused here: x 8 and width 3 need
  // 11 columns, too many for an image 10 wide.
  if (x < 0 || y < 0 || width <= 0 || height <= 0 || image.width < x + width ||
      image.height < y + height) {
    return part;
  }
  part.width = width;
  part.height = height;
  part.pixels.reserve(size_t(width) * size_t(height));
  for (int row = y; row < y + height; ++row) {
    const auto start =
        image.pixels.begin() + std::ptrdiff_t(size_t(row) * size_t(image.width) + size_t(x));
    part.pixels.insert(part.pixels.end(), start, start + width);
  }
  return part;
}

Image readPng(const std::string& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  Image image;
  if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
    return image;
  }
  // The format must be set between the two calls: it decides the buffer's size and what the second
  // call writes.
  png.format = PNG_FORMAT_RGB;
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(png));
  if (png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr) == 0) {
    png_image_free(&png);
    return image;
  }
  // The size is filled in only after decoding worked, so a failure returns an empty image.
  image.width = int(png.width);
  image.height = int(png.height);
  image.pixels.reserve(bytes.size() / 3);
  for (size_t i = 0; i + 2 < bytes.size(); i += 3) {
    // Bytes 0x12, 0x34, 0x56 become 0x123456.
    image.pixels.push_back(std::uint32_t(bytes[i]) << 16 | std::uint32_t(bytes[i + 1]) << 8 |
                           bytes[i + 2]);
  }
  return image;
}

bool writePng(const Image& image, const std::string& path) {
  std::vector<png_byte> bytes;
  bytes.reserve(image.pixels.size() * 3);
  for (std::uint32_t pixel : image.pixels) {
    // The cast keeps the low eight bits, so each shift leaves one channel.
    bytes.push_back(png_byte(pixel >> 16));
    bytes.push_back(png_byte(pixel >> 8));
    bytes.push_back(png_byte(pixel));
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = png_uint_32(image.width);
  png.height = png_uint_32(image.height);
  png.format = PNG_FORMAT_RGB;
  // libpng reads as many bytes as the size calls for, so the pixel count must match before the
  // call.
  if (image.width > 0 && image.height > 0 &&
      image.pixels.size() == size_t(image.width) * size_t(image.height) &&
      png_image_write_to_file(&png, path.c_str(), 0, bytes.data(), 0, nullptr) != 0) {
    return true;
  }
  // This also removes an older file at the path, even when the image was refused before writing.
  std::remove(path.c_str());
  return false;
}
