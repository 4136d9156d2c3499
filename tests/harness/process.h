// Other programs started by a test: their environment, their process groups
// and their end, their standard error; and a tool run to its end.
#pragma once

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "harness/process_table.h"
#include "harness/reaper.h"
#include "harness/run_folder.h"
#include "harness/waiting.h"

// Changes to the environment of this process: a variable set to a value, or
// removed where the value is std::nullopt.
using Environment = std::map<std::string, std::optional<std::string>>;

// `base` with `changes` made to it, the later winning.
Environment merged(Environment base, const Environment& changes);

// Starts `command` with this process's environment changed by `changes` and
// the given file actions, in the process group `group`, or in a new group of
// its own where `group` is 0; throws if it cannot. The first call makes this
// process the reaper of whatever its children leave behind (adoptOrphans); a
// new group is made known to the run's reaper.
pid_t startProcess(const std::vector<std::string>& command, const Environment& changes,
                   const posix_spawn_file_actions_t* actions, pid_t group = 0);

// Ends every process in the group: SIGTERM first, so that servers remove
// their locks and sockets, then SIGKILL for whatever is left after `grace`.
// Returns once no process of the group is left, zombies reaped.
void endProcessGroup(pid_t group, Millis grace);
// Whether a process with this id exists, a zombie not yet reaped included;
// a negative id asks for the process group -id.
bool processExists(pid_t pid);
// Whether any process, a zombie not yet reaped included, is in the group.
bool groupAlive(pid_t group);

// What a Program does with its standard output: drops it, or writes it to
// the file that takes its standard error, each line where it came.
enum class Output { dropped, withErrors };

// A program under test, started with `command` and the environment of this
// process changed by `environment`, in `directory` if one is given. It leads
// a process group of its own, unless it is started into `group`, the group
// of another Program. Its standard error goes to a file, read by
// errorOutput(). Its group is killed if it is still there when the object
// goes.
class Program {
 public:
  Program(const std::vector<std::string>& command, const Environment& environment,
          const std::string& directory = {}, pid_t group = 0, Output output = Output::dropped);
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

// A tool run to its end: its exit status, 128 and the signal's number if a
// signal ended it, as a shell gives it; and its standard output and error,
// as one text.
struct Finished {
  int status = -1;
  std::string output;
};
// How long a tool may take on a busy two-core machine with cold caches: far
// more than any needs, so that a run that reaches it has hung.
inline constexpr Millis toolTimeout(60000);
// Runs `command` to its end as a Program, in a process group of its own
// that is ended with it; throws, saying what it waited for, if it has not
// ended within `limit` (its group is ended first), or cannot start.
Finished runToEnd(const std::vector<std::string>& command, const Environment& environment = {},
                  Millis limit = toolTimeout, const std::string& directory = {});
// As runToEnd, for a tool that must succeed: throws with its output unless
// it exits with status 0; gives its output.
std::string runToSuccess(const std::vector<std::string>& command,
                         const Environment& environment = {}, Millis limit = toolTimeout,
                         const std::string& directory = {});
