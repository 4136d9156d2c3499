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

int countColour(const Image& image, std::uint32_t colour);
// The pixels of no colour of the figure: none, where the picture is right.
int countOtherColours(const Image& image);
// What is wrong with the red border along the window's four edges, or empty
// if each edge is red but where the trace touches it.
std::string borderFault(const Image& image);
// The yellow pixels of the picture; area 0 if there are none.
Ball findBall(const Image& image);
// Whether the ball lies wholly inside the window, clear of its edges.
bool ballClearOfEdges(const Ball& ball, const Image& image);
// What is wrong with the size of the ball, measured in a picture of this
// size, or empty: its width and height within 2 pixels of what the view box
// makes of its radius, its area within 60 pixels.
std::string ballSizeFault(const Ball& ball, int width, int height);

// Whether the ball sits on the curve with the black trace running back along
// the curve behind it.
bool traceRunsBehindBall(const Image& picture);
// What is wrong with the figure as frame `frame` (1 for the first) draws it,
// or empty: the ball on the frame's newest sample, and the trace through
// its older ones wherever the ball does not cover them. The phase is
// reached by adding the step once a frame, as the program does.
std::string frameFault(const Image& picture, int frame);
// Whether the ball in `after` is one animation step on along the curve from
// where it is in `before`.
bool ballSteppedOnce(const Image& before, const Image& after);

// Waits until the window shows a frame, its ball drawn; false if it does not
// within the timeout.
bool frameShown(Display* display, Window window, Millis timeout = Millis(10000));
// The window's picture once it has stopped changing for a while; a failure
// is added if it never does.
Image stillPicture(Display* display, Window window);
// The first picture of the window that differs from `from`; a failure is
// added if none does within a few seconds.
Image changedPicture(Display* display, Window window, const Image& from);
// The first picture of a paused window that differs from `from`, once it is
// whole: a frame reaches a compositor's X server in strips, and a capture
// may fall between two, so it is taken when two captures in a row agree.
Image steppedPicture(Display* display, Window window, const Image& from);
// Steps the paused animation with `step` until the whole ball is clear of
// the border, where it can be measured.
Image stepUntilBallClearOfEdges(Display* display, Window window, Image picture,
                                const std::function<void()>& step);

// Where the figure's point at curve parameter s falls in a window of this
// size, in pixels with y down.
Point curveInWindow(double s, int width, int height);
// The curve parameters in [0, 2 pi) whose point lies within `tolerance`
// pixels of `where`, one for each stretch of the curve that passes there.
std::vector<double> parametersNear(Point where, int width, int height, double tolerance);
double distance(Point a, Point b);
// Whether some pixel within `radius` of a point has the colour.
bool colourNear(const Image& image, Point where, int radius, std::uint32_t colour);
