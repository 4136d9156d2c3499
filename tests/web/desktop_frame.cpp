// The desktop program's picture after a given number of frames, for the web
// page's tests to compare the page with: the program is started under a
// private Xvfb, paused as soon as it shows a frame, stepped with the space
// bar until it has drawn that many, and its window written as a PNG file once
// it shows the last frame the program drew; it fails, saying what it waited
// for, if the window never does.
//
//   desktop_frame FRAMES PICTURE.png
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "harness/frame_log.h"
#include "harness/picture.h"
#include "harness/program_under_test.h"
#include "harness/walk_through.h"

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "desktop_frame: %s\n", message.c_str());
  return 1;
}

int run(long frames, const std::string& picturePath) {
  XServer server;
  const std::string probePath = temporaryPath("quorvane-desktop-frame");
  Environment environment = environmentFor(server, {frameProbeLibrary()});
  environment["QUORVANE_PROBE_FILE"] = probePath;
  Program program(programCommand(), environment);
  const auto finish = [&](int status) {
    program.end();
    unlink(probePath.c_str());
    return status;
  };

  Display* display = server.display();
  const Window window = findWindow(display, expected::title, windowTimeout);
  if (window == 0) {
    return finish(fail("the program's window did not show: " + program.errorOutput()));
  }
  pointInto(display, window);
  if (!waitUntil([&] { return !readFrames(probePath).empty(); }, windowTimeout)) {
    return finish(fail("the program drew no frame"));
  }
  // Each key waits for the probe's line that the program handled it.
  size_t handledSeen = 0;
  const auto tap = [&](unsigned long key, bool idle, KeyHandled& handled) {
    handledSeen = std::max(handledSeen, readProbeLog(probePath).handled.size());
    tapKey(display, key);
    return awaitHandled(probePath, handledSeen, int(key), idle, handled);
  };
  // Paused once the idle call after the pause key draws nothing.
  KeyHandled handled;
  if (!tap(pauseKey, true, handled)) {
    return finish(
        fail("waited 10 s for the probe's line that the program handled the pause "
             "key and then called its idle handler, in vain"));
  }
  if (handled.idleDrew != 0) {
    return finish(fail("the idle call after the pause key drew a frame"));
  }
  long drawn = handled.framesAtIdle;
  if (drawn > frames) {
    return finish(fail("the program had drawn " + std::to_string(drawn) +
                       " frames before it paused, more than " + std::to_string(frames)));
  }
  for (; drawn < frames; ++drawn) {
    if (!tap(stepKey, false, handled)) {
      return finish(
          fail("waited 10 s for the probe's line that the program handled a space, "
               "in vain"));
    }
    if (handled.drew != 1 || handled.frames != drawn + 1) {
      return finish(fail("a space did not draw one frame: it drew " + std::to_string(handled.drew) +
                         ", and " + std::to_string(handled.frames - handled.drew - drawn) +
                         " came while paused"));
    }
  }
  Image picture;
  const Verdict shown = awaitFrame(display, window, drawn, picture);
  if (!shown.holds()) {
    return finish(fail(shown.fault));
  }
  if (!writePng(picture, picturePath)) {
    return finish(fail("cannot write " + picturePath));
  }
  tapKey(display, quitKey);
  return finish(
      program.waitForExit(Millis(10000)) == expected::exitStatusOfQ ? 0 : fail("q did not end it"));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    return fail("usage: desktop_frame FRAMES PICTURE.png");
  }
  return run(std::atol(argv[1]), argv[2]);
}
