// The desktop program's picture after a given number of frames, for the web
// page's tests to compare the page with: the program is started under a
// private Xvfb, paused as soon as it shows a frame, stepped with the space
// bar until it has drawn that many, and its window written as a PPM file.
//
//   desktop_frame FRAMES PICTURE.ppm
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "harness/frame_log.h"
#include "harness/image.h"
#include "harness/picture.h"
#include "harness/program_under_test.h"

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
  const auto drawn = [&] { return static_cast<long>(readFrames(probePath).size()); };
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
  if (!waitUntil([&] { return drawn() > 0; }, windowTimeout)) {
    return finish(fail("the program drew no frame"));
  }
  tapKey(display, pauseKey);
  // Paused once two readings a frame's pause apart agree.
  long before = -1;
  while (before != drawn()) {
    before = drawn();
    sleepFor(Millis(200));
  }
  if (before > frames) {
    return finish(fail("the program had drawn " + std::to_string(before) +
                       " frames before it paused, more than " + std::to_string(frames)));
  }
  for (long count = before; count < frames; ++count) {
    tapKey(display, stepKey);
    if (!waitUntil([&] { return drawn() == count + 1; }, Millis(10000))) {
      return finish(fail("a space did not draw one frame"));
    }
  }
  saveAsPpm(stillPicture(display, window), picturePath);
  tapKey(display, quitKey);
  return finish(
      program.waitForExit(Millis(10000)) == expected::exitStatusOfQ ? 0 : fail("q did not end it"));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    return fail("usage: desktop_frame FRAMES PICTURE.ppm");
  }
  return run(std::atol(argv[1]), argv[2]);
}
