// The run's reaper.
#include "harness/reaper.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "harness/process.h"
#include "harness/process_table.h"
#include "harness/run_folder.h"

namespace {

// In the reaper's environment only: the run folder it clears.
constexpr const char* reaperVariable = "QUORVANE_REAPER_OF";

// This process's end of the connection to its reaper.
int reaperChannel = -1;

std::vector<CleanUp>& cleanUps() {
  static std::vector<CleanUp> registered;
  return registered;
}

void runCleanUps(const std::set<pid_t>& ended) {
  for (const CleanUp cleanUp : cleanUps()) {
    cleanUp(ended);
  }
}

// Tells the reaper that a process group was started ('+') or has ended
// ('-'), so that it never signals an id that a group freed.
void tellReaper(char what, pid_t group) {
  if (reaperChannel < 0 || group <= 0) {
    return;
  }
  char line[32];
  const int length = std::snprintf(line, sizeof line, "%c %d\n", what, int(group));
  // One small write to a stream socket, whole; MSG_NOSIGNAL, as a reaper
  // that was killed must not take the test with it.
  static_cast<void>(send(reaperChannel, line, size_t(length), MSG_NOSIGNAL));
}

// The groups the test process named, read until it has gone: each with its
// leader's start, so that a leader of that id that started at another time
// shows that the id was freed and taken again.
std::map<pid_t, unsigned long long> groupsNamed() {
  std::map<pid_t, unsigned long long> groups;
  FILE* channel = fdopen(0, "r");
  char what = 0;
  int id = 0;
  while (channel != nullptr && std::fscanf(channel, " %c %d", &what, &id) == 2) {
    ProcessStatus leader;
    if (what == '+') {
      groups[id] = statusOf(id, leader) ? leader.start : 0;
    } else {
      groups.erase(id);
    }
  }
  // The end of the stream: the test process has gone.
  if (channel != nullptr) {
    std::fclose(channel);
  }
  for (auto group = groups.begin(); group != groups.end();) {
    ProcessStatus leader;
    const bool taken =
        group->second != 0 && statusOf(group->first, leader) && leader.start != group->second;
    group = taken ? groups.erase(group) : std::next(group);
  }
  return groups;
}

// What the reaper does once the test process has gone, whichever way: ends
// the groups it started, SIGTERM first so that servers remove their locks
// and sockets, SIGKILL after 5 s; runs the clean-ups for what their
// processes left; removes the run folder.
[[noreturn]] void reap(const std::string& folder) {
  const std::map<pid_t, unsigned long long> groups = groupsNamed();
  const auto left = [&groups] {
    std::set<pid_t> pids;
    for (const auto& [pid, status] : runningProcesses()) {
      if (groups.count(status.group) != 0) {
        pids.insert(pid);
      }
    }
    return pids;
  };
  const std::set<pid_t> members = left();
  if (!members.empty()) {
    for (const auto& [group, start] : groups) {
      kill(-group, SIGTERM);
      kill(-group, SIGCONT);
    }
    if (!waitUntil([&] { return left().empty(); }, Millis(5000))) {
      for (const auto& [group, start] : groups) {
        kill(-group, SIGKILL);
      }
      waitUntil([&] { return left().empty(); }, Millis(5000));
    }
    runCleanUps(members);
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  _exit(0);
}

// A copy of a test process started as its reaper (see startReaper) is the
// reaper from here on, before the test's own main. It leaves the test's tree
// of processes at once: a test runner that kills a test's descendants with
// it must not kill its reaper too.
const bool startedAsReaper = [] {
  const char* folder = std::getenv(reaperVariable);
  if (folder == nullptr) {
    return false;
  }
  const pid_t reaper = fork();
  if (reaper != 0) {
    _exit(reaper > 0 ? 0 : 1);
  }
  reap(folder);
}();

// A child forked from the test and not exec'd is a run of its own: it makes
// its own reaper, should it make any, and holds the test's not.
void forgetReaperInChild() {
  if (reaperChannel >= 0) {
    close(reaperChannel);
  }
  reaperChannel = -1;
}

}  // namespace

// The reaper is this very program again, told by its environment to reap,
// with the other end of a connection on its standard input and the run
// folder's lock as descriptor 3. Started before this process becomes the
// reaper of its orphans, so that the reaper, once it has left the tree, is
// not adopted back.
void startReaper(const std::string& folder, int folderLock) {
  static const bool registered = pthread_atfork(nullptr, nullptr, forgetReaperInChild) == 0;
  static_cast<void>(registered);
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    throw std::runtime_error("cannot connect to a reaper");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, folderLock, 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A session of its own: out of the terminal's reach, and out of the
  // test's process group.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  std::string program = "/proc/self/exe";
  std::string environment = std::string(reaperVariable) + "=" + folder;
  char* argv[] = {program.data(), nullptr};
  char* envp[] = {environment.data(), nullptr};
  pid_t first = -1;
  const int error = posix_spawn(&first, argv[0], &actions, &attributes, argv, envp);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(ends[1]);
  if (error != 0) {
    close(ends[0]);
    throw std::runtime_error(std::string("cannot start the reaper: ") + std::strerror(error));
  }
  // It forks the reaper and exits at once.
  waitpid(first, nullptr, 0);
  reaperChannel = ends[0];
}

void adoptOrphans() {
  // The reaper first, so that it is not adopted itself.
  runFolder();
  static const bool reaper = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
  static_cast<void>(reaper);
}

void rememberProcessGroup(pid_t group) { tellReaper('+', group); }

void forgetProcessGroup(pid_t group) { tellReaper('-', group); }

void atRunEnd(CleanUp cleanUp) { cleanUps().push_back(cleanUp); }

std::vector<pid_t> endEverythingStarted() {
  std::vector<pid_t> started = descendants();
  // Each leads a group or shares one (see startProcess), and ends with its
  // group, servers removing their locks and sockets.
  std::set<pid_t> groups;
  for (pid_t pid : started) {
    const pid_t group = getpgid(pid);
    if (group > 0 && group != getpgrp()) {
      groups.insert(group);
    }
  }
  for (pid_t group : groups) {
    endProcessGroup(group, Millis(5000));
  }
  runCleanUps({started.begin(), started.end()});
  removeEverythingMade();
  return started;
}
