// The program as the tests expect it: its figure and the status "q" ends it
// with, written down here on their own rather than taken from the program's
// code, so that the tests hold the program to an independent statement of it.
#pragma once

#include <cmath>

namespace expected {

// The view box runs from -halfWidth to halfWidth across, -halfHeight to
// halfHeight up.
constexpr double halfWidth = 4.0;
constexpr double halfHeight = 3.0;
// Each frame moves the phase on by one step, added to it.
constexpr double phaseStep = 0.02;

// The curve at parameter s.
inline double curveX(double s) { return std::cos(5.0 * s) * 4.0; }
inline double curveY(double s) { return std::sin(3.0 * s) * 3.0; }

// "q" ends the program with status -1, which its parent sees as 255.
constexpr int exitStatusOfQ = 255;

}  // namespace expected
