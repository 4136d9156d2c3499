// Other programs started by a test: their environment, their process groups
// and their end, their standard error; and waiting, in bounded time, for
// something to happen.
#pragma once

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using Millis = std::chrono::milliseconds;

// Changes to the environment of this process: a variable set to a value, or
// removed where the value is std::nullopt.
using Environment = std::map<std::string, std::optional<std::string>>;

// `base` with `changes` made to it, the later winning.
Environment merged(Environment base, const Environment& changes);

// Starts `command` with this process's environment changed by `changes` and
// the given file actions, in the process group `group`, or in a new group of
// its own where `group` is 0; throws if it cannot. The first call makes this
// process the reaper of whatever its children leave behind, so that nothing a
// test starts can slip out of its reach by outliving its parent; a new group
// is made known to the run's reaper (see runFolder).
pid_t startProcess(const std::vector<std::string>& command, const Environment& changes,
                   const posix_spawn_file_actions_t* actions, pid_t group = 0);

// Makes this process the reaper of whatever its children leave behind, as
// startProcess does on its first call; its own reaper is started first.
void adoptOrphans();
// Tells this process's reaper that a group it started has ended by itself
// (endProcessGroup and Program do it): its id is free for others to take.
void forgetProcessGroup(pid_t group);

// Ends every process in the group: SIGTERM first, so that servers remove
// their locks and sockets, then SIGKILL for whatever is left after `grace`.
// Returns once no process of the group is left, zombies reaped.
void endProcessGroup(pid_t group, Millis grace);
// Whether a process with this id exists, a zombie not yet reaped included;
// a negative id asks for the process group -id.
bool processExists(pid_t pid);
// Whether any process, a zombie not yet reaped included, is in the group.
bool groupAlive(pid_t group);
// The processes that this one started, and their children in turn, that are
// still running.
std::vector<pid_t> descendants();

// A program under test, started with `command` and the environment of this
// process changed by `environment`, in `directory` if one is given. It leads
// a process group of its own, unless it is started into `group`, the group
// of another Program. Its standard error goes to a file, read by
// errorOutput(). Its group is killed if it is still there when the object
// goes.
class Program {
 public:
  Program(const std::vector<std::string>& command, const Environment& environment,
          const std::string& directory = {}, pid_t group = 0);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t pid() const { return pid_; }
  pid_t group() const { return group_; }
  bool running();
  // The exit status, or -1 if the program has not ended within the timeout
  // or ended by a signal.
  int waitForExit(Millis timeout);
  // The signal that ended the program, or 0 if it exited or still runs.
  int terminationSignal() const { return ended_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0; }
  // Ends the program's group as endProcessGroup does, if anything of it is
  // left, and reaps the program.
  void end(Millis grace = Millis(5000));
  std::string errorOutput() const;
  const std::string& errorPath() const { return errorPath_; }
  // Resident memory in KiB now, and at its peak so far, from /proc; 0 once
  // the program has ended.
  long residentKiB() const;
  long peakResidentKiB() const;

 private:
  pid_t pid_ = -1;
  pid_t group_ = -1;
  int status_ = -1;
  bool ended_ = false;
  std::string errorPath_;
};

// The whole of a file; empty if it cannot be read.
std::string readFile(const std::string& path);
// This process's own folder in /tmp, made on first use, that holds every
// temporary file and folder it makes; removed as the process exits. With it
// starts the process's reaper: should the process die without ending what
// it started (killed, crashed), the reaper ends every process group it
// started, removes the display locks and sockets their servers left, and
// removes the folder. A folder left by a run whose reaper died too is
// removed by the next run that makes its own.
const std::string& runFolder();
// A fresh empty file in the run folder, named after `stem`; the caller
// removes it.
std::string temporaryPath(const std::string& stem);
// A fresh empty folder in the run folder, named after `stem`; the caller
// removes it.
std::string temporaryFolder(const std::string& stem);
// For a test that cannot go on (its connection to an X server broke): ends
// every process it started, each group as endProcessGroup does, removes
// every file and folder it made with temporaryPath and temporaryFolder that
// is still there, and gives the ids of the processes it ended.
std::vector<pid_t> endEverythingStarted();

// Not pause(): that is POSIX's wait for a signal, which would hang a test
// that called it without an argument.
void sleepFor(Millis duration);
// Polls until the condition holds; false if it did not within the timeout.
bool waitUntil(const std::function<bool()>& condition, Millis timeout = Millis(10000));

// Kills the process groups it guards if it is not destroyed within a limit:
// a bound for waits that have none of their own, such as an X request to a
// server that has stopped answering.
class Watchdog {
 public:
  explicit Watchdog(Millis limit);
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  void guard(pid_t group);
  // Whether the limit was reached and the groups killed.
  bool fired();

 private:
  void watch(Millis limit);

  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  bool fired_ = false;
  std::vector<pid_t> groups_;
  std::thread thread_;
};
