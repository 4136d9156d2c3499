// A colour of the program's, red, green and blue in [0, 1], as 0xRRGGBB, each
// channel the nearest of 0 to 255: as the tools print colours.
#pragma once

#include <cmath>

inline unsigned long packedColour(const float (&colour)[3]) {
  unsigned long rgb = 0;
  for (const float channel : colour) {
    rgb = rgb << 8U | static_cast<unsigned long>(std::lround(channel * 255.0f));
  }
  return rgb;
}
