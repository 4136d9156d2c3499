// The area a wide line covers, for OpenGLs that draw lines one pixel wide.
#pragma once

struct WindowPoint {
  float x = 0.0f;
  float y = 0.0f;
};

// The corners of the parallelogram that a line `width` pixels wide between
// two points in window pixels covers, in the order of a triangle strip. As
// in OpenGL's own wide lines, it reaches exactly from one end to the other
// along the line's major axis, and `width` pixels across it along the other
// axis (the y axis for a line no steeper than 45 degrees).
struct LineQuad {
  WindowPoint corners[4];
};
LineQuad lineQuad(WindowPoint from, WindowPoint to, float width);
