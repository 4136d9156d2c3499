// A solid ball drawn from triangle strips, for OpenGLs whose toolkit has none.
#include "web/sphere.h"

#include <GL/gl.h>

#include <cmath>

// The desktop toolkit computes its sphere in single precision: the angles
// between neighbouring meridians and parallels are rounded to float, each
// multiple of them is taken in float, and only the sine and cosine of it in
// double. Doing the same here gives the same values to the last bit.
constexpr float pi = static_cast<float>(3.14159265358979323846);

// The sine and cosine of `step` angles of `angle`, rounded to float.
static float sineOf(float angle, int step) {
  return static_cast<float>(std::sin(static_cast<double>(angle * static_cast<float>(step))));
}
static float cosineOf(float angle, int step) {
  return static_cast<float>(std::cos(static_cast<double>(angle * static_cast<float>(step))));
}

// One ring of the ball and where it lies.
struct Ring {
  float sine = 0.0f;    // distance from the axis, for a unit ball
  float cosine = 0.0f;  // height along z, for a unit ball
};

static Ring ringAt(int stack, int stacks) {
  const float angle = pi / static_cast<float>(stacks);
  return {sineOf(angle, stack), cosineOf(angle, stack)};
}

// The vertex where a ring meets a meridian. Meridians run clockwise seen
// from +z, hence the negative angle.
static void emitVertex(const Ring& ring, int slice, int slices, float radius) {
  const float angle = 2.0f * pi / static_cast<float>(-slices);
  const float x = (slice == 0 ? 1.0f : cosineOf(angle, slice)) * ring.sine;
  const float y = (slice == 0 ? 0.0f : sineOf(angle, slice)) * ring.sine;
  const float z = ring.cosine;
  glNormal3f(x, y, z);
  glVertex3f(x * radius, y * radius, z * radius);
}

static void emitPole(float side, float radius) {
  glNormal3f(0.0f, 0.0f, side);
  glVertex3f(0.0f, 0.0f, side * radius);
}

void drawSolidSphere(double radius, int slices, int stacks) {
  if (slices < 1 || stacks < 2) {
    return;
  }
  const auto r = static_cast<float>(radius);
  // The band around the pole on +z, those between two rings, and the band
  // around the pole on -z; each strip closes on its first meridian.
  glBegin(GL_TRIANGLE_STRIP);
  const Ring top = ringAt(1, stacks);
  for (int slice = 0; slice <= slices; ++slice) {
    emitVertex(top, slice % slices, slices, r);
    emitPole(1.0f, r);
  }
  glEnd();
  for (int stack = 1; stack + 1 < stacks; ++stack) {
    const Ring upper = ringAt(stack, stacks);
    const Ring lower = ringAt(stack + 1, stacks);
    glBegin(GL_TRIANGLE_STRIP);
    for (int slice = 0; slice <= slices; ++slice) {
      emitVertex(lower, slice % slices, slices, r);
      emitVertex(upper, slice % slices, slices, r);
    }
    glEnd();
  }
  const Ring bottom = ringAt(stacks - 1, stacks);
  glBegin(GL_TRIANGLE_STRIP);
  for (int slice = 0; slice <= slices; ++slice) {
    emitPole(-1.0f, r);
    emitVertex(bottom, slice % slices, slices, r);
  }
  glEnd();
}
