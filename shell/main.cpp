// Quorvane: a black trace crawls along a closed figure inside a red border,
// with a yellow ball on its newest point. Start-up, window and OpenGL state.
#include <GL/glut.h>

#include "figure/render.h"
#include "figure/settings.h"
#include "shell/handlers.h"
#include "shell/main.h"

// Sets the OpenGL state once, for every frame; needs the window's context.
static void initGraphics() {
  glClearColor(backgroundColour[0], backgroundColour[1], backgroundColour[2], 0.0f);
  glColor3f(traceColour[0], traceColour[1], traceColour[2]);
  glPointSize(4.0f);
  // The view box fills the window; without a reshape handler it stretches
  // with the window whatever its shape.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-halfWidth, halfWidth, -halfHeight, halfHeight, -1.0, 1.0);
  glShadeModel(GL_FLAT);
  glEnable(GL_DEPTH_TEST);
}

int main(int argc, char** argv) {
  // The toolkit takes its own options; the program reads no argument itself.
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
  glutInitWindowSize(windowWidth, windowHeight);
  glutInitWindowPosition(windowX, windowY);
  glutCreateWindow(windowTitle);

  glutDisplayFunc(displayFrame);
  glutKeyboardFunc(onKey);
  glutMouseFunc(ignorePointer);
  glutMotionFunc(ignorePointer);
  glutIdleFunc(onIdle);

  initGraphics();
  glutMainLoop();
}
