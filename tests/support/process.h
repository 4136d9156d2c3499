// Other programs started by a test: their environment, their end and their
// standard error; and waiting, in bounded time, for something to happen.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

using Millis = std::chrono::milliseconds;

// Changes to the environment of this process: a variable set to a value, or
// removed where the value is std::nullopt.
using Environment = std::map<std::string, std::optional<std::string>>;

// Starts `command` with this process's environment changed by `changes` and
// the given file actions; throws if it cannot.
pid_t startProcess(const std::vector<std::string>& command, const Environment& changes,
                   const posix_spawn_file_actions_t* actions);

// A program under test, started with `command` and the environment of this
// process changed by `environment`, in `directory` if one is given. Its
// standard error goes to a file, read by errorOutput(). It is killed if it is
// still running when the object goes.
class Program {
 public:
  Program(const std::vector<std::string>& command, const Environment& environment,
          const std::string& directory = {});
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  // The exit status, or -1 if the program has not ended within the timeout
  // or ended by a signal.
  int waitForExit(Millis timeout);
  std::string errorOutput() const;
  // Resident memory in KiB now, and at its peak so far, from /proc; 0 once
  // the program has ended.
  long residentKiB() const;
  long peakResidentKiB() const;

 private:
  pid_t pid_ = -1;
  int status_ = -1;
  bool ended_ = false;
  std::string errorPath_;
};

// The whole of a file; empty if it cannot be read.
std::string readFile(const std::string& path);
// A fresh empty file in /tmp, named after `stem`; the caller removes it.
std::string temporaryPath(const std::string& stem);

// Not pause(): that is POSIX's wait for a signal, which would hang a test
// that called it without an argument.
void sleepFor(Millis duration);
// Polls until the condition holds; false if it did not within the timeout.
bool waitUntil(const std::function<bool()>& condition, Millis timeout = Millis(10000));
