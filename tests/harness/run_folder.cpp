// The temporary files and folders a test makes, all in a folder of the run's
// own.
#include "harness/run_folder.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "harness/reaper.h"

namespace {

// Inside the run folder once this process holds the folder's lock: a
// folder with it whose lock is free belongs to a run that has ended.
constexpr const char* heldMark = "/.held";

std::string runFolderPath;
// The run folder, open and locked (flock) by this process and its reaper.
int runFolderLock = -1;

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
// its own folder, should it make any, and holds the test's not.
void forgetRunInChild() {
  if (runFolderLock >= 0) {
    close(runFolderLock);
  }
  runFolderLock = -1;
  runFolderPath.clear();
}

// What temporaryPath and temporaryFolder made, for removeEverythingMade;
// their names are unique, so one already removed is no one else's.
std::mutex madeMutex;
std::vector<std::string> made;

void remember(const std::string& path) {
  const std::lock_guard<std::mutex> lock(madeMutex);
  made.push_back(path);
}

}  // namespace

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
  startReaper(runFolderPath, runFolderLock);
  return runFolderPath;
}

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

void removeEverythingMade() {
  std::vector<std::string> paths;
  {
    const std::lock_guard<std::mutex> lock(madeMutex);
    paths.swap(made);
  }
  for (const std::string& path : paths) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
}
