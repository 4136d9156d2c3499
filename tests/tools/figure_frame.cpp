// figure_frame: prints what the program draws in one frame, taken from the
// program's own drawing code run against the recording stand-in for OpenGL,
// so that the pictures drawn from it (scripts/diagram, scripts/icon) follow
// the figure when it changes.
//
//   figure_frame PHASE [CURVE_POINTS]
//
// One line each, in the view box's units:
//   border X Y           the border's corners, in the order drawn
//   trace X Y            the trace's samples, oldest first
//   ball X Y RADIUS      the ball
//   curve X Y            with CURVE_POINTS, the whole closed figure: that
//                        many points spread evenly over the curve parameter's
//                        period, the first repeated at the end
//   period P             with CURVE_POINTS, that period
//   step STEP            the curve parameter from one sample to the next
//   shape AX FX AY FY    the curve's amplitudes and factors, for words that
//                        give its formula: x = AX cos(FX s), y = AY sin(FY s)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <vector>

#include <GL/gl.h>

#include "figure/render.h"
#include "figure/settings.h"
#include "standins/gl_recorder.h"

namespace {

void printVertices(const char* label, const std::vector<GlCall>& calls, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    if (calls[i].name == "glVertex3d") {
      std::printf("%s %.17g %.17g\n", label, calls[i].args[0], calls[i].args[1]);
    }
  }
}

// The period of the curve parameter: both factors are whole numbers, so the
// figure closes after 2 pi divided by their greatest common divisor.
double curvePeriod() {
  const auto divisor = std::gcd(static_cast<long>(freqX), static_cast<long>(freqY));
  return 2.0 * std::acos(-1.0) / static_cast<double>(divisor);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: figure_frame PHASE [CURVE_POINTS]\n");
    return 2;
  }
  if (freqX != std::floor(freqX) || freqY != std::floor(freqY)) {
    std::fprintf(stderr, "figure_frame: the curve's factors are not whole numbers\n");
    return 1;
  }
  phase = std::strtod(argv[1], nullptr);
  clearRecordedCalls();
  displayFrame();

  // The frame's calls: the border as a line loop, the trace as a line strip,
  // then the ball where the matrix is moved to.
  const std::vector<GlCall>& calls = recordedCalls();
  size_t loop = calls.size();
  size_t strip = calls.size();
  size_t end = calls.size();
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].name == "glBegin" && calls[i].args[0] == GL_LINE_LOOP) {
      loop = i;
    } else if (calls[i].name == "glBegin" && calls[i].args[0] == GL_LINE_STRIP) {
      strip = i;
    } else if (calls[i].name == "glEnd" && strip < calls.size() && end == calls.size() &&
               i > strip) {
      end = i;
    }
  }
  if (loop == calls.size() || strip == calls.size() || end == calls.size()) {
    std::fprintf(stderr, "figure_frame: the frame drew no border or no trace\n");
    return 1;
  }
  printVertices("border", calls, loop, strip);
  printVertices("trace", calls, strip, end);
  const std::vector<GlCall> moves = callsNamed("glTranslated");
  const std::vector<GlCall> spheres = callsNamed("glutSolidSphere");
  if (moves.size() != 1 || spheres.size() != 1) {
    std::fprintf(stderr, "figure_frame: the frame drew no ball, or more than one\n");
    return 1;
  }
  std::printf("ball %.17g %.17g %.17g\n", moves[0].args[0], moves[0].args[1], spheres[0].args[0]);

  if (argc == 3) {
    const int points = std::atoi(argv[2]);
    const double period = curvePeriod();
    for (int i = 0; i <= points; ++i) {
      const double s = period * i / points;
      std::printf("curve %.17g %.17g\n", curveX(s), curveY(s));
    }
    std::printf("period %.17g\n", period);
  }
  std::printf("step %.17g\n", phaseStep);
  std::printf("shape %.17g %.17g %.17g %.17g\n", halfWidth, freqX, halfHeight, freqY);
  return 0;
}
