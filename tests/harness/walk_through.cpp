// The walk-through every stack's window takes.
#include "harness/walk_through.h"

#include "harness/picture.h"
#include "harness/program_under_test.h"

// Drives a running program by its keys and checks the window's pictures: paused, stepped, resumed,
// quit. Each stage hands the next the picture it compares against, so their order matters. The
// resize check stands apart and gets its stepping from its caller.
void walkThrough(const WalkThrough& walk, Program& program) {
  Display* const display = walk.display;
  const Window window = walk.window;
  const auto step = [&] {
    if (walk.step) {
      walk.step();
    } else {
      tapKey(walk.input, stepKey);
    }
  };

  tapKey(walk.input, pauseKey);
  Image picture = walk.pausedPicture ? walk.pausedPicture() : stillPicture(display, window);
  sleepFor(Millis(300));
  EXPECT_PRED_FORMAT2(sameImage, capture(display, window), picture)
      << "the picture changed while paused";
  EXPECT_TRUE(held(checkColours(picture)));

  // One step from a picture whose ball is clear of the edges to one whose
  // ball is clear too: a ball cut by an edge has its centre elsewhere.
  Image stepped;
  // With tries from 0 to 20, at most 21 pairs are taken; the checks below then run on the last,
  // clear of the edges or not.
  for (int tries = 0;; ++tries) {
    picture = stepUntilBallClearOfEdges(display, window, picture, step);
    step();
    stepped = steppedPicture(display, window, picture);
    if (ballClearOfEdges(findBall(stepped), stepped) || tries == 20) {
      break;
    }
    picture = stepped;
  }
  EXPECT_TRUE(held(checkBorder(picture)));
  EXPECT_TRUE(held(checkTrace(picture)));
  EXPECT_TRUE(held(checkStep(picture, stepped)));
  // Gives a surplus frame time to show before the comparison.
  sleepFor(Millis(300));
  EXPECT_PRED_FORMAT2(sameImage, capture(display, window), stepped)
      << "a step drew more than one frame";
  // The hook may alter the window, so the picture it returns is the one that resuming must change.
  picture = walk.whilePaused ? walk.whilePaused(stepped) : stepped;

  tapKey(walk.input, pauseKey);
  const Image resumed = changedPicture(display, window, picture);
  // One change could be a single frame drawn on resuming; a second, measured from the first, shows
  // that it goes on.
  EXPECT_NE(changedPicture(display, window, resumed), resumed) << "did not keep running";

  tapKey(walk.input, quitKey);
  EXPECT_EQ(program.waitForExit(walk.quitTimeout), expected::exitStatusOfQ)
      << program.errorOutput();
}

Image expectStretchedWhenResized(Display* display, Window window,
                                 const std::function<Image()>& settled,
                                 const std::function<void()>& step) {
  const int width = 800;
  const int height = 300;
  XResizeWindow(display, window, width, height);
  XSync(display, False);
  // XSync only has the server process the request; a window manager may apply the size later,
  // hence the polling.
  EXPECT_TRUE(waitUntil([&] {
    const Image shot = capture(display, window);
    return shot.width == width && shot.height == height;
  })) << "not resized";
  Image picture = stepUntilBallClearOfEdges(display, window, settled(), step);
  EXPECT_TRUE(held(checkBorder(picture)));
  EXPECT_TRUE(held(checkBallSize(findBall(picture), width, height)));
  return picture;
}
