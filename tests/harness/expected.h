// The program as the tests expect it, from tests/expected.env (the constants
// of expected_values.h), written down there on its own rather than taken
// from the program's code, so that the tests hold the program to an
// independent statement of it; and what follows from them.
#pragma once

#include <cmath>

#include "expected_values.h"

namespace expected {

// The curve at parameter s.
inline double curveX(double s) { return std::cos(frequencyX * s) * radiusX; }
inline double curveY(double s) { return std::sin(frequencyY * s) * radiusY; }

}  // namespace expected
