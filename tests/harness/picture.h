// Waiting for the window to show a picture: each wait is bounded, and what
// it waited for is in its verdict's fault when it waited in vain.
#pragma once

#include <functional>

#include "harness/image.h"
#include "harness/process.h"

// Waits, bounded, until the window shows the ball of frame `frame` (a
// compositor's X server may show a frame after the probe recorded it); the
// last capture in `shown`. The fault says what it waited for if it never
// did.
Verdict awaitFrame(Display* display, Window window, long frame, Image& shown,
                   Millis timeout = Millis(10000));

// Waits until the window shows a frame, its ball drawn; false if it does not
// within the timeout.
bool frameShown(Display* display, Window window, Millis timeout = Millis(10000));
// For a program without the frame probe (the Windows build under Wine),
// whose frames show only in its window: the window's picture once two
// captures 150 ms apart agree, in `still`, the last capture if they never
// do within 7.5 s. A span without change is all there is to go by there.
Verdict stillPicture(Display* display, Window window, Image& still);
// The first picture of the window that differs from `from`, in `changed`;
// `from` if none does within 10 s.
Verdict changedPicture(Display* display, Window window, const Image& from, Image& changed);
// For a program without the frame probe: the first picture of a paused
// window that differs from `from`, once it is whole, in `stepped`: a frame
// may reach a compositor's X server in strips, and a capture fall between
// two, so it is taken when two captures 20 ms apart agree.
Verdict steppedPicture(Display* display, Window window, const Image& from, Image& stepped);
// Steps the paused animation with `step`, which gives the stepped picture,
// until the whole ball is clear of the border, where it can be measured; a
// failure is added if it never is.
Image stepUntilBallClearOfEdges(Image picture, const std::function<Image()>& step);
