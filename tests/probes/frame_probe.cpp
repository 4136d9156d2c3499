// A library preloaded into a program to watch its frames and its keys from
// outside. It wraps the OpenGL calls that open and close a frame (the clear,
// and the swap that the toolkit makes through GLX), the X library's reading
// of events, and the keyboard and idle handlers the program gives the
// toolkit, and writes lines to the file named by QUORVANE_PROBE_FILE, each
// line written whole, in the order these happened:
//
//   origin <ns>             first: when the probe was loaded
//   renderer <text>         before the first frame: the GL_RENDERER of the
//                           context the program really draws with (Mesa
//                           falls back to another driver silently when the
//                           one asked for cannot serve)
//   <start ns> <swap ns> <x> <y>
//                           a frame: when its clear began and its swap
//                           returned, on the monotonic clock, and (x, y) the
//                           first vertex of its line strip, from which its
//                           phase can be told exactly
//   key <keycode>           a key press read from the X server; its handler,
//                           if any, has not run yet (keys without a
//                           character, such as Shift or the arrows, have none)
//   handled <char> <frames> the program's keyboard handler has returned for
//                           the character <char> (its code), having drawn
//                           <frames> frames, whose lines come just before
//   idle <frames>           the program's idle handler has returned for the
//                           first time since a handled line, having drawn
//                           <frames> frames: 0 if it is paused, 1 if it runs
//
// A frame's line is written only after a round trip to the X server (not
// counted in its times), so that the server has had the frame's requests
// by the time the line appears; a compositor's X server may still show the
// frame in the window later. A handler runs to its end before the toolkit
// reads the next event or calls the idle handler: after the handled line
// of a pause, whose idle line says 0, a frame comes only from another key
// or a redraw of the window.
#include <GL/gl.h>
#include <GL/glx.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

int probeFile = -1;
long long frameStart = 0;
// Frames recorded so far, and whether a key was handled since the last call
// of the idle handler.
long framesDrawn = 0;
bool keyHandled = false;
void (*programKeyboard)(unsigned char, int, int) = nullptr;
void (*programIdle)() = nullptr;
GLenum currentMode = 0;
int stripVertices = 0;
double stripX = 0.0;
double stripY = 0.0;

long long nowNanos() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

template <typename Function>
Function real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void writeLine(const char* line, int length) {
  if (length > 0 && write(probeFile, line, static_cast<size_t>(length)) < 0) {
    probeFile = -1;
  }
}

__attribute__((constructor)) void openProbeFile() {
  const char* path = std::getenv("QUORVANE_PROBE_FILE");
  if (path != nullptr) {
    probeFile = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  }
  // Libraries start before the program's own static state, so this is within
  // microseconds of the moment the program's clock counts from.
  if (probeFile >= 0) {
    char line[64];
    writeLine(line, std::snprintf(line, sizeof line, "origin %lld\n", nowNanos()));
  }
}

void recordRenderer() {
  static bool recorded = false;
  if (recorded || probeFile < 0) {
    return;
  }
  recorded = true;
  static const auto getString = real<const GLubyte* (*)(GLenum)>("glGetString");
  const GLubyte* renderer = getString(GL_RENDERER);
  char line[256];
  const int length =
      std::snprintf(line, sizeof line, "renderer %s\n",
                    renderer != nullptr ? reinterpret_cast<const char*>(renderer) : "");
  writeLine(line, length);
}

void recordFrame(long long end) {
  if (probeFile < 0) {
    return;
  }
  // %a keeps every bit of the coordinates.
  char line[160];
  const int length =
      std::snprintf(line, sizeof line, "%lld %lld %a %a\n", frameStart, end, stripX, stripY);
  writeLine(line, length);
  ++framesDrawn;
}

void keyboardWrapper(unsigned char key, int x, int y) {
  const long before = framesDrawn;
  programKeyboard(key, x, y);
  keyHandled = true;
  if (probeFile >= 0) {
    char line[48];
    writeLine(line,
              std::snprintf(line, sizeof line, "handled %u %ld\n", key, framesDrawn - before));
  }
}

void idleWrapper() {
  const long before = framesDrawn;
  programIdle();
  if (keyHandled && probeFile >= 0) {
    char line[32];
    writeLine(line, std::snprintf(line, sizeof line, "idle %ld\n", framesDrawn - before));
  }
  keyHandled = false;
}

}  // namespace

extern "C" {

void glClear(GLbitfield mask) {
  static const auto next = real<void (*)(GLbitfield)>("glClear");
  frameStart = nowNanos();
  next(mask);
}

void glBegin(GLenum mode) {
  static const auto next = real<void (*)(GLenum)>("glBegin");
  currentMode = mode;
  stripVertices = 0;
  next(mode);
}

void glVertex3d(GLdouble x, GLdouble y, GLdouble z) {
  static const auto next = real<void (*)(GLdouble, GLdouble, GLdouble)>("glVertex3d");
  if (currentMode == GL_LINE_STRIP && stripVertices++ == 0) {
    stripX = x;
    stripY = y;
  }
  next(x, y, z);
}

int XNextEvent(Display* dpy, XEvent* event) {
  static const auto next = real<int (*)(Display*, XEvent*)>("XNextEvent");
  const int result = next(dpy, event);
  if (probeFile >= 0 && event->type == KeyPress) {
    char line[32];
    writeLine(line, std::snprintf(line, sizeof line, "key %u\n", event->xkey.keycode));
  }
  return result;
}

// The toolkit's own, already loaded: the probe links none.
void glutKeyboardFunc(void (*handler)(unsigned char, int, int)) {
  static const auto next = real<void (*)(void (*)(unsigned char, int, int))>("glutKeyboardFunc");
  programKeyboard = handler;
  next(handler != nullptr ? keyboardWrapper : nullptr);
}

void glutIdleFunc(void (*handler)()) {
  static const auto next = real<void (*)(void (*)())>("glutIdleFunc");
  programIdle = handler;
  next(handler != nullptr ? idleWrapper : nullptr);
}

void glXSwapBuffers(Display* dpy, GLXDrawable drawable) {
  static const auto next = real<void (*)(Display*, GLXDrawable)>("glXSwapBuffers");
  recordRenderer();
  next(dpy, drawable);
  const long long end = nowNanos();
  // From the toolkit's own X library, already loaded: the probe links none.
  static const auto sync = reinterpret_cast<int (*)(Display*, Bool)>(dlsym(RTLD_DEFAULT, "XSync"));
  if (sync != nullptr) {
    sync(dpy, False);
  }
  recordFrame(end);
}
}
