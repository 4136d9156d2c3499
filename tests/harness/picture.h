// Reading the figure back from a screenshot of the window.
#pragma once

#include <string>
#include <vector>

#include "harness/expected.h"
#include "harness/image.h"
#include "harness/process.h"

// The figure's colours, by what they look like.
constexpr std::uint32_t white = expected::backgroundColour;
constexpr std::uint32_t black = expected::traceColour;
constexpr std::uint32_t red = expected::borderColour;
constexpr std::uint32_t yellow = expected::ballColour;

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

// What a check of a picture found: the fault, in words, or nothing where
// the picture is right. Every check of a picture gives one.
struct Verdict {
  std::string fault;
  bool holds() const { return fault.empty(); }
};
// For GoogleTest, EXPECT_TRUE(held(checkBorder(picture))): a failure says
// the fault.
testing::AssertionResult held(const Verdict& verdict);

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
// Waits, bounded, until the window shows the ball of frame `frame` (a
// compositor's X server may show a frame after the probe recorded it); the
// last capture in `shown`. The fault says what it waited for if it never
// did.
Verdict awaitFrame(Display* display, Window window, long frame, Image& shown,
                   Millis timeout = Millis(10000));

// Waits until the window shows a frame, its ball drawn; false if it does not
// within the timeout.
bool frameShown(Display* display, Window window, Millis timeout = Millis(10000));
// For a program without the frame probe (the Windows build under Wine),
// whose frames show only in its window: the window's picture once two
// captures 150 ms apart agree; a failure is added if it never does. A span
// without change is all there is to go by there.
Image stillPicture(Display* display, Window window);
// The first picture of the window that differs from `from`; a failure is
// added if none does within a few seconds.
Image changedPicture(Display* display, Window window, const Image& from);
// For a program without the frame probe: the first picture of a paused
// window that differs from `from`, once it is whole: a frame may reach a
// compositor's X server in strips, and a capture fall between two, so it
// is taken when two captures 20 ms apart agree.
Image steppedPicture(Display* display, Window window, const Image& from);
// Steps the paused animation with `step`, which gives the stepped picture,
// until the whole ball is clear of the border, where it can be measured.
Image stepUntilBallClearOfEdges(Image picture, const std::function<Image()>& step);

// Where the figure's point at curve parameter s falls in a window of this
// size, in pixels with y down.
Point curveInWindow(double s, int width, int height);
// The curve parameters in [0, 2 pi) whose point lies within `tolerance`
// pixels of `where`, one for each stretch of the curve that passes there.
std::vector<double> parametersNear(Point where, int width, int height, double tolerance);
double distance(Point a, Point b);
// Whether some pixel within `radius` of a point has the colour.
bool colourNear(const Image& image, Point where, int radius, std::uint32_t colour);
