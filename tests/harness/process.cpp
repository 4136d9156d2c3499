// Other programs started by a test.
#include "harness/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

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

// Reaps whatever of the group has ended and is this process's to reap.
void reapGroup(pid_t group) {
  while (waitpid(-group, nullptr, WNOHANG) > 0) {
  }
}

// The parent of each process now running, from /proc.
std::map<pid_t, pid_t> parents() {
  std::map<pid_t, pid_t> parentOf;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) {
    return parentOf;
  }
  while (const dirent* entry = readdir(proc)) {
    const pid_t pid = std::atoi(entry->d_name);
    if (pid <= 0) {
      continue;
    }
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) {
      continue;
    }
    std::istringstream fields(stat.substr(nameEnd + 1));
    char state = 0;
    pid_t parent = 0;
    if (fields >> state >> parent && state != 'Z') {
      parentOf[pid] = parent;
    }
  }
  closedir(proc);
  return parentOf;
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
  // Orphans of what this process starts (a compositor's X server, a bus's
  // activated services) come back to it rather than to init, so the groups
  // that hold them can be reaped to the last.
  static const bool reaper = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
  static_cast<void>(reaper);
  std::vector<std::string> words = command;
  std::vector<std::string> environment = environmentWith(changes);
  std::vector<char*> argv = argvOf(words);
  std::vector<char*> envp = argvOf(environment);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attributes, group);
  // The test ignores SIGPIPE (see x_server.cpp); what it starts does not.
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
}

std::vector<pid_t> descendants() {
  const std::map<pid_t, pid_t> parentOf = parents();
  std::set<pid_t> found = {getpid()};
  // Parents may be listed after their children: go round until nothing new.
  for (size_t before = 0; before != found.size();) {
    before = found.size();
    for (const auto& [pid, parent] : parentOf) {
      if (found.count(parent) != 0) {
        found.insert(pid);
      }
    }
  }
  found.erase(getpid());
  return {found.begin(), found.end()};
}

Program::Program(const std::vector<std::string>& command, const Environment& environment,
                 const std::string& directory, pid_t group)
    : errorPath_(temporaryPath("quorvane-stderr")) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errorPath_.c_str(), O_WRONLY | O_TRUNC, 0);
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

std::string readFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

namespace {

// What temporaryPath and temporaryFolder made, for endEverythingStarted;
// their names are unique, so one already removed is no one else's.
std::mutex madeMutex;
std::vector<std::string> made;

void remember(const std::string& path) {
  const std::lock_guard<std::mutex> lock(madeMutex);
  made.push_back(path);
}

}  // namespace

std::string temporaryPath(const std::string& stem) {
  std::string pattern = "/tmp/" + stem + "-XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) {
    throw std::runtime_error("cannot make a temporary file for " + stem);
  }
  close(fd);
  remember(pattern);
  return pattern;
}

std::string temporaryFolder(const std::string& stem) {
  std::string pattern = "/tmp/" + stem + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary folder for " + stem);
  }
  remember(pattern);
  return pattern;
}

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
  std::vector<std::string> paths;
  {
    const std::lock_guard<std::mutex> lock(madeMutex);
    paths.swap(made);
  }
  for (const std::string& path : paths) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  return started;
}

void sleepFor(Millis duration) { std::this_thread::sleep_for(duration); }

bool waitUntil(const std::function<bool()>& condition, Millis timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    sleepFor(Millis(20));
  }
  return true;
}

Watchdog::Watchdog(Millis limit) : thread_([this, limit] { watch(limit); }) {}

Watchdog::~Watchdog() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void Watchdog::guard(pid_t group) {
  std::lock_guard<std::mutex> lock(mutex_);
  groups_.push_back(group);
}

bool Watchdog::fired() {
  std::lock_guard<std::mutex> lock(mutex_);
  return fired_;
}

void Watchdog::watch(Millis limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!wake_.wait_for(lock, limit, [this] { return done_; })) {
    fired_ = true;
    for (pid_t group : groups_) {
      kill(-group, SIGKILL);
    }
  }
}
