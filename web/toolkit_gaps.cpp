// What the browser's OpenGL and toolkit lack of the desktop's: double
// precision vertices, which WebGL has no use for, and the toolkit's solid
// sphere.
#include "web/toolkit_gaps.h"

#include <GL/glut.h>

#include "web/sphere.h"
#include "web/strip_batch.h"

void glVertex3d(GLdouble x, GLdouble y, GLdouble z) {
  if (!addLineVertex(x, y, z)) {
    glVertex3f(static_cast<GLfloat>(x), static_cast<GLfloat>(y), static_cast<GLfloat>(z));
  }
}

// Its strips drawn as one batch: a draw of Emscripten's emulation costs far
// more than its vertices.
void glutSolidSphere(GLdouble radius, GLint slices, GLint stacks) {
  beginStripBatch();
  drawSolidSphere(radius, slices, stacks);
  endStripBatch();
}
