// The real program under valgrind's memcheck for a few hundred frames drawn on
// every road (idle, space, repaint): no invalid access, no use of
// uninitialised memory, no leak but the software driver's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include "harness/frame_log.h"
#include "harness/program_under_test.h"

namespace {

class MemcheckTest : public testing::Test {
 protected:
  void TearDown() override { unlink(probePath_.c_str()); }

  const std::string probePath_ = temporaryPath("quorvane-memcheck");
};

TEST_F(MemcheckTest, RunsCleanForAFewHundredFrames) {
  XServer server;
  Environment environment = environmentFor(server, {frameProbeLibrary()});
  environment["QUORVANE_PROBE_FILE"] = probePath_;
  const std::vector<std::string> memcheck = {
      VALGRIND_EXECUTABLE, "--error-exitcode=99", "--leak-check=full",
      "--errors-for-leak-kinds=definite", "--show-leak-kinds=definite",
      // Mesa unloads its driver before the leak check; keep its names so that
      // the suppression can match.
      "--keep-debuginfo=yes", std::string("--suppressions=") + VALGRIND_SUPPRESSIONS};
  Program program(programCommand({}, memcheck), environment);
  const Window window = findWindow(server.display(), expected::title, windowTimeout);
  ASSERT_NE(window, 0u) << program.errorOutput();
  pointInto(server.display(), window);

  const auto waitForFrames = [&](size_t count) {
    return waitUntil([&] { return readFrames(probePath_).size() >= count; }, Millis(180000));
  };
  ASSERT_TRUE(waitForFrames(100));
  tapKey(server.display(), pauseKey);
  for (int step = 0; step < 20; ++step) {
    tapKey(server.display(), stepKey);
  }
  XResizeWindow(server.display(), window, 400, 300);
  XSync(server.display(), False);
  tapKey(server.display(), pauseKey);
  ASSERT_TRUE(waitForFrames(300));

  tapKey(server.display(), quitKey);
  EXPECT_EQ(program.waitForExit(Millis(120000)), expected::exitStatusOfQ)
      << "99 means memcheck found errors:\n"
      << program.errorOutput();
  EXPECT_NE(program.errorOutput().find("ERROR SUMMARY: 0 errors"), std::string::npos)
      << program.errorOutput();
  EXPECT_EQ(firstFrameOffPhase(readFrames(probePath_)), -1);
}

}  // namespace
