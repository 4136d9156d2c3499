// The windows on a private X server, and input to them.
#include "harness/x_server.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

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
// Whether the window is a frame that another client draws for a window:
// GNOME Shell's frames, drawn by a client of their own since GNOME 44, carry
// the title of the window they frame and name it in _MUTTER_FRAME_FOR.
// Such a frame is mapped a moment before the window inside it, so that for
// that moment it is the only viewable window with the title.
bool isFrameOfAnother(Display* display, Window window) {
  // Atoms are each server's own; one that has never had the atom has no
  // such frame.
  const Atom frameFor = XInternAtom(display, "_MUTTER_FRAME_FOR", True);
  if (frameFor == None) {
    return false;
  }
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  const bool named = XGetWindowProperty(display, window, frameFor, 0, 1, False, AnyPropertyType,
                                        &type, &format, &count, &left, &data) == Success &&
                     type != None;
  if (data != nullptr) {
    XFree(data);
  }
  return named;
}

// The innermost viewable window at or below `window` with this exact title
// that is not another client's frame: window managers put a client's window
// inside a frame of their own, and some name the frame after the client.
Window findTitled(Display* display, Window window, const std::string& title) {
  for (Window child : childrenOf(display, window)) {
    if (const Window found = findTitled(display, child, title); found != 0) {
      return found;
    }
  }
  return titleOf(display, window) == title && isViewable(display, window) &&
                 !isFrameOfAnother(display, window)
             ? window
             : 0;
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

bool keysReach(Display* display, Window window, bool followingThePointer) {
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  if (focus == PointerRoot) {
    return followingThePointer;
  }
  for (; window != 0 && focus != None; window = parentOf(display, window)) {
    if (window == focus) {
      return true;
    }
  }
  return false;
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
  movePointer(display, geometry.middleX(), geometry.middleY());
}

void tapKey(Display* display, unsigned long keysym, bool withControl) {
  const KeyCode code = XKeysymToKeycode(display, keysym);
  // Keys such as "A" are the shifted level of their key.
  std::vector<KeyCode> modifiers;
  if (XkbKeycodeToKeysym(display, code, 0, 0) != keysym) {
    modifiers.push_back(XKeysymToKeycode(display, XK_Shift_L));
  }
  if (withControl) {
    modifiers.push_back(XKeysymToKeycode(display, XK_Control_L));
  }
  for (KeyCode modifier : modifiers) {
    XTestFakeKeyEvent(display, modifier, True, CurrentTime);
  }
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  for (KeyCode modifier : modifiers) {
    XTestFakeKeyEvent(display, modifier, False, CurrentTime);
  }
  XSync(display, False);
}

void pressButton(Display* display, unsigned int button, bool down) {
  XTestFakeButtonEvent(display, button, down ? True : False, CurrentTime);
  XSync(display, False);
}
