// The fixed values that shape the figure and its motion, the state that changes
// while it runs, and the rule that turns a curve parameter into a point.
#pragma once

#include <cstdint>

// The four values that shape the figure are constants of the program. The
// learner's page builds the figure again with them as variables, starting at
// these same values, so that a reader can change them while it runs.
#ifdef QUORVANE_LEARNER
#define QUORVANE_SHAPE inline
#else
#define QUORVANE_SHAPE inline constexpr
#endif

// View box half extents; also the curve's amplitudes and the border's corners.
inline constexpr double halfWidth = 4.0;
inline constexpr double halfHeight = 3.0;
// Radius of the ball on the newest sample.
inline constexpr double markerRadius = 0.2;
// Shortest time, in seconds, from the start of one animated frame to the next.
inline constexpr double frameDelay = 0.02;
// Factors applied to the curve parameter in x and in y.
QUORVANE_SHAPE double freqX = 5.0;
QUORVANE_SHAPE double freqY = 3.0;
// Spacing of neighbouring samples, and the advance of the phase per frame.
QUORVANE_SHAPE double phaseStep = 0.02;
// Number of vertices in the trace.
QUORVANE_SHAPE std::int32_t traceSamples = 80;
// Title of the window.
inline constexpr char windowTitle[] = "Quorvane, Ver. 1, Sept 1, 2003, Tamberlin";

// Nonzero while the idle handler draws frames; toggled by the pause key.
extern std::int32_t animating;
// Curve parameter of the oldest sample in the next frame. It only grows: one
// phaseStep per frame drawn, never wrapped, for the life of the process.
extern double phase;

// The point of the figure at curve parameter s; z is always 0.
double curveX(double s);
double curveY(double s);
