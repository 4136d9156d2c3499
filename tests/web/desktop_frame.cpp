// The desktop program's picture after a given number of frames, for the web
// page's tests to compare the page with: the program is started under a
// private Xvfb, paused as soon as it shows a frame, stepped with the space
// bar until it has drawn that many, and its window written as a PNG file once
// it shows the last frame the program drew; it fails, saying what it waited
// for, if the window never does.
//
//   desktop_frame FRAMES PICTURE.png
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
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
  ProgramUnderTest program(server);
  const auto finish = [&](int status) {
    program.process().end();
    return status;
  };
  Display* display = program.display();
  const Window window = program.window();
  const std::string& probePath = program.probePath();
  // Each key waits for the probe's line that the program handled it.
  size_t handledSeen = 0;
  const auto tap = [&](char key, bool idle, KeyHandled& handled) {
    handledSeen = std::max(handledSeen, readProbeLog(probePath).handled.size());
    tapKey(display, keysymOf(key));
    return awaitHandled(probePath, handledSeen, key, idle, handled);
  };
  // Paused once the idle call after the pause key draws nothing.
  KeyHandled handled;
  if (!tap(expected::pauseKey, true, handled)) {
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
    if (!tap(expected::stepKey, false, handled)) {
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
  tapKey(display, keysymOf(expected::quitKey));
  return finish(program.process().waitForExit(Millis(10000)) == expected::exitStatusOfQ
                    ? 0
                    : fail("q did not end it"));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    return fail("usage: desktop_frame FRAMES PICTURE.png");
  }
  try {
    return run(std::atol(argv[1]), argv[2]);
  } catch (const std::exception& error) {
    return fail(error.what());
  }
}
