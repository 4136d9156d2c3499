// Lines wider than a pixel, in browsers that draw every line one pixel wide
// (WebGL's aliased line widths are [1, 1] almost everywhere). The link wraps
// glBegin, glEnd and glLineWidth (see cmake/web.cmake): while the width is
// above one, the vertices of lines go to here instead, and each segment is
// drawn as the quad an OpenGL rasteriser would fill for it, the quads of a
// line gathered into one draw (web/strip_batch.cpp).
#include <GL/gl.h>

#include "web/line_quads.h"
#include "web/strip_batch.h"
#include "web/toolkit_gaps.h"

// The names the linker's --wrap gives the wrapped functions and the wrappers.
// NOLINTBEGIN(bugprone-reserved-identifier,readability-identifier-naming)
extern "C" {
void __real_glBegin(GLenum mode);
void __real_glEnd();
void __real_glLineWidth(GLfloat width);
void __wrap_glBegin(GLenum mode);
void __wrap_glEnd();
void __wrap_glLineWidth(GLfloat width);
}
// NOLINTEND(bugprone-reserved-identifier,readability-identifier-naming)

namespace {

struct ClipVertex {
  WindowPoint window;  // pixels
  float depth = 0.0f;  // normalised device z
};

GLfloat lineWidth = 1.0f;
// The line being drawn wide: its mode, the transform from object to window
// coordinates taken at its start, and the vertices it still needs.
bool drawingWideLine = false;
GLenum lineMode = GL_LINES;
GLfloat modelView[16];
GLfloat projection[16];
GLint viewport[4];
int vertexCount = 0;
ClipVertex firstVertex;
ClipVertex lastVertex;

bool isLineMode(GLenum mode) {
  return mode == GL_LINES || mode == GL_LINE_STRIP || mode == GL_LINE_LOOP;
}

// Row-major product of an OpenGL column-major matrix and a column vector.
void transform(const GLfloat* matrix, const float in[4], float out[4]) {
  for (int row = 0; row < 4; ++row) {
    out[row] = matrix[row] * in[0] + matrix[4 + row] * in[1] + matrix[8 + row] * in[2] +
               matrix[12 + row] * in[3];
  }
}

ClipVertex toWindow(double x, double y, double z) {
  const float object[4] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
                           1.0f};
  float eye[4];
  float clip[4];
  transform(modelView, object, eye);
  transform(projection, eye, clip);
  const float ndcX = clip[0] / clip[3];
  const float ndcY = clip[1] / clip[3];
  return {
      {static_cast<float>(viewport[0]) + (ndcX + 1.0f) / 2.0f * static_cast<float>(viewport[2]),
       static_cast<float>(viewport[1]) + (ndcY + 1.0f) / 2.0f * static_cast<float>(viewport[3])},
      clip[2] / clip[3]};
}

// Sets the matrices aside for the length of a wide line, so that its quads
// are drawn in normalised device coordinates, and puts them back.
GLint savedMatrixMode = GL_MODELVIEW;
void setMatricesAside() {
  glGetIntegerv(GL_MATRIX_MODE, &savedMatrixMode);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
}
void restoreMatrices() {
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(static_cast<GLenum>(savedMatrixMode));
}

// Fills a segment's quad, given in window pixels; the matrices are set
// aside, and the line's quads are gathered into one batch.
void fillSegment(const ClipVertex& from, const ClipVertex& to) {
  const LineQuad quad = lineQuad(from.window, to.window, lineWidth);
  beginBatchedStrip(GL_TRIANGLE_STRIP);
  for (int corner = 0; corner < 4; ++corner) {
    const WindowPoint& p = quad.corners[corner];
    const float depth = corner < 2 ? from.depth : to.depth;
    glVertex3f(
        (p.x - static_cast<float>(viewport[0])) / static_cast<float>(viewport[2]) * 2.0f - 1.0f,
        (p.y - static_cast<float>(viewport[1])) / static_cast<float>(viewport[3]) * 2.0f - 1.0f,
        depth);
  }
  endBatchedStrip();
}

}  // namespace

void __wrap_glLineWidth(GLfloat width) {
  lineWidth = width;
  __real_glLineWidth(width);
}

void __wrap_glBegin(GLenum mode) {
  if (beginBatchedStrip(mode)) {
    return;
  }
  drawingWideLine = lineWidth > 1.0f && isLineMode(mode);
  if (!drawingWideLine) {
    __real_glBegin(mode);
    return;
  }
  lineMode = mode;
  vertexCount = 0;
  glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  glGetIntegerv(GL_VIEWPORT, viewport);
  setMatricesAside();
  beginStripBatch();
}

bool addLineVertex(double x, double y, double z) {
  if (!drawingWideLine) {
    return false;
  }
  const ClipVertex vertex = toWindow(x, y, z);
  ++vertexCount;
  if (vertexCount == 1) {
    firstVertex = vertex;
  } else if (lineMode != GL_LINES || vertexCount % 2 == 0) {
    fillSegment(lastVertex, vertex);
  }
  lastVertex = vertex;
  return true;
}

void __wrap_glEnd() {
  if (endBatchedStrip()) {
    return;
  }
  if (!drawingWideLine) {
    __real_glEnd();
    return;
  }
  if (lineMode == GL_LINE_LOOP && vertexCount > 2) {
    fillSegment(lastVertex, firstVertex);
  }
  endStripBatch();
  restoreMatrices();
  drawingWideLine = false;
}
