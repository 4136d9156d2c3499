// Other programs started by a test.
#include "harness/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "harness/x_display.h"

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

// What /proc says of a process.
struct ProcessStatus {
  char state = 0;
  pid_t parent = 0;
  pid_t group = 0;
  unsigned long long start = 0;  // in clock ticks after the boot
};

bool statusOf(pid_t pid, ProcessStatus& status) {
  // "pid (name) state ppid pgrp ... starttime ...": the name may hold spaces
  // and parentheses; the start time is the 22nd field.
  const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t nameEnd = stat.rfind(')');
  if (nameEnd == std::string::npos) {
    return false;
  }
  std::istringstream fields(stat.substr(nameEnd + 1));
  fields >> status.state >> status.parent >> status.group;
  std::string skipped;
  for (int field = 6; field < 22; ++field) {
    fields >> skipped;
  }
  fields >> status.start;
  return bool(fields);
}

// The status of each process now running, zombies left out, from /proc.
std::map<pid_t, ProcessStatus> runningProcesses() {
  std::map<pid_t, ProcessStatus> running;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) {
    return running;
  }
  while (const dirent* entry = readdir(proc)) {
    const pid_t pid = std::atoi(entry->d_name);
    ProcessStatus status;
    if (pid > 0 && statusOf(pid, status) && status.state != 'Z') {
      running[pid] = status;
    }
  }
  closedir(proc);
  return running;
}

// --- The run's folder and its reaper.
//
// Why a reaper rather than PR_SET_PDEATHSIG in each child: that signal
// reaches only the child itself, not what it starts in turn (a compositor's
// X server, a bus's services); it fires when the thread that started the
// child ends, not the process; and posix_spawn cannot set it. The reaper
// goes by process groups, which hold all of a stack's processes.

// In the reaper's environment only: the run folder it clears.
constexpr const char* reaperVariable = "QUORVANE_REAPER_OF";
// Inside the run folder once this process holds the folder's lock: a
// folder with it whose lock is free belongs to a run that has ended.
constexpr const char* heldMark = "/.held";

std::string runFolderPath;
// The run folder, open and locked (flock) by this process and its reaper.
int runFolderLock = -1;
// This process's end of the connection to its reaper.
int reaperChannel = -1;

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

// What the reaper does once this process has gone, whichever way: ends the
// groups it started, SIGTERM first so that servers remove their locks and
// sockets, SIGKILL after 5 s; removes the display locks and sockets that
// their servers left; removes the run folder.
[[noreturn]] void reap(const std::string& folder) {
  // Each group still running, with its leader's start: a leader of that id
  // that started at another time means the id was freed and taken again.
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
  const auto left = [&groups] {
    std::set<pid_t> pids;
    for (const auto& [pid, status] : runningProcesses()) {
      if (groups.count(status.group) != 0) {
        pids.insert(pid);
      }
    }
    return pids;
  };
  for (auto group = groups.begin(); group != groups.end();) {
    ProcessStatus leader;
    const bool taken =
        group->second != 0 && statusOf(group->first, leader) && leader.start != group->second;
    group = taken ? groups.erase(group) : std::next(group);
  }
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
    try {
      // No server of the suite takes a display meanwhile, so a lock read
      // here as naming a dead server of this run is still that lock when
      // it is removed.
      const DisplayMutex choosing;
      for (const auto& entry : std::filesystem::directory_iterator("/tmp")) {
        int number = -1;
        char rest = 0;
        if (std::sscanf(entry.path().filename().c_str(), ".X%d-lock%c", &number, &rest) != 1) {
          continue;
        }
        const pid_t owner = displayOwner(number);
        // A zombie, not yet reaped by whoever adopted it, holds no lock.
        ProcessStatus status;
        if (members.count(owner) != 0 && (!statusOf(owner, status) || status.state == 'Z')) {
          removeDisplayFiles(number, owner);
        }
      }
    } catch (const std::exception& busy) {
      // The display mutex held for a minute by another: the locks stay,
      // stale, for the next server on their displays to take over.
      std::fprintf(stderr, "stale display locks left for the next server: %s\n", busy.what());
    }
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

// Starts the reaper: this very program again, told by its environment to
// reap, with the other end of a connection on its standard input and the
// run folder's lock as descriptor 3. Started before this process becomes
// the reaper of its orphans, so that the reaper, once it has left the
// tree, is not adopted back.
void startReaper() {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    throw std::runtime_error("cannot connect to a reaper");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, runFolderLock, 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A session of its own: out of the terminal's reach, and out of the
  // test's process group.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  std::vector<std::string> words = {"/proc/self/exe"};
  std::vector<std::string> environment = {std::string(reaperVariable) + "=" + runFolderPath};
  std::vector<char*> argv;
  argv.push_back(words[0].data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  envp.push_back(environment[0].data());
  envp.push_back(nullptr);
  pid_t first = -1;
  const int error = posix_spawn(&first, argv[0], &actions, &attributes, argv.data(), envp.data());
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

// Removes the run folders in /tmp of this user's runs that have ended
// without removing theirs, their reapers killed too: those whose lock no
// process holds. A folder not yet marked as held may be one whose run is
// still taking its lock.
void removeEndedRuns() {
  std::error_code failed;
  for (const auto& entry : std::filesystem::directory_iterator("/tmp", failed)) {
    const std::string path = entry.path();
    struct stat status = {};
    if (entry.path().filename().string().rfind("quorvane-run-", 0) != 0 ||
        lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != geteuid()) {
      continue;
    }
    const int lock = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (lock < 0) {
      continue;
    }
    if (flock(lock, LOCK_EX | LOCK_NB) == 0 && access((path + heldMark).c_str(), F_OK) == 0) {
      std::filesystem::remove_all(path, failed);
    }
    close(lock);
  }
}

void removeRunFolder() {
  if (!runFolderPath.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(runFolderPath, ignored);
  }
}

// A child forked from the test and not exec'd is a run of its own: it makes
// its own folder and reaper, should it make any, and holds the test's not.
void forgetRunInChild() {
  if (reaperChannel >= 0) {
    close(reaperChannel);
  }
  if (runFolderLock >= 0) {
    close(runFolderLock);
  }
  reaperChannel = -1;
  runFolderLock = -1;
  runFolderPath.clear();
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
  if (group == 0) {
    tellReaper('+', pid);
  }
  return pid;
}

void adoptOrphans() {
  // The reaper first, so that it is not adopted itself.
  runFolder();
  static const bool reaper = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
  static_cast<void>(reaper);
}

void forgetProcessGroup(pid_t group) { tellReaper('-', group); }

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

std::vector<pid_t> descendants() {
  const std::map<pid_t, ProcessStatus> running = runningProcesses();
  std::set<pid_t> found = {getpid()};
  // Parents may be listed after their children: go round until nothing new.
  for (size_t before = 0; before != found.size();) {
    before = found.size();
    for (const auto& [pid, status] : running) {
      if (found.count(status.parent) != 0) {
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

std::string readFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

const std::string& runFolder() {
  if (!runFolderPath.empty()) {
    return runFolderPath;
  }
  removeEndedRuns();
  char pattern[] = "/tmp/quorvane-run-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    throw std::runtime_error("cannot make a folder in /tmp");
  }
  // Others may pass through it, not list it: a desktop's process run as
  // another user (sway, when the tests run as root) reaches its folder here.
  chmod(pattern, 0711);
  const int lock = open(pattern, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Another run's removeEndedRuns may hold it a moment, and then leaves a
  // folder not yet marked alone.
  if (lock < 0 || flock(lock, LOCK_EX) != 0) {
    throw std::runtime_error(std::string("cannot lock ") + pattern);
  }
  close(open((pattern + std::string(heldMark)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  runFolderPath = pattern;
  runFolderLock = lock;
  static const bool registered =
      pthread_atfork(nullptr, nullptr, forgetRunInChild) == 0 && std::atexit(removeRunFolder) == 0;
  static_cast<void>(registered);
  startReaper();
  return runFolderPath;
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
  std::string pattern = runFolder() + "/" + stem + "-XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) {
    throw std::runtime_error("cannot make a temporary file for " + stem);
  }
  close(fd);
  remember(pattern);
  return pattern;
}

std::string temporaryFolder(const std::string& stem) {
  std::string pattern = runFolder() + "/" + stem + "-XXXXXX";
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
