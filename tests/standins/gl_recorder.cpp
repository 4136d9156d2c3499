// Recording definitions of the OpenGL and toolkit functions the program uses.
#include "standins/gl_recorder.h"

#include <GL/glut.h>

#include <initializer_list>

// Defines the OpenGL and GLUT functions the program links against, so that each call turns into a
// GlCall in one shared list instead of drawing. Drawing and set-up calls go through record, which
// also counts them; handler registrations and window creation append to the list directly, so
// neither keepRecords nor callsMade affects them. Tests read the list whole or by name, and can
// act at each frame's end through the swap hook.
std::function<void()> onSwapBuffers;
bool keepRecords = true;
long callsMade = 0;

// Built on first use, so it is ready even for a call made during static initialisation. The
// reference is to the live list: a later call can reallocate it and invalidate references to its
// elements.
std::vector<GlCall>& recordedCalls() {
  static std::vector<GlCall> calls;
  return calls;
}

// Leaves callsMade as it is; a measurement takes the difference.
void clearRecordedCalls() { recordedCalls().clear(); }

// Returns copies, which outlast a clear.
std::vector<GlCall> callsNamed(const std::string& name) {
  std::vector<GlCall> matching;
  for (const GlCall& call : recordedCalls()) {
    if (call.name == name) {
      matching.push_back(call);
    }
  }
  return matching;
}

// Takes the name as a plain pointer, so that with keepRecords false no string or vector is built
// and a call costs little more than the increment.
static void record(const char* name, std::initializer_list<double> args = {}) {
  ++callsMade;
  if (keepRecords) {
    recordedCalls().push_back(GlCall{name, args, {}, nullptr});
  }
}

template <typename Function>
static void recordHandler(const char* name, Function* handler) {
  // The handler must be cast back to its own signature before it is called.
  recordedCalls().push_back(GlCall{name, {}, {}, asHandler(handler)});
}

// Braces refuse an implicit integer to double conversion as narrowing, hence the casts here and
// below.
void glClear(GLbitfield mask) { record("glClear", {double(mask)}); }
// Floats widen exactly: 0.1f is recorded as the float's value, which does not equal the double
// 0.1.
void glColor3f(GLfloat red, GLfloat green, GLfloat blue) {
  record("glColor3f", {red, green, blue});
}
void glBegin(GLenum mode) { record("glBegin", {double(mode)}); }
void glEnd() { record("glEnd"); }
void glLineWidth(GLfloat width) { record("glLineWidth", {width}); }
void glVertex3d(GLdouble x, GLdouble y, GLdouble z) { record("glVertex3d", {x, y, z}); }
void glMatrixMode(GLenum mode) { record("glMatrixMode", {double(mode)}); }
void glPushMatrix() { record("glPushMatrix"); }
void glPopMatrix() { record("glPopMatrix"); }
void glTranslated(GLdouble x, GLdouble y, GLdouble z) { record("glTranslated", {x, y, z}); }
void glLoadIdentity() { record("glLoadIdentity"); }
void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) {
  record("glClearColor", {red, green, blue, alpha});
}
void glPointSize(GLfloat size) { record("glPointSize", {size}); }
void glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble near,
             GLdouble far) {
  record("glOrtho", {left, right, bottom, top, near, far});
}
void glShadeModel(GLenum mode) { record("glShadeModel", {double(mode)}); }
void glEnable(GLenum capability) { record("glEnable", {double(capability)}); }

void glutSwapBuffers() {
  record("glutSwapBuffers");
  // Calling an empty std::function would throw.
  if (onSwapBuffers) {
    onSwapBuffers();
  }
}
void glutSolidSphere(double radius, GLint slices, GLint stacks) {
  record("glutSolidSphere", {radius, double(slices), double(stacks)});
}
void glutInitDisplayMode(unsigned int mode) { record("glutInitDisplayMode", {double(mode)}); }
void glutInitWindowSize(int width, int height) {
  record("glutInitWindowSize", {double(width), double(height)});
}
void glutInitWindowPosition(int x, int y) {
  record("glutInitWindowPosition", {double(x), double(y)});
}
int glutCreateWindow(const char* title) {
  recordedCalls().push_back(GlCall{"glutCreateWindow", {}, title, nullptr});
  return 1;
}
void glutDisplayFunc(void (*callback)()) { recordHandler("glutDisplayFunc", callback); }
void glutKeyboardFunc(void (*callback)(unsigned char, int, int)) {
  recordHandler("glutKeyboardFunc", callback);
}
void glutMouseFunc(void (*callback)(int, int, int, int)) {
  recordHandler("glutMouseFunc", callback);
}
void glutMotionFunc(void (*callback)(int, int)) { recordHandler("glutMotionFunc", callback); }
void glutIdleFunc(void (*callback)()) { recordHandler("glutIdleFunc", callback); }
