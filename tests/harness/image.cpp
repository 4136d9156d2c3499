// What a window shows, read back pixel by pixel, and pictures as GoogleTest
// shows them.
#include "harness/image.h"

#include <X11/Xutil.h>

#include <cctype>
#include <filesystem>

#include "harness/x_server.h"

// Copies a window's pixels from the X server into an Image, and reports comparisons of images
// through GoogleTest. When two pictures differ, the assertion form of sameImage hands both to
// keptForInspection, which writes them under names made from the running test, and adds the paths
// to the failure message.
Image capture(Display* display, Window window) {
  const WindowGeometry geometry = geometryOf(display, window);
  XImage* raw = XGetImage(display, window, 0, 0, unsigned(geometry.width),
                          unsigned(geometry.height), AllPlanes, ZPixmap);
  Image image;
  // The size came from an earlier request, so the window may have gone or shrunk since; the image
  // then stays 0 by 0.
  if (raw == nullptr) {
    return image;
  }
  image.width = geometry.width;
  image.height = geometry.height;
  image.pixels.reserve(size_t(image.width) * size_t(image.height));
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // Keeps the 24 colour bits, so that equal colours compare equal whatever the top byte holds:
      // 0xff102030 becomes 0x102030.
      image.pixels.push_back(std::uint32_t(XGetPixel(raw, x, y) & 0xffffff));
    }
  }
  XDestroyImage(raw);
  return image;
}

testing::AssertionResult held(const Verdict& verdict) {
  return verdict.holds() ? testing::AssertionSuccess()
                         : testing::AssertionFailure() << verdict.fault;
}

void PrintTo(const Image& image, std::ostream* out) { *out << describe(image); }

std::string keptForInspection(const Image& image, const std::string& what) {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  if (test == nullptr) {
    return {};
  }
  // One test may keep several pictures of the same name.
  static int kept = 0;
  std::string name = std::string(test->test_suite_name()) + "." + test->name() + "." +
                     std::to_string(++kept) + "-" + what;
  for (char& c : name) {
    // A slash, as in the names of parameterised tests, would otherwise be read as a folder. The
    // cast is needed because isalnum is undefined for negative values.
    c = std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' ? c : '_';
  }
  std::error_code failed;
  // With the error code passed, a folder that cannot be made does not throw here; the result rests
  // on what writePng returns.
  std::filesystem::create_directories(QUORVANE_PICTURES_FOLDER, failed);
  const std::string path = std::string(QUORVANE_PICTURES_FOLDER) + "/" + name + ".png";
  return writePng(image, path) ? path : std::string();
}

testing::AssertionResult sameImage(const char* actualText, const char* expectedText,
                                   const Image& actual, const Image& expected) {
  // Two arguments choose the picture library's overload, not this function again.
  const Verdict same = sameImage(actual, expected);
  if (same.holds()) {
    return testing::AssertionSuccess();
  }
  testing::AssertionResult failure = testing::AssertionFailure();
  failure << actualText << " differs from " << expectedText << ": " << same.fault;
  const std::string actualPath = keptForInspection(actual, actualText);
  const std::string expectedPath = keptForInspection(expected, expectedText);
  // The fault is reported in any case; the paths are named just when both files were written.
  if (!actualPath.empty() && !expectedPath.empty()) {
    failure << "; the pictures are in " << actualPath << " and " << expectedPath;
  }
  return failure;
}
