// picture_check: the end-to-end tests' checks of a picture of the figure,
// for pictures taken elsewhere (the browser tests' screenshots), so that
// every picture is judged by one implementation.
//
//   picture_check [--scaled] PICTURE.png [CHECK...]
//
// PICTURE is a PNG file of the program's client area, any alpha dropped.
// --scaled lets the colours and border checks take a picture scaled and
// smoothed, as a phone shows the page, whose colours blend where two meet: a
// pixel counts as the colour each of its channels lies within half their
// range of, and 1 % of the pixels (of the picture, or of an edge) may be of
// none. Each CHECK is one of:
//
//   colours       only the figure's four colours, each of them shown, and at
//                 least 90 % white
//   border        the red border along all four edges, broken only where the
//                 trace or the ball lies over it
//   ball          the ball is there and wholly clear of the edges, where it
//                 can be measured
//   ball-size     the ball as wide, as high and as large as the view box
//                 makes the ball's radius in a picture of this size
//   trace         the ball on the curve, the black trace running back along
//                 the curve behind it
//   frame=N       the ball on the newest sample of frame N (1 for the first),
//                 the trace through its older samples
//   stepped=OTHER.png   the ball in OTHER one animation step on from PICTURE's
//   same=OTHER.png      OTHER equal to PICTURE, pixel for pixel
//
// With no CHECK it runs colours, border, ball and trace. It prints one line a
// check, "CHECK ok" or "CHECK fault: WHAT"; then "picture WIDTH HEIGHT white
// N black N red N yellow N others N", its size and how many pixels it holds
// of each colour; and, where PICTURE has a ball, "ball centre X Y size WIDTH
// HEIGHT area PIXELS". It writes no file. It exits 0 if every check held, 1
// if one failed, 2 if it was used wrongly or a picture cannot be read.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pictures/checks.h"
#include "pictures/image.h"

namespace {

int usage(const char* why) {
  std::fprintf(
      stderr,
      "picture_check: %s\n"
      "usage: picture_check [--scaled] PICTURE.png "
      "[colours|border|ball|ball-size|trace|frame=N|stepped=OTHER.png|same=OTHER.png]...\n",
      why);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  Allowance allowance;
  if (!arguments.empty() && arguments[0] == "--scaled") {
    allowance = smoothlyScaled;
    arguments.erase(arguments.begin());
  }
  if (arguments.empty()) {
    return usage("no picture named");
  }
  const std::string picturePath = arguments.front();
  const Image picture = readPng(picturePath);
  if (picture.pixels.empty()) {
    return usage(("cannot read " + picturePath).c_str());
  }
  std::vector<std::string> checks(arguments.begin() + 1, arguments.end());
  if (checks.empty()) {
    checks = {"colours", "border", "ball", "trace"};
  }
  bool held = true;
  for (const std::string& check : checks) {
    const size_t equals = check.find('=');
    const std::string name = check.substr(0, equals);
    const std::string argument = equals == std::string::npos ? "" : check.substr(equals + 1);
    Verdict verdict;
    if (name == "colours") {
      verdict = checkColours(picture, allowance);
    } else if (name == "border") {
      verdict = checkBorder(picture, allowance);
    } else if (name == "ball") {
      verdict = checkBallClear(picture);
    } else if (name == "ball-size") {
      verdict = checkBallSize(findBall(picture), picture.width, picture.height);
    } else if (name == "trace") {
      verdict = checkTrace(picture);
    } else if (name == "frame" && !argument.empty()) {
      verdict = checkFrame(picture, std::atoi(argument.c_str()));
    } else if ((name == "stepped" || name == "same") && !argument.empty()) {
      const Image other = readPng(argument);
      if (other.pixels.empty()) {
        return usage(("cannot read " + argument).c_str());
      }
      if (name == "stepped") {
        verdict = checkStep(picture, other);
      } else {
        verdict = sameImage(other, picture);
        verdict.fault = verdict.holds() ? "" : argument + " differs: " + verdict.fault;
      }
    } else {
      return usage(("no check " + check).c_str());
    }
    std::printf("%s %s%s\n", name.c_str(),
                verdict.holds() ? "ok" : "fault: ", verdict.fault.c_str());
    held = held && verdict.holds();
  }
  const ColourCounts counts = countColours(picture);
  std::printf("picture %d %d white %d black %d red %d yellow %d others %d\n", picture.width,
              picture.height, counts.white, counts.black, counts.red, counts.yellow, counts.others);
  const Ball ball = findBall(picture);
  if (ball.area > 0) {
    std::printf("ball centre %.2f %.2f size %d %d area %d\n", ball.centre.x, ball.centre.y,
                ball.width(), ball.height(), ball.area);
  }
  return held ? 0 : 1;
}
