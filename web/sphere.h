// A solid ball drawn from triangle strips, for OpenGLs whose toolkit has none.
#pragma once

// Draws a ball of the given radius centred on the origin, with its normals:
// `stacks` bands from the pole on +z to the pole on -z, each a triangle
// strip through `slices` meridians, clockwise seen from +z. The vertices and
// strips are those of the desktop toolkit's solid sphere, value for value,
// so that the browser shows the ball the desktop does. Nothing is drawn for
// fewer than one slice or two stacks.
void drawSolidSphere(double radius, int slices, int stacks);
