// What a window shows, read back pixel by pixel.
#include "harness/image.h"

#include <X11/Xutil.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <sstream>

#include "harness/picture.h"
#include "harness/x_server.h"

// Moves pictures between a window, memory and PPM files, and words their differences for
// GoogleTest. An Image holds width * height values, row by row from the top, and the indexing
// relies on that count; a capture, cut or read that does not succeed gives one of 0 x 0. When two
// pictures differ, sameImage finds the first differing pixel, names both colours and saves both
// pictures through saveAsPpm for its message.
Image capture(Display* display, Window window) {
  const WindowGeometry geometry = geometryOf(display, window);
  XImage* raw = XGetImage(display, window, 0, 0, unsigned(geometry.width),
                          unsigned(geometry.height), AllPlanes, ZPixmap);
  Image image;
  if (raw == nullptr) {
    return image;
  }
  // The size is set only after the null check, so a failed capture stays 0 x 0 with no pixels.
  image.width = geometry.width;
  image.height = geometry.height;
  image.pixels.reserve(size_t(image.width) * size_t(image.height));
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // In a window 32 bits deep the value can carry alpha above the colour; the mask drops it, so
      // that pixels compare equal to the 0xRRGGBB constants.
      image.pixels.push_back(std::uint32_t(XGetPixel(raw, x, y) & 0xffffff));
    }
  }
  XDestroyImage(raw);
  return image;
}

Image region(const Image& image, int x, int y, int width, int height) {
  Image part;
  // The part must fit completely: in an image 100 wide, x = 90 with width 10 passes, while width
  // 11 gives an empty image.
  if (x < 0 || y < 0 || width <= 0 || height <= 0 || image.width < x + width ||
      image.height < y + height) {
    return part;
  }
  part.width = width;
  part.height = height;
  part.pixels.reserve(size_t(width) * size_t(height));
  for (int row = y; row < y + height; ++row) {
    // Rows lie end to end, so in an image 100 wide, column 5 of row 2 starts at index 205.
    const auto start =
        image.pixels.begin() + std::ptrdiff_t(size_t(row) * size_t(image.width) + size_t(x));
    part.pixels.insert(part.pixels.end(), start, start + width);
  }
  return part;
}

void saveAsPpm(const Image& image, const std::string& path) {
  std::ofstream file(path, std::ios::binary);
  file << "P6\n" << image.width << " " << image.height << "\n255\n";
  for (std::uint32_t pixel : image.pixels) {
    // Each cast keeps the low 8 bits, so 0x112233 is written as the bytes 11, 22 and 33.
    file.put(char(pixel >> 16)).put(char(pixel >> 8)).put(char(pixel));
  }
}

Image readPpm(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string magic;
  int width = 0;
  int height = 0;
  int maximum = 0;
  Image image;
  if (!(file >> magic >> width >> height >> maximum) || magic != "P6" || maximum != 255 ||
      width <= 0 || height <= 0) {
    return image;
  }
  file.get();  // the one whitespace byte before the pixels
  std::vector<char> bytes(size_t(width) * size_t(height) * 3);
  // A file with too few pixel bytes gives an empty image, not a partly filled one, because the
  // size is still unset here.
  if (!file.read(bytes.data(), std::streamsize(bytes.size()))) {
    return image;
  }
  image.width = width;
  image.height = height;
  image.pixels.reserve(bytes.size() / 3);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // Where char is signed, a byte of 0xff would widen to 0xffffffff and spill over the other
    // channels; going through uint8_t keeps it at 255.
    image.pixels.push_back(std::uint32_t(std::uint8_t(bytes[i])) << 16 |
                           std::uint32_t(std::uint8_t(bytes[i + 1])) << 8 |
                           std::uint8_t(bytes[i + 2]));
  }
  return image;
}

namespace {

// Saves both pictures of a failed comparison under the build folder, named
// after the running test and the expressions compared, and says where.
std::string savedForInspection(const char* actualText, const char* expectedText,
                               const Image& actual, const Image& expected) {
  std::string stem = "picture";
  if (const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info()) {
    stem = std::string(test->test_suite_name()) + "." + test->name();
  }
  // The count lasts for the whole process, so several comparisons within one test get separate
  // file names.
  static int comparison = 0;
  stem += "." + std::to_string(++comparison);
  for (char& c : stem) {
    // Parameterised tests have slashes in their names, which would act as folders in the path:
    // Suite/Case.Draws/0 becomes Suite_Case.Draws_0.
    c = std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' ? c : '_';
  }
  std::error_code failed;
  std::filesystem::create_directories(QUORVANE_PICTURES_FOLDER, failed);
  const std::string base = std::string(QUORVANE_PICTURES_FOLDER) + "/" + stem;
  const auto nameOf = [](const char* text) {
    std::string name = text;
    for (char& c : name) {
      c = std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
    }
    return name;
  };
  const std::string actualPath = base + "-" + nameOf(actualText) + ".ppm";
  const std::string expectedPath = base + "-" + nameOf(expectedText) + ".ppm";
  saveAsPpm(actual, actualPath);
  saveAsPpm(expected, expectedPath);
  return "; the pictures are in " + actualPath + " and " + expectedPath;
}

std::string colourName(std::uint32_t pixel) {
  switch (pixel) {
    case white:
      return "white";
    case black:
      return "black";
    case red:
      return "red";
    case yellow:
      return "yellow";
    default: {
      std::ostringstream hex;
      // Padding keeps leading zeros, so 0x00ff00 reads #00ff00. PrintTo tells unnamed colours by
      // the # in front.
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
  // Pixels are compared by index, which means the same place in both pictures only when their
  // sizes agree.
  if (actual.width != expected.width || actual.height != expected.height) {
    failure << "it is " << actual.width << " x " << actual.height << ", not " << expected.width
            << " x " << expected.height;
  } else {
    int differing = 0;
    size_t first = 0;
    // Running from the last pixel to the first leaves the lowest differing index in `first` while
    // still counting them all: differences at 3 and 7 end with 3.
    for (size_t i = actual.pixels.size(); i-- > 0;) {
      if (actual.pixels[i] != expected.pixels[i]) {
        ++differing;
        first = i;
      }
    }
    // Turns the index back into a place: in a picture 100 wide, index 307 is (7, 3).
    const int x = int(first % size_t(actual.width));
    const int y = int(first / size_t(actual.width));
    failure << differing << " of " << actual.pixels.size() << " pixels differ, the first at (" << x
            << ", " << y << "): " << colourName(actual.at(x, y)) << " where "
            << colourName(expected.at(x, y)) << " was expected";
  }
  return failure << savedForInspection(actualText, expectedText, actual, expected);
}
