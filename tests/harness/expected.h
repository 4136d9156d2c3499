// The program as the tests expect it, from tests/expected.env (the constants
// of expected_values.h), written down there on its own rather than taken
// from the program's code, so that the tests hold the program to an
// independent statement of it; and what follows from them.
#pragma once

#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include "expected_values.h"

namespace expected {

// The curve at parameter s.
inline double curveX(double s) { return std::cos(frequencyX * s) * radiusX; }
inline double curveY(double s) { return std::sin(frequencyY * s) * radiusY; }
// The parameter's period, over which the curve closes.
inline double curvePeriod() { return 2 * std::acos(-1.0) / std::gcd(frequencyX, frequencyY); }

// The phase at which frame `frame`'s trace starts. Frames are numbered from
// 1: frame 1 is the first the program draws, its trace starting at phase 0;
// frame n's starts at (n - 1) phaseStep, reached as the program reaches it,
// by adding the step once a frame, so that it is the program's to the last
// bit.
inline double phaseOfFrame(long frame) {
  double phase = 0.0;
  for (long drawn = 1; drawn < frame; ++drawn) {
    phase += phaseStep;
  }
  return phase;
}

// A colour as OpenGL is given it: red, green and blue from 0 to 1.
inline std::vector<double> rgb(std::uint32_t colour) {
  return {double((colour >> 16) & 0xff) / 255.0, double((colour >> 8) & 0xff) / 255.0,
          double(colour & 0xff) / 255.0};
}

// The ball in a window of this size, in pixels: the view box fills the
// window, so a unit is width / (2 halfWidth) pixels across and height /
// (2 halfHeight) down, and the disc of ballSlices sides is stretched with it.
struct BallSize {
  double width;
  double height;
  double area;
};
inline BallSize ballSize(int width, int height) {
  const double across = ballRadius * width / (2.0 * halfWidth);
  const double down = ballRadius * height / (2.0 * halfHeight);
  const double sides = ballSlices;
  return {2.0 * across, 2.0 * down,
          sides / 2.0 * std::sin(2.0 * std::acos(-1.0) / sides) * across * down};
}

}  // namespace expected
