// A private X server for a test, and what a test does with the windows on
// it: finding them, reading their title and place, and sending them input
// through XTest.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "harness/process.h"

// Lets requests about windows that have just gone fail quietly, on every
// connection; fatal errors stay fatal. Called by XServer.
void ignoreErrorsOfVanishedWindows();

// Held while one of the suite's X servers takes a display number, from its
// start until it holds the number's lock: no two of them, in any test or any
// run on the machine, look for a free display at once. Servers take a
// number by creating its lock file, and take over a lock whose owner has
// died; two that found the same stale lock at once could each remove it and
// both go on to serve that display. An abstract socket is the mutex: the
// kernel frees it when its holder dies, however it dies, and it leaves no
// file behind.
class DisplayMutex {
 public:
  DisplayMutex();
  ~DisplayMutex();
  DisplayMutex(const DisplayMutex&) = delete;
  DisplayMutex& operator=(const DisplayMutex&) = delete;

 private:
  int socket_ = -1;
};

// The X display number in a name such as ":3", or -1.
int displayNumber(const std::string& name);
// Where an X server on the display listens, in /tmp (and, on Linux, at the
// same name in the abstract namespace).
std::string displaySocketPath(int number);
// The process named in the display's lock file, or 0 if there is none.
pid_t displayOwner(int number);
// Removes the display's lock file and socket if `owner`, a server that has
// ended, left them behind; leaves them to any other owner.
void removeDisplayFiles(int number, pid_t owner);

// An Xvfb of its own, on the first free display, screen depth 24, in a
// process group of its own.
class XServer {
 public:
  XServer();
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  const std::string& name() const { return name_; }
  Display* display() const { return display_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
  Display* display_ = nullptr;
};

struct WindowGeometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The window tree: a window's children, bottom to top, and its parent (0 for
// the root); empty and 0 once the window has gone.
std::vector<Window> childrenOf(Display* display, Window window);
Window parentOf(Display* display, Window window);
// Whether the window is mapped and all its ancestors too.
bool isViewable(Display* display, Window window);

// The viewable window with this exact title, or 0 after the timeout.
Window findWindow(Display* display, const std::string& title, Millis timeout);
std::string titleOf(Display* display, Window window);
WindowGeometry geometryOf(Display* display, Window window);

// Input through XTest, in screen coordinates. Keys are tapped: pressed and
// released at once, so they never auto-repeat.
void movePointer(Display* display, int x, int y);
// Moves the pointer to the middle of a window, so that keys go to it.
void pointInto(Display* display, Window window);
void tapKey(Display* display, unsigned long keysym);
void pressButton(Display* display, unsigned int button, bool down);
