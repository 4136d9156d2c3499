// Waiting for the window to show a picture.
#include "harness/picture.h"

#include <string>

// Polls a window by capturing it again and again until a condition on the picture holds or time
// runs out. The waits that return a Verdict give an empty one for success and leave their last
// capture in the caller's image, also when they fail. steppedPicture builds on changedPicture,
// first waiting for a change and then for the picture to settle.
Verdict awaitFrame(Display* display, Window window, long frame, Image& shown, Millis timeout) {
  Verdict verdict;
  if (waitUntil(
          [&] {
            shown = capture(display, window);
            verdict = checkBallOfFrame(shown, frame);
            return verdict.holds();
          },
          timeout)) {
    return {};
  }
  // The fault quoted is that of the last capture checked.
  return {"waited " + std::to_string(timeout.count()) + " ms for the window to show frame " +
          std::to_string(frame) + ", the probe's last, in vain: " + verdict.fault};
}

bool frameShown(Display* display, Window window, Millis timeout) {
  return waitUntil([&] { return findBall(capture(display, window)).area > 0; }, timeout);
}

Verdict stillPicture(Display* display, Window window, Image& still) {
  const int attempts = 50;
  const Millis apart(150);
  Image previous = capture(display, window);
  for (int attempt = 0; attempt < attempts; ++attempt) {
    sleepFor(apart);
    still = capture(display, window);
    // Neighbouring captures are compared, so a change starts the wait for a still span afresh. The
    // 50 pauses of 150 ms make the 7500 ms of the message; the time the captures take comes on
    // top.
    if (still == previous) {
      return {};
    }
    previous = still;
  }
  return {"the window's picture never held for " + std::to_string(apart.count()) + " ms in " +
          std::to_string(attempts * apart.count()) + " ms"};
}

Verdict changedPicture(Display* display, Window window, const Image& from, Image& changed) {
  const Millis timeout(10000);
  if (waitUntil(
          [&] {
            changed = capture(display, window);
            return changed != from;
          },
          timeout)) {
    return {};
  }
  return {"waited " + std::to_string(timeout.count()) +
          " ms for the window's picture to change, in vain"};
}

Verdict steppedPicture(Display* display, Window window, const Image& from, Image& stepped) {
  // Leaves the first differing capture in stepped, where the loop below starts. This wait and the
  // next have 10 s each, so the whole may take about 20 s.
  Verdict changed = changedPicture(display, window, from, stepped);
  if (!changed.holds()) {
    return changed;
  }
  const Millis apart(20);
  const Millis timeout(10000);
  Image previous;
  if (waitUntil(
          [&] {
            // The last capture becomes the one to compare with before a new one is taken. If half
            // a frame was caught first, the next capture differs and another round follows.
            previous = stepped;
            sleepFor(apart);
            stepped = capture(display, window);
            return stepped == previous;
          },
          timeout)) {
    return {};
  }
  return {"the window's picture changed, but never held for " + std::to_string(apart.count()) +
          " ms in " + std::to_string(timeout.count()) + " ms"};
}

Image stepUntilBallClearOfEdges(Image picture, const std::function<Image()>& step) {
  // The picture is tested before a step, so one already clear comes back unchanged.
  for (int steps = 0; steps < 60 && !ballClearOfEdges(findBall(picture), picture); ++steps) {
    picture = step();
  }
  // Tested again because the loop may end on its count, with the picture of the 60th step not yet
  // judged. A failure here does not stop the test, and the last picture is still returned.
  EXPECT_TRUE(ballClearOfEdges(findBall(picture), picture))
      << "the ball was not clear of the edges after 60 steps";
  return picture;
}
