// What a window shows, read back pixel by pixel.
#include "support/image.h"

#include <X11/Xutil.h>

#include <fstream>

#include "support/x_server.h"

Image capture(Display* display, Window window) {
  const WindowGeometry geometry = geometryOf(display, window);
  XImage* raw = XGetImage(display, window, 0, 0, unsigned(geometry.width),
                          unsigned(geometry.height), AllPlanes, ZPixmap);
  Image image;
  if (raw == nullptr) {
    return image;
  }
  image.width = geometry.width;
  image.height = geometry.height;
  image.pixels.reserve(size_t(image.width) * size_t(image.height));
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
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
    file.put(char(pixel >> 16)).put(char(pixel >> 8)).put(char(pixel));
  }
}
