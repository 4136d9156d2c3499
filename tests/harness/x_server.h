// What a test does with the windows on a private X server (x_display.h):
// finding them, reading their title and place, and sending them input
// through XTest.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "harness/process.h"
#include "harness/x_display.h"

struct WindowGeometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  // Where the pointer goes to be inside the window.
  int middleX() const { return x + width / 2; }
  int middleY() const { return y + height / 2; }
};

// The window tree: a window's children, bottom to top, and its parent (0 for
// the root); empty and 0 once the window has gone.
std::vector<Window> childrenOf(Display* display, Window window);
Window parentOf(Display* display, Window window);
// Whether the window is mapped and all its ancestors too.
bool isViewable(Display* display, Window window);
// Whether keys typed now reach the window, the pointer inside it: the input
// focus is the window or its frame, or follows the pointer where
// `followingThePointer` counts (an X server's focus at its start, and what
// some window managers set). A desktop gives a new or clicked window the
// focus in its own time, and a key typed before then goes elsewhere.
bool keysReach(Display* display, Window window, bool followingThePointer = true);

// The viewable window with this exact title, or 0 after the timeout.
Window findWindow(Display* display, const std::string& title, Millis timeout);
std::string titleOf(Display* display, Window window);
WindowGeometry geometryOf(Display* display, Window window);

// Input through XTest, in screen coordinates. Keys are tapped: pressed and
// released at once, so they never auto-repeat.
void movePointer(Display* display, int x, int y);
// Moves the pointer to the middle of a window, so that keys go to it.
void pointInto(Display* display, Window window);
// With `withControl`, Control is held down around it.
void tapKey(Display* display, unsigned long keysym, bool withControl = false);
void pressButton(Display* display, unsigned int button, bool down);
