// Reading the figure back from a picture of the window, and judging it:
// every check gives a Verdict, for a test to assert and a tool to print.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "harness/expected.h"
#include "pictures/image.h"

// The figure's colours, by what they look like.
constexpr std::uint32_t white = expected::backgroundColour;
constexpr std::uint32_t black = expected::traceColour;
constexpr std::uint32_t red = expected::borderColour;
constexpr std::uint32_t yellow = expected::ballColour;

// What a check of a picture found: the fault, in words, or nothing where
// the picture is right.
struct Verdict {
  std::string fault;
  bool holds() const { return fault.empty(); }
};

// A pixel's colour in words: the figure's colour it is, or its hex value.
std::string colourName(std::uint32_t pixel);
// How many pixels of each of the figure's colours a picture holds.
struct ColourCounts {
  int white = 0;
  int black = 0;
  int red = 0;
  int yellow = 0;
  int others = 0;
};
ColourCounts countColours(const Image& image);
// An image in words, by its size and how many pixels of each of the
// figure's colours it holds, in place of its bytes: "2 x 2 image, 2 white,
// 1 yellow, 1 of other colours".
std::string describe(const Image& image);
// Whether `actual` is `expected`, pixel for pixel; if not, in words, where
// they first differ and with which colours, or that their sizes differ.
Verdict sameImage(const Image& actual, const Image& expected);

struct Point {
  double x = 0.0;
  double y = 0.0;
};

struct Ball {
  int area = 0;  // pixels
  int left = 0;
  int top = 0;
  int right = 0;  // inclusive
  int bottom = 0;
  Point centre;  // window pixels, y down

  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

// The yellow pixels of the picture; area 0 if there are none.
Ball findBall(const Image& image);
// Whether the ball lies wholly inside the window, clear of its edges.
bool ballClearOfEdges(const Ball& ball, const Image& image);

// How far a picture may stray from the figure's exact colours and still
// pass a check: not at all, unless told. A picture scaled and smoothed, as
// a phone shows the page, blends the colours wherever two meet.
struct Allowance {
  // How far each channel of a pixel may lie from one of the figure's
  // colours for the pixel to count as that colour.
  int colourError = 0;
  // The share of the pixels, of the picture or of one of its edges, that
  // may be of none of the colours the check looks for.
  double strayShare = 0.0;
};
// For a picture scaled and smoothed: a blend of two of the figure's colours
// lies within half a channel's range of the nearer on every channel, so it
// counts as that one; only where three meet, along the ball's rim and the
// trace's ends, may pixels be none, and those are few.
inline constexpr Allowance smoothlyScaled{127, 0.01};

// Only the figure's four colours, each of them shown, and mostly white.
Verdict checkColours(const Image& picture, const Allowance& allowance = {});
// The red border along the window's four edges, broken only where the
// trace or the ball lies over it.
Verdict checkBorder(const Image& picture, const Allowance& allowance = {});
// The ball there, wholly clear of the edges, where it can be measured.
Verdict checkBallClear(const Image& picture);
// The ball, measured in a picture of this size, as wide and as high as the
// view box makes its radius, within 2 pixels, and as large within 60.
Verdict checkBallSize(const Ball& ball, int width, int height);
// The ball on the curve, with the black trace running back along the curve
// behind it.
Verdict checkTrace(const Image& picture);
// The figure as frame `frame` (1 for the first) draws it: the ball on the
// frame's newest sample, and the trace through its older ones wherever the
// ball does not cover them. The phase is reached by adding the step once a
// frame, as the program does.
Verdict checkFrame(const Image& picture, int frame);
// The ball in `after` one animation step on along the curve from where it
// is in `before`.
Verdict checkStep(const Image& before, const Image& after);
// The ball where frame `frame` (1 for the first) puts it, and nowhere else,
// clipped by the window's edges: every pixel within a pixel of the inside
// of its disc yellow, none beyond a pixel of its outside. Frames one step
// apart put it at least 2.7 pixels apart, at 800 x 300 as at 640 x 480,
// so the frame before fails.
Verdict checkBallOfFrame(const Image& picture, long frame);

// Where the figure's point at curve parameter s falls in a window of this
// size, in pixels with y down.
Point curveInWindow(double s, int width, int height);
// The curve parameters in [0, 2 pi) whose point lies within `tolerance`
// pixels of `where`, one for each stretch of the curve that passes there.
std::vector<double> parametersNear(Point where, int width, int height, double tolerance);
double distance(Point a, Point b);
// Whether some pixel within `radius` of a point has the colour.
bool colourNear(const Image& image, Point where, int radius, std::uint32_t colour);
