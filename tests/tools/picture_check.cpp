// picture_check: the end-to-end tests' checks of a picture of the figure,
// for pictures taken elsewhere (the browser tests' screenshots), so that
// every picture is judged by one implementation.
//
//   picture_check PICTURE.ppm [CHECK...]
//
// PICTURE is a binary PPM (P6, 8 bits a channel) of the program's client
// area. Each CHECK is one of:
//
//   colours       only the figure's four colours, and at least 90 % white
//   border        the red border along all four edges, broken only where the
//                 trace touches it
//   ball          the ball is there and wholly clear of the edges, where it
//                 can be measured
//   ball-size     the ball as wide, as high and as large as the view box
//                 makes the ball's radius in a picture of this size
//   trace         the ball on the curve, the black trace running back along
//                 the curve behind it
//   frame=N       the ball on the newest sample of frame N (1 for the first),
//                 the trace through its older samples
//   stepped=OTHER.ppm   the ball in OTHER one animation step on from PICTURE's
//   same=OTHER.ppm      OTHER equal to PICTURE, pixel for pixel
//
// With no CHECK it runs colours, border, ball and trace. It prints one line a
// check, "CHECK ok" or "CHECK fault: WHAT", and then, where PICTURE has a
// ball, "ball centre X Y size WIDTH HEIGHT area PIXELS". It exits 0 if every
// check held, 1 if one failed, 2 if it was used wrongly or a picture cannot
// be read.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness/image.h"
#include "harness/picture.h"

namespace {

int usage(const char* why) {
  std::fprintf(stderr,
               "picture_check: %s\n"
               "usage: picture_check PICTURE.ppm [colours|border|ball|ball-size|trace|frame=N|"
               "stepped=OTHER.ppm|same=OTHER.ppm]...\n",
               why);
  return 2;
}

// What is wrong with the picture's colours, or empty.
std::string coloursFault(const Image& picture) {
  const int others = countOtherColours(picture);
  const int whites = countColour(picture, white);
  if (others == 0 && whites > picture.width * picture.height * 9 / 10) {
    return {};
  }
  return std::to_string(others) + " pixels of other colours, " + std::to_string(whites) + " of " +
         std::to_string(picture.width * picture.height) + " white";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    return usage("no picture named");
  }
  const Image picture = readPpm(argv[1]);
  if (picture.pixels.empty()) {
    return usage((std::string("cannot read ") + argv[1]).c_str());
  }
  std::vector<std::string> checks(argv + 2, argv + argc);
  if (checks.empty()) {
    checks = {"colours", "border", "ball", "trace"};
  }
  bool held = true;
  for (const std::string& check : checks) {
    const size_t equals = check.find('=');
    const std::string name = check.substr(0, equals);
    const std::string argument = equals == std::string::npos ? "" : check.substr(equals + 1);
    std::string fault;
    if (name == "colours") {
      fault = coloursFault(picture);
    } else if (name == "border") {
      fault = borderFault(picture);
    } else if (name == "ball") {
      fault = ballClearOfEdges(findBall(picture), picture) ? "" : "no ball clear of the edges";
    } else if (name == "ball-size") {
      fault = ballSizeFault(findBall(picture), picture.width, picture.height);
    } else if (name == "trace") {
      fault = traceRunsBehindBall(picture) ? "" : "no trace running back behind the ball";
    } else if (name == "frame" && !argument.empty()) {
      fault = frameFault(picture, std::atoi(argument.c_str()));
    } else if ((name == "stepped" || name == "same") && !argument.empty()) {
      const Image other = readPpm(argument);
      if (other.pixels.empty()) {
        return usage(("cannot read " + argument).c_str());
      }
      if (name == "stepped") {
        fault = ballSteppedOnce(picture, other) ? "" : "the ball did not move one step on";
      } else {
        const testing::AssertionResult same = sameImage(argument.c_str(), argv[1], other, picture);
        fault = same ? "" : same.message();
      }
    } else {
      return usage(("no check " + check).c_str());
    }
    std::printf("%s %s%s\n", name.c_str(), fault.empty() ? "ok" : "fault: ", fault.c_str());
    held = held && fault.empty();
  }
  const Ball ball = findBall(picture);
  if (ball.area > 0) {
    std::printf("ball centre %.2f %.2f size %d %d area %d\n", ball.centre.x, ball.centre.y,
                ball.width(), ball.height(), ball.area);
  }
  return held ? 0 : 1;
}
