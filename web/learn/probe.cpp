// The learner's build of the figure: the program's own figure/ and shell/
// code, with its four shape values as variables (QUORVANE_LEARNER), and what
// its page needs to read and steer it. The link wraps glVertex3d and
// glTranslated (cmake/web.cmake), so that the page is told the very values
// the figure sends.
#include <GL/gl.h>
#include <emscripten/emscripten.h>

#include <cstdint>

#include "figure/render.h"
#include "figure/settings.h"
#include "shell/handlers.h"

extern "C" {
void __real_glVertex3d(GLdouble x, GLdouble y, GLdouble z);
void __wrap_glVertex3d(GLdouble x, GLdouble y, GLdouble z);
void __real_glTranslated(GLdouble x, GLdouble y, GLdouble z);
void __wrap_glTranslated(GLdouble x, GLdouble y, GLdouble z);
}

// The most samples the page lets a reader ask for, and the border's corners.
constexpr std::int32_t mostSamples = 2000;
constexpr std::int32_t mostVertices = mostSamples + 4;

// The vertices of the frame being drawn, x and y, in the order sent.
static double vertices[2 * mostVertices];
static std::int32_t vertexCount = 0;
// Where the ball of the frame being drawn is moved to.
static double ballAt[2];
// The phase the frame is drawn at: the phase when its first vertex is sent,
// as the phase changes only once the frame is drawn.
static double framePhase = 0.0;
// The frame being drawn and the next one, numbered from 1, the first frame
// drawn, at a phase of 0: frame n's trace starts at (n - 1) x phaseStep.
static std::int32_t frameNumber = 0;
static std::int32_t nextFrame = 1;

void __wrap_glVertex3d(GLdouble x, GLdouble y, GLdouble z) {
  if (vertexCount == 0) {
    framePhase = phase;
    frameNumber = nextFrame++;
  }
  if (vertexCount < mostVertices) {
    vertices[2 * vertexCount] = x;
    vertices[2 * vertexCount + 1] = y;
    ++vertexCount;
  }
  __real_glVertex3d(x, y, z);
}

void __wrap_glTranslated(GLdouble x, GLdouble y, GLdouble z) {
  ballAt[0] = x;
  ballAt[1] = y;
  __real_glTranslated(x, y, z);
}

extern "C" {

EMSCRIPTEN_KEEPALIVE double learnPhase() { return phase; }
EMSCRIPTEN_KEEPALIVE std::int32_t learnAnimating() { return animating; }
EMSCRIPTEN_KEEPALIVE double learnHalfWidth() { return halfWidth; }
EMSCRIPTEN_KEEPALIVE double learnHalfHeight() { return halfHeight; }
EMSCRIPTEN_KEEPALIVE double learnFreqX() { return freqX; }
EMSCRIPTEN_KEEPALIVE double learnFreqY() { return freqY; }
EMSCRIPTEN_KEEPALIVE double learnPhaseStep() { return phaseStep; }
EMSCRIPTEN_KEEPALIVE std::int32_t learnTraceSamples() { return traceSamples; }
EMSCRIPTEN_KEEPALIVE std::int32_t learnMostSamples() { return mostSamples; }
EMSCRIPTEN_KEEPALIVE double learnFrameDelay() { return frameDelay; }

// The page checks the bounds first; these only keep the buffer's.
EMSCRIPTEN_KEEPALIVE void learnShape(double newFreqX, double newFreqY, double newPhaseStep,
                                     std::int32_t newTraceSamples) {
  freqX = newFreqX;
  freqY = newFreqY;
  phaseStep = newPhaseStep;
  traceSamples =
      newTraceSamples < 1 ? 1 : (newTraceSamples > mostSamples ? mostSamples : newTraceSamples);
}

EMSCRIPTEN_KEEPALIVE const double* learnVertices() { return vertices; }
EMSCRIPTEN_KEEPALIVE std::int32_t learnVertexCount() { return vertexCount; }
EMSCRIPTEN_KEEPALIVE double learnFramePhase() { return framePhase; }
EMSCRIPTEN_KEEPALIVE std::int32_t learnFrame() { return frameNumber; }
EMSCRIPTEN_KEEPALIVE double learnBallX() { return ballAt[0]; }
EMSCRIPTEN_KEEPALIVE double learnBallY() { return ballAt[1]; }
EMSCRIPTEN_KEEPALIVE void learnForgetFrame() { vertexCount = 0; }

// Frame n (from 1), reached as the program reaches it: the phase from 0 by
// n - 1 additions of the step, then the display handler.
EMSCRIPTEN_KEEPALIVE void learnGoTo(std::int32_t frame) {
  phase = 0.0;
  for (std::int32_t i = 1; i < frame; ++i) {
    phase += phaseStep;
  }
  nextFrame = frame;
  displayFrame();
}

// The program's own keys; its idle handler is the toolkit's to call.
EMSCRIPTEN_KEEPALIVE void learnKey(std::int32_t key) {
  onKey(static_cast<unsigned char>(key), 0, 0);
}
}
