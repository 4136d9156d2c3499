// What a stack leaves behind once a test is over: nothing. After a
// walk-through that ends with "q", and after one cut short the way the
// watchdog cuts an overrunning one, no process that the test started is
// running, and no file that it or its servers made is left.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "harness/desktop.h"
#include "harness/picture.h"
#include "harness/program_under_test.h"

namespace {

struct Case {
  std::string name;
  // The desktop's name in the table of desktops.
  const char* desktop;
  // Killed mid-run, everything at once, as the watchdog does: no process
  // gets to clean up after itself.
  bool cutShort;
};

// NOLINTNEXTLINE(readability-identifier-naming): the name GoogleTest looks for
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// The table's cleanup cases, in or out of the large desktops' suite, each
// ended normally and cut short.
std::vector<Case> casesOf(bool largeDesktops) {
  std::vector<Case> cases;
  for (const DesktopKind& kind : desktopKindsWhere([&](const DesktopKind& kind) {
         return (kind.cases & DesktopCase::cleanup) != 0 &&
                (kind.suite == DesktopSuite::desktops) == largeDesktops;
       })) {
    cases.push_back({kind.name, kind.name, false});
    cases.push_back({kind.name + std::string("CutShort"), kind.name, true});
  }
  return cases;
}

bool contains(const std::vector<pid_t>& pids, pid_t pid) {
  return std::find(pids.begin(), pids.end(), pid) != pids.end();
}

class CleanupTest : public testing::TestWithParam<Case> {};

TEST_P(CleanupTest, LeavesNoProcessAndNoFile) {
  ASSERT_EQ(descendants(), std::vector<pid_t>{}) << "processes from before the test";
  std::vector<std::string> files;
  // Each display used, with the server that held it.
  std::vector<std::pair<int, pid_t>> displays;
  {
    XServer server;
    displays.emplace_back(displayNumber(server.name()), server.pid());
    const std::unique_ptr<Desktop> started = desktopKindNamed(GetParam().desktop).start(server);
    Desktop& desktop = *started;
    files.push_back(desktop.folder());
    for (int number : desktop.compositorDisplays()) {
      displays.emplace_back(number, desktop.compositor());
    }

    Program program(programCommand(), merged(environmentFor(server), desktop.clientEnvironment()));
    files.push_back(program.errorPath());
    const Window window = findWindow(desktop.clientDisplay(), expected::title, windowTimeout);
    ASSERT_NE(window, 0u) << program.errorOutput();
    ASSERT_TRUE(frameShown(desktop.clientDisplay(), window)) << "no frame shown";

    const std::vector<pid_t> running = descendants();
    EXPECT_TRUE(contains(running, server.pid()));
    EXPECT_TRUE(contains(running, program.pid()));
    if (desktop.group() != 0) {
      EXPECT_TRUE(contains(running, desktop.group()));
    }
    std::printf("%s: %zu processes running\n", GetParam().name.c_str(), running.size());

    if (GetParam().cutShort) {
      if (desktop.group() != 0) {
        kill(-desktop.group(), SIGKILL);
      }
      kill(-program.group(), SIGKILL);
    } else {
      ASSERT_TRUE(desktop.focus(window)) << "the window never took a key typed at the seat";
      tapKey(desktop.inputDisplay(), quitKey);
      EXPECT_EQ(program.waitForExit(Millis(10000)), expected::exitStatusOfQ);
    }
  }

  EXPECT_EQ(descendants(), std::vector<pid_t>{}) << "processes left running";
  for (const std::string& file : files) {
    EXPECT_FALSE(std::filesystem::exists(file)) << file << " was left behind";
  }
  // Another test may take a display as soon as it is free: only a lock
  // still naming the server that ended is a leftover.
  for (const auto& [number, owner] : displays) {
    EXPECT_NE(displayOwner(number), owner) << "the lock of :" << number << " was left behind";
    const std::string socket = displaySocketPath(number);
    EXPECT_TRUE(!std::filesystem::exists(socket) || displayOwner(number) != 0)
        << socket << " was left behind";
  }
}

std::string nameOf(const testing::TestParamInfo<Case>& c) { return c.param.name; }

INSTANTIATE_TEST_SUITE_P(Stacks, CleanupTest, testing::ValuesIn(casesOf(false)), nameOf);
INSTANTIATE_TEST_SUITE_P(Desktops, CleanupTest, testing::ValuesIn(casesOf(true)), nameOf);

}  // namespace
