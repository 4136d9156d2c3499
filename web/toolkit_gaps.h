// What the browser's OpenGL and toolkit lack of the desktop's.
#pragma once

// Takes a vertex of a line being drawn wider than a pixel; false, and the
// vertex left to OpenGL, when no such line is being drawn.
bool addLineVertex(double x, double y, double z);
