// Drawing of one frame: border, trace and ball, then one step of the animation.
#include "figure/render.h"

#include <GL/glut.h>

#include "figure/settings.h"

// Tessellation of the ball.
constexpr int markerSlices = 16;
constexpr int markerStacks = 16;
// Width of the border's line, in pixels; every other line is one pixel wide.
constexpr GLfloat borderWidth = 2.0f;

void displayFrame() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // The border runs exactly along the edges of the view box, which is the clip
  // boundary: a one-pixel line there lights only two of the window's edges,
  // and which two depends on the driver. Two pixels wide, it lights all four.
  glColor3f(borderColour[0], borderColour[1], borderColour[2]);
  glLineWidth(borderWidth);
  glBegin(GL_LINE_LOOP);
  glVertex3d(-halfWidth, -halfHeight, 0.0);
  glVertex3d(halfWidth, -halfHeight, 0.0);
  glVertex3d(halfWidth, halfHeight, 0.0);
  glVertex3d(-halfWidth, halfHeight, 0.0);
  glEnd();
  glLineWidth(1.0f);

  drawTrace();

  phase += phaseStep;
  glutSwapBuffers();
}

void drawTrace() {
  // Samples are taken by repeated addition, so each frame's parameters are the
  // previous frame's shifted by one sample, to the last bit.
  double s = phase;
  glColor3f(traceColour[0], traceColour[1], traceColour[2]);
  glBegin(GL_LINE_STRIP);
  for (std::int32_t i = 0; i < traceSamples; ++i) {
    glVertex3d(curveX(s), curveY(s), 0.0);
    s += phaseStep;
  }
  glEnd();

  s -= phaseStep;
  glColor3f(markerColour[0], markerColour[1], markerColour[2]);
  drawMarker(curveX(s), curveY(s), 0.0, markerRadius);
}

void drawMarker(double x, double y, double z, double radius) {
  // The model-view matrix stays the identity outside this push and pop.
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glTranslated(x, y, z);
  glutSolidSphere(radius, markerSlices, markerStacks);
  glPopMatrix();
}
