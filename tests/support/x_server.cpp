// A private X server, and the windows and input on it.
#include "support/x_server.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace {

XErrorHandler defaultErrorHandler = nullptr;

// Windows come and go while the tests look at them, and a window manager
// moves and resizes them: a request about a window that has just gone, or a
// capture of one in mid-change, fails harmlessly. Any other error is fatal as
// usual.
int ignoreVanishedWindows(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable ||
      error->error_code == BadMatch) {
    return 0;
  }
  return defaultErrorHandler(display, error);
}

}  // namespace

void ignoreErrorsOfVanishedWindows() {
  static const XErrorHandler previous = XSetErrorHandler(ignoreVanishedWindows);
  defaultErrorHandler = previous;
}

XServer::XServer() {
  ignoreErrorsOfVanishedWindows();
  int fds[2];
  if (pipe(fds) != 0) {
    throw std::runtime_error("pipe failed");
  }
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_ = startProcess({XVFB_EXECUTABLE, "-displayfd", std::to_string(fds[1]), "-screen", "0",
                       "1280x1024x24", "-nolisten", "tcp", "-noreset"},
                      {}, &actions);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);

  // Xvfb writes its display number once it accepts connections.
  std::string number;
  pollfd ready{fds[0], POLLIN, 0};
  char c = 0;
  while (poll(&ready, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') {
    number += c;
  }
  close(fds[0]);
  if (number.empty()) {
    throw std::runtime_error("Xvfb did not start");
  }
  name_ = ":" + number;
  display_ = XOpenDisplay(name_.c_str());
  if (display_ == nullptr) {
    throw std::runtime_error("cannot connect to Xvfb on " + name_);
  }
}

XServer::~XServer() {
  if (display_ != nullptr) {
    XCloseDisplay(display_);
  }
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

std::string titleOf(Display* display, Window window) {
  char* name = nullptr;
  std::string title;
  if (XFetchName(display, window, &name) != 0 && name != nullptr) {
    title = name;
    XFree(name);
  }
  return title;
}

namespace {
// The first viewable window at or below `window` with this exact title:
// window managers put a client's window inside a frame of their own.
Window findTitled(Display* display, Window window, const std::string& title) {
  if (titleOf(display, window) == title && isViewable(display, window)) {
    return window;
  }
  for (Window child : childrenOf(display, window)) {
    if (const Window found = findTitled(display, child, title); found != 0) {
      return found;
    }
  }
  return 0;
}

// The window's parent and children; false once the window has gone.
bool queryTree(Display* display, Window window, Window& parent, std::vector<Window>& children) {
  Window root = 0;
  Window* list = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, window, &root, &parent, &list, &count) == 0) {
    return false;
  }
  children.assign(list, list + count);
  XFree(list);
  return true;
}
}  // namespace

std::vector<Window> childrenOf(Display* display, Window window) {
  Window parent = 0;
  std::vector<Window> children;
  queryTree(display, window, parent, children);
  return children;
}

Window parentOf(Display* display, Window window) {
  Window parent = 0;
  std::vector<Window> children;
  return queryTree(display, window, parent, children) ? parent : 0;
}

bool isViewable(Display* display, Window window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, window, &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

Window findWindow(Display* display, const std::string& title, Millis timeout) {
  Window found = 0;
  waitUntil([&] { return (found = findTitled(display, DefaultRootWindow(display), title)) != 0; },
            timeout);
  return found;
}

WindowGeometry geometryOf(Display* display, Window window) {
  XWindowAttributes attributes;
  XGetWindowAttributes(display, window, &attributes);
  WindowGeometry geometry;
  Window child = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &geometry.x, &geometry.y,
                        &child);
  geometry.width = attributes.width;
  geometry.height = attributes.height;
  return geometry;
}

void movePointer(Display* display, int x, int y) {
  XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
  XSync(display, False);
}

void pointInto(Display* display, Window window) {
  const WindowGeometry geometry = geometryOf(display, window);
  movePointer(display, geometry.x + geometry.width / 2, geometry.y + geometry.height / 2);
}

void tapKey(Display* display, unsigned long keysym) {
  const KeyCode code = XKeysymToKeycode(display, keysym);
  // Keys such as "A" are the shifted level of their key.
  const bool shifted = XkbKeycodeToKeysym(display, code, 0, 0) != keysym;
  const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
  if (shifted) {
    XTestFakeKeyEvent(display, shift, True, CurrentTime);
  }
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  if (shifted) {
    XTestFakeKeyEvent(display, shift, False, CurrentTime);
  }
  XSync(display, False);
}

void pressButton(Display* display, unsigned int button, bool down) {
  XTestFakeButtonEvent(display, button, down ? True : False, CurrentTime);
  XSync(display, False);
}
