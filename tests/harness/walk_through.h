// The walk-through every stack's window takes, through the keys a user
// presses: "a" pauses, and the picture holds, of the figure's colours alone,
// mostly white; spaces step the ball clear of the window's edges, where the
// border and the trace are checked; one more space moves the ball one step
// along the curve, still clear of the edges, and draws one frame; "a"
// resumes, and the animation keeps running; "q" ends the program with the
// status it is expected to.
#pragma once

#include <functional>

#include "harness/image.h"
#include "harness/process.h"

struct WalkThrough {
  // Where the window is read, and where the keys go in (a compositor's
  // seat is on another display than its clients' windows).
  Display* display = nullptr;
  Display* input = nullptr;
  Window window = 0;
  // Taps space and returns once its frame is drawn; by default it taps it.
  std::function<void()> step;
  // The picture once the program has paused; by default the window's once
  // it has stopped changing.
  std::function<Image()> pausedPicture;
  // The caller's own checks, paused, one step after `stepped` was taken
  // (what a compositor shows, a resize): the window's picture when they are
  // done.
  std::function<Image(const Image& stepped)> whilePaused;
  // How long the program may take to end after "q".
  Millis quitTimeout{5000};
};

// Walks the program through it; each check that fails adds a failure.
void walkThrough(const WalkThrough& walk, Program& program);

// A phase a desktop's walk-through adds while paused (its `whilePaused`),
// where the window manager carries out a client's resize: it stretches the
// figure to the new size: the window is made 800 x 300, and once it shows
// that size and `settled` gives its last frame, stepped with `step` until the
// ball can be measured; its border and its ball's size are checked there.
// The picture once done.
Image expectStretchedWhenResized(Display* display, Window window,
                                 const std::function<Image()>& settled,
                                 const std::function<void()>& step);
