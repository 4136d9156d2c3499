// What a stack leaves behind once a test is over: nothing. After a
// walk-through that ends with "q", after one cut short the way the watchdog
// cuts an overrunning one, and after the test process itself is killed
// mid-run (as a test runner's timeout kills it, or a crash ends it), no
// process that the test started is running, and no file that it or its
// servers made is left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <spawn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <utility>

#include "harness/desktop.h"
#include "harness/picture.h"
#include "harness/program_under_test.h"

namespace {

// How the test ends.
enum class End {
  // With "q" to the program, and every process ended in turn.
  normally,
  // Killed mid-run, everything at once, as the watchdog does: no process
  // gets to clean up after itself.
  cutShort,
  // The test process itself killed by SIGKILL mid-run: its reaper is all
  // that is left to clean up.
  testKilled,
};

struct Case {
  std::string name;
  // The desktop's name in the table of desktops.
  const char* desktop;
  End end;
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
    cases.push_back({kind.name, kind.name, End::normally});
    cases.push_back({kind.name + std::string("CutShort"), kind.name, End::cutShort});
    cases.push_back({kind.name + std::string("TestKilled"), kind.name, End::testKilled});
  }
  return cases;
}

bool contains(const std::vector<pid_t>& pids, pid_t pid) {
  return std::find(pids.begin(), pids.end(), pid) != pids.end();
}

// What a run used: its files and folders, and each display with the server
// that held it.
struct Used {
  std::vector<std::string> files;
  std::vector<std::pair<int, pid_t>> displays;
};

void expectNothingLeft(const Used& used) {
  for (const std::string& file : used.files) {
    EXPECT_FALSE(std::filesystem::exists(file)) << file << " was left behind";
  }
  // Another test may take a display as soon as it is free: only a lock
  // still naming the server that ended is a leftover.
  for (const auto& [number, owner] : used.displays) {
    EXPECT_NE(displayOwner(number), owner) << "the lock of :" << number << " was left behind";
    const std::string socket = displaySocketPath(number);
    EXPECT_TRUE(!std::filesystem::exists(socket) || displayOwner(number) != 0)
        << socket << " was left behind";
  }
}

// Set in the environment of the stand-in for a test (see killATestMidRun):
// the descriptor it reports on.
constexpr const char* reportVariable = "QUORVANE_CLEANUP_REPORT";

// What a test does, in the stand-in for one, until it is killed: starts the
// server, the desktop and the program, and once the program shows a frame,
// writes what it used to `report` ("file PATH", "display N PID"), then
// "ready", and waits to be killed. Never returns.
[[noreturn]] void runUntilKilled(const char* desktopName, int report) {
  std::ostringstream used;
  try {
    XServer server;
    used << "file " << runFolder() << "\n";
    used << "display " << displayNumber(server.name()) << " " << server.pid() << "\n";
    const std::unique_ptr<Desktop> desktop = desktopKindNamed(desktopName).start(server);
    for (const auto& [number, owner] : desktop->displaysHeld()) {
      used << "display " << number << " " << owner << "\n";
    }
    used << "file " << desktop->folder() << "\n";
    // Once it shows a frame; it throws, saying what it waited for, if not.
    const ProgramUnderTest program(desktop->host());
    used << "file " << program.process().errorPath() << "\n";
    used << "file " << program.probePath() << "\n";
    used << "ready\n";
    const std::string text = used.str();
    static_cast<void>(write(report, text.data(), text.size()));
    // Killed long before: the bound is only for a test that never kills it.
    sleepFor(Millis(300000));
  } catch (const std::exception& error) {
    const std::string text = used.str() + "failed: " + error.what() + "\n";
    static_cast<void>(write(report, text.data(), text.size()));
  }
  _exit(1);
}

// A test killed mid-run, by SIGKILL to its process alone: whatever it started
// must end, and its files and display locks go, though the test cleans up
// nothing. The stand-in for a test is this binary run again on this very
// case, told by its environment to run the stack until it is killed: a fresh
// process, as a test runner starts each test, with none of this one's state
// (a fork would share GLib's, whose worker thread it would lack).
void killATestMidRun(const std::string& name) {
  // Orphans of the killed test come to this process, which sees them here
  // until they end and reaps them.
  adoptOrphans();
  int report[2];
  ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
  // Read without blocking, so that the wait for the report is bounded.
  fcntl(report[0], F_SETFL, O_NONBLOCK);
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, report[1], 3);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t test = -1;
  try {
    test = startProcess({"/proc/self/exe", std::string("--gtest_filter=") +
                                               info->test_suite_name() + "." + info->name()},
                        {{reportVariable, "3"}}, &actions);
  } catch (const std::exception& error) {
    ADD_FAILURE() << error.what();
  }
  posix_spawn_file_actions_destroy(&actions);
  close(report[1]);
  if (test < 0) {
    close(report[0]);
    return;
  }
  // The pipe stays open in the stand-in until it is killed or gives up.
  std::string text;
  const bool reported = waitUntil(
      [&] {
        char chunk[4096];
        const ssize_t length = read(report[0], chunk, sizeof chunk);
        if (length > 0) {
          text.append(chunk, size_t(length));
        }
        return length == 0 || text.find("ready\n") != std::string::npos ||
               text.find("failed") != std::string::npos;
      },
      Millis(180000));
  close(report[0]);
  const std::vector<pid_t> running = descendants();
  std::printf("%s: %zu processes running\n", name.c_str(), running.size());
  kill(test, SIGKILL);
  waitpid(test, nullptr, 0);
  // It led a group of its own, alone in it.
  forgetProcessGroup(test);
  ASSERT_TRUE(reported) << "waited three minutes for the test to show a frame: " << text;
  ASSERT_NE(text.find("ready\n"), std::string::npos) << text;

  Used used;
  std::istringstream lines(text);
  for (std::string word; lines >> word;) {
    if (word == "file") {
      used.files.emplace_back();
      lines >> used.files.back();
    } else if (word == "display") {
      int number = -1;
      pid_t owner = 0;
      lines >> number >> owner;
      used.displays.emplace_back(number, owner);
    }
  }
  // The reaper ends the groups with SIGTERM, then SIGKILL after 5 s; a
  // display mutex held by another run's start may delay it by up to a
  // minute more.
  const bool ended = waitUntil(
      [] {
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        return descendants().empty();
      },
      Millis(90000));
  EXPECT_TRUE(ended) << "waited 90 s for the killed test's processes and its reaper to end; "
                     << descendants().size() << " left";
  expectNothingLeft(used);
}

class CleanupTest : public testing::TestWithParam<Case> {};

TEST_P(CleanupTest, LeavesNoProcessAndNoFile) {
  ASSERT_EQ(descendants(), std::vector<pid_t>{}) << "processes from before the test";
  if (GetParam().end == End::testKilled) {
    if (const char* report = std::getenv(reportVariable)) {
      runUntilKilled(GetParam().desktop, std::atoi(report));
    }
    killATestMidRun(GetParam().name);
    return;
  }
  Used used;
  std::vector<std::string>& files = used.files;
  std::vector<std::pair<int, pid_t>>& displays = used.displays;
  {
    XServer server;
    displays.emplace_back(displayNumber(server.name()), server.pid());
    const std::unique_ptr<Desktop> started = desktopKindNamed(GetParam().desktop).start(server);
    Desktop& desktop = *started;
    files.push_back(desktop.folder());
    for (const auto& held : desktop.displaysHeld()) {
      displays.push_back(held);
    }

    ProgramUnderTest underTest(desktop.host());
    Program& program = underTest.process();
    files.push_back(program.errorPath());
    files.push_back(underTest.probePath());

    const std::vector<pid_t> running = descendants();
    EXPECT_TRUE(contains(running, server.pid()));
    EXPECT_TRUE(contains(running, program.pid()));
    if (desktop.group() != 0) {
      EXPECT_TRUE(contains(running, desktop.group()));
    }
    std::printf("%s: %zu processes running\n", GetParam().name.c_str(), running.size());

    if (GetParam().end == End::cutShort) {
      if (desktop.group() != 0) {
        kill(-desktop.group(), SIGKILL);
      }
      kill(-program.group(), SIGKILL);
    } else {
      ASSERT_TRUE(desktop.focus(underTest.window()))
          << "the window never took a key typed at the seat";
      tapKey(desktop.inputDisplay(), keysymOf(expected::quitKey));
      EXPECT_EQ(program.waitForExit(Millis(10000)), expected::exitStatusOfQ);
    }
  }

  EXPECT_EQ(descendants(), std::vector<pid_t>{}) << "processes left running";
  expectNothingLeft(used);
}

std::string nameOf(const testing::TestParamInfo<Case>& c) { return c.param.name; }

INSTANTIATE_TEST_SUITE_P(Stacks, CleanupTest, testing::ValuesIn(casesOf(false)), nameOf);
INSTANTIATE_TEST_SUITE_P(Desktops, CleanupTest, testing::ValuesIn(casesOf(true)), nameOf);

}  // namespace
