// The animation's running state and the figure's curve.
#include "figure/settings.h"

#include <cmath>

std::int32_t animating = 1;
double phase = 0.0;

double curveX(double s) { return std::cos(freqX * s) * halfWidth; }

double curveY(double s) { return std::sin(freqY * s) * halfHeight; }
