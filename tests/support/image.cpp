// What a window shows, read back pixel by pixel.
#include "support/image.h"

#include <X11/Xutil.h>

#include <fstream>
#include <iomanip>
#include <map>
#include <sstream>

#include "support/x_server.h"

// Copies a window's contents into an Image of packed 0xRRGGBB values and gives tests ways to use
// it: write it out as a PPM file, summarise its colours in print, or compare it with another
// image. The summary and the mismatch message both name colours through colourName, so a pixel is
// called the same thing in either.
Image capture(Display* display, Window window) {
  const WindowGeometry geometry = geometryOf(display, window);
  XImage* raw = XGetImage(display, window, 0, 0, unsigned(geometry.width),
                          unsigned(geometry.height), AllPlanes, ZPixmap);
  Image image;
  // The null arrives only because the error handler returns for BadMatch and BadDrawable; width
  // and height then stay 0.
  if (raw == nullptr) {
    return image;
  }
  image.width = geometry.width;
  image.height = geometry.height;
  image.pixels.reserve(size_t(image.width) * size_t(image.height));
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // The mask drops bits above the 24 colour bits, so padding cannot make equal colours differ.
      image.pixels.push_back(std::uint32_t(XGetPixel(raw, x, y) & 0xffffff));
    }
  }
  XDestroyImage(raw);
  return image;
}

void saveAsPpm(const Image& image, const std::string& path) {
  std::ofstream file(path, std::ios::binary);
  file << "P6\n" << image.width << " " << image.height << "\n255\n";
  for (std::uint32_t pixel : image.pixels) {
    // P6 wants red, green, blue; each cast keeps the low 8 bits, so 0xffff00 becomes the bytes ff,
    // ff, 00.
    file.put(char(pixel >> 16)).put(char(pixel >> 8)).put(char(pixel));
  }
}

namespace {
std::string colourName(std::uint32_t pixel) {
  switch (pixel) {
    case 0xffffff:
      return "white";
    case 0x000000:
      return "black";
    case 0xff0000:
      return "red";
    case 0xffff00:
      return "yellow";
    default: {
      std::ostringstream hex;
      // Padding to six digits keeps leading zeros: 0x00ff00 reads #00ff00, not #ff00.
      hex << "#" << std::hex << std::setw(6) << std::setfill('0') << pixel;
      return hex.str();
    }
  }
}
}  // namespace

void PrintTo(const Image& image, std::ostream* out) {
  std::map<std::string, int> counts;
  int others = 0;
  for (std::uint32_t pixel : image.pixels) {
    const std::string name = colourName(pixel);
    if (name[0] == '#') {
      ++others;
    } else {
      ++counts[name];
    }
  }
  *out << image.width << " x " << image.height << " image";
  for (const auto& [name, count] : counts) {
    *out << ", " << count << " " << name;
  }
  if (others > 0) {
    *out << ", " << others << " of other colours";
  }
}

testing::AssertionResult sameImage(const char* actualText, const char* expectedText,
                                   const Image& actual, const Image& expected) {
  if (actual == expected) {
    return testing::AssertionSuccess();
  }
  testing::AssertionResult failure = testing::AssertionFailure();
  failure << actualText << " differs from " << expectedText << ": ";
  if (actual.width != expected.width || actual.height != expected.height) {
    return failure << "it is " << actual.width << " x " << actual.height << ", not "
                   << expected.width << " x " << expected.height;
  }
  int differing = 0;
  size_t first = 0;
  // Going from the last pixel to the first leaves the lowest differing index in first. The index
  // is compared before it is decremented, so the body never sees a wrapped value.
  for (size_t i = actual.pixels.size(); i-- > 0;) {
    if (actual.pixels[i] != expected.pixels[i]) {
      ++differing;
      first = i;
    }
  }
  // Rows lie end to end: at width 400, index 803 is x 3, y 2.
  const int x = int(first % size_t(actual.width));
  const int y = int(first / size_t(actual.width));
  return failure << differing << " of " << actual.pixels.size() << " pixels differ, the first at ("
                 << x << ", " << y << "): " << colourName(actual.at(x, y)) << " where "
                 << colourName(expected.at(x, y)) << " was expected";
}
