// The area a wide line covers, for OpenGLs that draw lines one pixel wide.
#include "web/line_quads.h"

#include <cmath>

LineQuad lineQuad(WindowPoint from, WindowPoint to, float width) {
  const float half = width / 2.0f;
  const bool xMajor = std::fabs(to.x - from.x) >= std::fabs(to.y - from.y);
  const WindowPoint across = xMajor ? WindowPoint{0.0f, half} : WindowPoint{half, 0.0f};
  return {{{from.x - across.x, from.y - across.y},
           {from.x + across.x, from.y + across.y},
           {to.x - across.x, to.y - across.y},
           {to.x + across.x, to.y + across.y}}};
}
