// Triangle strips gathered into one draw. The link wraps glBegin and glEnd
// (through web/wide_lines.cpp, which wraps them too), glVertex3f and
// glNormal3f (see cmake/web.cmake); outside a batch each passes straight on.
#include "web/strip_batch.h"

#include <GL/gl.h>

#include <array>

// The names the linker's --wrap gives the wrapped functions and the wrappers.
// NOLINTBEGIN(bugprone-reserved-identifier,readability-identifier-naming)
extern "C" {
void __real_glBegin(GLenum mode);
void __real_glEnd();
void __real_glVertex3f(GLfloat x, GLfloat y, GLfloat z);
void __real_glNormal3f(GLfloat x, GLfloat y, GLfloat z);
void __wrap_glVertex3f(GLfloat x, GLfloat y, GLfloat z);
void __wrap_glNormal3f(GLfloat x, GLfloat y, GLfloat z);
}
// NOLINTEND(bugprone-reserved-identifier,readability-identifier-naming)

namespace {

struct BatchVertex {
  std::array<GLfloat, 3> normal{};
  std::array<GLfloat, 3> position{};
};

// The most vertices the triangles of a batch may have before those so far
// are drawn: the program's ball has 1536.
constexpr int mostVertices = 3072;
std::array<BatchVertex, mostVertices> triangles;
int triangleVertices = 0;

bool batching = false;
bool inStrip = false;
std::array<GLfloat, 3> normal{0.0f, 0.0f, 1.0f};
// The strip's last two vertices, and how many it has had.
std::array<BatchVertex, 2> previous;
int stripVertices = 0;

void drawTriangles() {
  if (triangleVertices == 0) {
    return;
  }
  __real_glBegin(GL_TRIANGLES);
  for (int i = 0; i < triangleVertices; ++i) {
    const BatchVertex& vertex = triangles[static_cast<std::size_t>(i)];
    __real_glNormal3f(vertex.normal[0], vertex.normal[1], vertex.normal[2]);
    __real_glVertex3f(vertex.position[0], vertex.position[1], vertex.position[2]);
  }
  __real_glEnd();
  triangleVertices = 0;
}

void addTriangle(const BatchVertex& a, const BatchVertex& b, const BatchVertex& c) {
  if (triangleVertices + 3 > mostVertices) {
    drawTriangles();
  }
  triangles[static_cast<std::size_t>(triangleVertices++)] = a;
  triangles[static_cast<std::size_t>(triangleVertices++)] = b;
  triangles[static_cast<std::size_t>(triangleVertices++)] = c;
}

// A strip's vertex n, from the third on, closes the triangle of the two
// before it, in their order for an even n and swapped for an odd one, as
// OpenGL keeps a strip's winding.
void addStripVertex(const BatchVertex& vertex) {
  if (stripVertices >= 2) {
    if (stripVertices % 2 == 0) {
      addTriangle(previous[0], previous[1], vertex);
    } else {
      addTriangle(previous[1], previous[0], vertex);
    }
  }
  previous[0] = previous[1];
  previous[1] = vertex;
  ++stripVertices;
}

}  // namespace

void beginStripBatch() { batching = true; }

void endStripBatch() {
  batching = false;
  drawTriangles();
}

bool beginBatchedStrip(unsigned int mode) {
  if (!batching || mode != GL_TRIANGLE_STRIP) {
    return false;
  }
  inStrip = true;
  stripVertices = 0;
  return true;
}

bool endBatchedStrip() {
  if (!inStrip) {
    return false;
  }
  inStrip = false;
  return true;
}

void __wrap_glNormal3f(GLfloat x, GLfloat y, GLfloat z) {
  if (!inStrip) {
    __real_glNormal3f(x, y, z);
  }
  normal = {x, y, z};
}

void __wrap_glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
  if (!inStrip) {
    __real_glVertex3f(x, y, z);
    return;
  }
  addStripVertex({normal, {x, y, z}});
}
