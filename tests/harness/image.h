// What a window shows, read back pixel by pixel, and pictures as GoogleTest
// shows them: the picture library's verdicts made assertions, and the
// pictures of a failed comparison kept for inspection.
#pragma once

#include <gtest/gtest.h>
// After the test framework: Xlib defines macros such as None and Bool.
#include <X11/Xlib.h>

#include <ostream>
#include <string>

#include "pictures/checks.h"
#include "pictures/image.h"

// The window's pixels now; empty if it cannot be read (it has just gone).
Image capture(Display* display, Window window);

// For GoogleTest, EXPECT_TRUE(held(checkBorder(picture))): a failure says
// the fault.
testing::AssertionResult held(const Verdict& verdict);
// Describes an image in test output in words (describe), in place of its
// bytes.
// NOLINTNEXTLINE(readability-identifier-naming): the name GoogleTest looks for
void PrintTo(const Image& image, std::ostream* out);
// For EXPECT_PRED_FORMAT2: the picture library's sameImage; if the images
// differ, both are kept for inspection and the message says where.
testing::AssertionResult sameImage(const char* actualText, const char* expectedText,
                                   const Image& actual, const Image& expected);
// Saves a picture of the running test as a PNG file in the failed
// pictures' folder (QUORVANE_PICTURES_FOLDER), named after the test and
// `what`; the path, or empty outside a test or if it cannot be written.
std::string keptForInspection(const Image& image, const std::string& what);
