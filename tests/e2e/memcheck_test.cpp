// The real program under valgrind's memcheck for a few hundred frames drawn on
// every road (idle, space, repaint): no invalid access, no use of
// uninitialised memory, no leak but the software driver's own.
#include <gtest/gtest.h>

#include "harness/frame_log.h"
#include "harness/program_under_test.h"

namespace {

TEST(MemcheckTest, RunsCleanForAFewHundredFrames) {
  XServer server;
  Launch launch;
  launch.wrapper = {VALGRIND_EXECUTABLE, "--error-exitcode=99", "--leak-check=full",
                    "--errors-for-leak-kinds=definite", "--show-leak-kinds=definite",
                    // Mesa unloads its driver before the leak check; keep its names so that
                    // the suppression can match.
                    "--keep-debuginfo=yes", std::string("--suppressions=") + VALGRIND_SUPPRESSIONS,
                    // No debugger's pipes in /tmp, which a valgrind ended by a failed
                    // test's SIGKILL would leave behind.
                    "--vgdb=no"};
  // A few frames a second under memcheck.
  launch.timeout = Millis(180000);
  ProgramUnderTest started(server, launch);
  Program& program = started.process();
  Display* display = started.display();

  const auto waitForFrames = [&](size_t count) {
    return waitUntil([&] { return started.frames().size() >= count; }, Millis(180000));
  };
  ASSERT_TRUE(waitForFrames(100)) << "waited 3 minutes for 100 frames";
  tapKey(display, keysymOf(expected::pauseKey));
  for (int step = 0; step < 20; ++step) {
    tapKey(display, keysymOf(expected::stepKey));
  }
  // Smaller, and still over the window's middle, where the pointer is: the
  // focus follows it.
  XResizeWindow(display, started.window(), expected::windowWidth * 5 / 8,
                expected::windowHeight * 5 / 8);
  XSync(display, False);
  tapKey(display, keysymOf(expected::pauseKey));
  ASSERT_TRUE(waitForFrames(300)) << "waited 3 minutes for 300 frames";

  tapKey(display, keysymOf(expected::quitKey));
  EXPECT_EQ(program.waitForExit(Millis(120000)), expected::exitStatusOfQ)
      << "99 means memcheck found errors:\n"
      << program.errorOutput();
  EXPECT_NE(program.errorOutput().find("ERROR SUMMARY: 0 errors"), std::string::npos)
      << program.errorOutput();
  // Every frame, through the keys and the resize (see firstFrameOffPhase).
  EXPECT_EQ(firstFrameOffPhase(started.frames()), 0);
}

}  // namespace
