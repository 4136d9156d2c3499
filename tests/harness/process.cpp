// Other programs started by a test: starting them, ending their groups and
// reaping them.
#include "harness/process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "harness/process_table.h"

namespace {

std::vector<char*> argvOf(std::vector<std::string>& words) {
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  return argv;
}

std::vector<std::string> environmentWith(const Environment& changes) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (changes.count(text.substr(0, text.find('='))) == 0) {
      entries.push_back(text);
    }
  }
  for (const auto& [key, value] : changes) {
    if (value) {
      entries.push_back(key + "=" + *value);
    }
  }
  return entries;
}

// Reaps whatever of the group has ended and is this process's to reap.
void reapGroup(pid_t group) {
  while (waitpid(-group, nullptr, WNOHANG) > 0) {
  }
}

std::string words(const std::vector<std::string>& command) {
  std::string joined;
  for (const std::string& word : command) {
    joined += (joined.empty() ? "" : " ") + word;
  }
  return joined;
}

}  // namespace

Environment merged(Environment base, const Environment& changes) {
  for (const auto& [key, value] : changes) {
    base[key] = value;
  }
  return base;
}

pid_t startProcess(const std::vector<std::string>& command, const Environment& changes,
                   const posix_spawn_file_actions_t* actions, pid_t group) {
  adoptOrphans();
  std::vector<std::string> words = command;
  std::vector<std::string> environment = environmentWith(changes);
  std::vector<char*> argv = argvOf(words);
  std::vector<char*> envp = argvOf(environment);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attributes, group);
  // The test ignores SIGPIPE (see x_display.cpp); what it starts does not.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  pid_t pid = -1;
  const int error = posix_spawnp(&pid, argv[0], actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    throw std::runtime_error("cannot start " + command[0] + ": " + std::strerror(error));
  }
  if (group == 0) {
    rememberProcessGroup(pid);
  }
  return pid;
}

// EPERM: it exists, but belongs to another user.
bool processExists(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

bool groupAlive(pid_t group) { return processExists(-group); }

void endProcessGroup(pid_t group, Millis grace) {
  if (group <= 0) {
    return;
  }
  kill(-group, SIGTERM);
  // A stopped process takes SIGTERM only once it goes on.
  kill(-group, SIGCONT);
  const auto ended = [group] {
    reapGroup(group);
    return !groupAlive(group);
  };
  if (!waitUntil(ended, grace)) {
    kill(-group, SIGKILL);
    // Dead processes only linger as zombies until reaped; SIGKILL cannot be
    // refused, so this wait is bounded by the kernel, not by a guess.
    while (!ended()) {
      sleepFor(Millis(5));
    }
  }
  forgetProcessGroup(group);
}

Program::Program(const std::vector<std::string>& command, const Environment& environment,
                 const std::string& directory, pid_t group, Output output)
    : errorPath_(temporaryPath("quorvane-stderr")) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errorPath_.c_str(), O_WRONLY | O_TRUNC, 0);
  if (output == Output::withErrors) {
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  if (!directory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  }
  try {
    pid_ = startProcess(command, environment, &actions, group);
    group_ = group != 0 ? group : pid_;
  } catch (...) {
    posix_spawn_file_actions_destroy(&actions);
    unlink(errorPath_.c_str());
    throw;
  }
  posix_spawn_file_actions_destroy(&actions);
}

Program::~Program() {
  // Only ids still in use are signalled: a process reaped, or a group left
  // empty, frees its id for any other process to take.
  if (group_ == pid_) {
    if (running() || groupAlive(group_)) {
      // Whatever the program started goes with it.
      kill(-group_, SIGKILL);
      endProcessGroup(group_, Millis(0));
    }
    // Ended by itself, or above: its id is free.
    forgetProcessGroup(group_);
  } else if (running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  unlink(errorPath_.c_str());
}

bool Program::running() {
  if (!ended_) {
    const pid_t reaped = waitpid(pid_, &status_, WNOHANG);
    // ECHILD: reaped already, with the rest of its group.
    if (reaped == pid_ || (reaped < 0 && errno == ECHILD)) {
      ended_ = true;
    }
  }
  return !ended_;
}

void Program::end(Millis grace) {
  if (running() || groupAlive(group_)) {
    endProcessGroup(group_, grace);
  }
  running();
}

int Program::waitForExit(Millis timeout) {
  waitUntil([this] { return !running(); }, timeout);
  if (!ended_ || !WIFEXITED(status_)) {
    return -1;
  }
  return WEXITSTATUS(status_);
}

std::string Program::errorOutput() const { return readFile(errorPath_); }

long Program::residentKiB() const { return statusKiB(pid_, "VmRSS:"); }

long Program::peakResidentKiB() const { return statusKiB(pid_, "VmHWM:"); }

Finished runToEnd(const std::vector<std::string>& command, const Environment& environment,
                  Millis limit, const std::string& directory) {
  Program tool(command, environment, directory, 0, Output::withErrors);
  const int status = tool.waitForExit(limit);
  if (tool.running()) {
    tool.end();
    throw std::runtime_error("waited " + std::to_string(limit.count() / 1000) + " s for " +
                             words(command) + " to end, in vain: " + tool.errorOutput());
  }
  // Whatever it left running in its group goes with it.
  tool.end();
  const int signal = tool.terminationSignal();
  return {signal != 0 ? 128 + signal : status, tool.errorOutput()};
}

std::string runToSuccess(const std::vector<std::string>& command, const Environment& environment,
                         Millis limit, const std::string& directory) {
  Finished run = runToEnd(command, environment, limit, directory);
  if (run.status != 0) {
    throw std::runtime_error(words(command) + " failed with status " + std::to_string(run.status) +
                             ": " + run.output);
  }
  return std::move(run.output);
}
