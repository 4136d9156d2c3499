// The floor that the benchmark measures the program against: linked with the
// program's own start-up and handlers in place of its frame drawing, so that
// window, OpenGL state, pacing and keys are the program's, but each frame only
// clears and swaps.
#include <GL/glut.h>

#include "figure/render.h"

void displayFrame() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glutSwapBuffers();
}
