// Triangle strips drawn as one batch of triangles, for OpenGLs where each
// glBegin and glEnd is costly (Emscripten's emulation of immediate mode
// sends each as WebGL calls of its own).
#pragma once

// Between these two, the triangle strips drawn are gathered, with each
// vertex's normal, and drawn at the end as one glBegin(GL_TRIANGLES) of the
// same triangles, each with the winding it has in its strip. Only strips
// are gathered: nothing else may be drawn, nor any state changed, between
// the two.
void beginStripBatch();
void endStripBatch();

// For the wrappers of glBegin and glEnd: within a batch, a strip begun or
// ended, and true; otherwise false, and the call is OpenGL's.
bool beginBatchedStrip(unsigned int mode);
bool endBatchedStrip();
