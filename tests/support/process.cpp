// Other programs started by a test.
#include "support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

// Starts child programs in a changed environment and follows them to their end. startProcess
// builds the argument and environment arrays and spawns; Program adds redirected streams, a
// temporary file for standard error and the collected exit status. waitForExit polls running()
// through waitUntil, and the memory figures are read from /proc.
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
    // An inherited variable named in changes is left out whether it is to be replaced or removed,
    // so no key is passed twice.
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

// The name includes its colon, as in "VmRSS:". The result is 0 when the file cannot be opened or
// lacks the field, as for an ended child not yet reaped.
long statusKiB(pid_t pid, const std::string& name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string field;
  while (status >> field) {
    if (field == name) {
      long kib = 0;
      status >> kib;
      return kib;
    }
  }
  return 0;
}

}  // namespace

pid_t startProcess(const std::vector<std::string>& command, const Environment& changes,
                   const posix_spawn_file_actions_t* actions) {
  // The pointer arrays point into these writable copies, which must outlive the spawn call.
  std::vector<std::string> words = command;
  std::vector<std::string> environment = environmentWith(changes);
  std::vector<char*> argv = argvOf(words);
  std::vector<char*> envp = argvOf(environment);
  pid_t pid = -1;
  // posix_spawnp returns the error number instead of setting errno. The command needs at least one
  // word.
  const int error = posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), envp.data());
  if (error != 0) {
    throw std::runtime_error("cannot start " + command[0] + ": " + std::strerror(error));
  }
  return pid;
}

Program::Program(const std::vector<std::string>& command, const Environment& environment,
                 const std::string& directory)
    : errorPath_(temporaryPath("quorvane-stderr")) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errorPath_.c_str(), O_WRONLY | O_TRUNC, 0);
  if (!directory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  }
  // The destructor does not run when a constructor throws, so the temporary file has to be removed
  // here.
  try {
    pid_ = startProcess(command, environment, &actions);
  } catch (...) {
    posix_spawn_file_actions_destroy(&actions);
    unlink(errorPath_.c_str());
    throw;
  }
  posix_spawn_file_actions_destroy(&actions);
}

Program::~Program() {
  // A reaped pid may already belong to another process, so it must not be signalled.
  if (!ended_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  unlink(errorPath_.c_str());
}

bool Program::running() {
  // An exit status can be collected only once; ended_ prevents a second waitpid.
  if (!ended_ && waitpid(pid_, &status_, WNOHANG) == pid_) {
    ended_ = true;
  }
  return !ended_;
}

int Program::waitForExit(Millis timeout) {
  waitUntil([this] { return !running(); }, timeout);
  // Real exit statuses are 0 to 255, so -1 cannot be mistaken for one.
  if (!ended_ || !WIFEXITED(status_)) {
    return -1;
  }
  return WEXITSTATUS(status_);
}

std::string Program::errorOutput() const { return readFile(errorPath_); }

long Program::residentKiB() const { return statusKiB(pid_, "VmRSS:"); }

long Program::peakResidentKiB() const { return statusKiB(pid_, "VmHWM:"); }

std::string readFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string temporaryPath(const std::string& stem) {
  std::string pattern = "/tmp/" + stem + "-XXXXXX";
  // mkstemp replaces the X's in place, so pattern then holds the real name.
  const int fd = mkstemp(pattern.data());
  if (fd < 0) {
    throw std::runtime_error("cannot make a temporary file for " + stem);
  }
  close(fd);
  return pattern;
}

void sleepFor(Millis duration) { std::this_thread::sleep_for(duration); }

bool waitUntil(const std::function<bool()>& condition, Millis timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The condition is tested before the clock, so it runs at least once even with a timeout of
  // zero.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    sleepFor(Millis(20));
  }
  return true;
}
