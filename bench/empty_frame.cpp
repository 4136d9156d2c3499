// The floor that the benchmark measures the program against: the same window,
// OpenGL state and pacing, but each frame only clears and swaps. "q" quits.
#include <GL/glut.h>

#include <cstdlib>

#include "figure/settings.h"
#include "shell/handlers.h"

// Never inlined into the idle handler, so that an instruction count made
// inside it sees every frame.
__attribute__((noinline)) static void drawEmptyFrame() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glutSwapBuffers();
}

static void paceEmptyFrames() {
  const std::int32_t deadline = millisAfter(elapsedMillis(), 20);
  drawEmptyFrame();
  while (!hasReached(elapsedMillis(), deadline)) {
  }
}

static void quitOnQ(unsigned char key, int /*x*/, int /*y*/) {
  if (key == 'q') {
    std::exit(-1);
  }
}

int main(int argc, char** argv) {
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
  glutInitWindowSize(640, 480);
  glutInitWindowPosition(100, 150);
  glutCreateWindow("Quorvane empty frame");
  glutDisplayFunc(drawEmptyFrame);
  glutKeyboardFunc(quitOnQ);
  glutIdleFunc(paceEmptyFrames);

  glClearColor(1.0f, 1.0f, 1.0f, 0.0f);
  glColor3f(0.0f, 0.0f, 0.0f);
  glPointSize(4.0f);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-halfWidth, halfWidth, -halfHeight, halfHeight, -1.0, 1.0);
  glShadeModel(GL_FLAT);
  glEnable(GL_DEPTH_TEST);
  glutMainLoop();
}
