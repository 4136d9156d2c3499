// What /proc says of the machine's processes.
#include "harness/process_table.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

// Reads processes' state, parent, group and start time out of /proc, afresh on each call, with
// nothing kept in between. runningProcesses gathers its table by calling statusOf on the numeric
// entries, and descendants searches that table by parent id. A process may go between the listing
// and the read of its file, so a failed read counts as a process that has gone.
bool statusOf(pid_t pid, ProcessStatus& status) {
  // "pid (name) state ppid pgrp ... starttime ...": the name may hold spaces
  // and parentheses; the start time is the 22nd field.
  const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  // The last parenthesis, not the first: in "7 (a) b) S 1 7" the first would leave "b" to be read
  // as the state.
  const size_t nameEnd = stat.rfind(')');
  if (nameEnd == std::string::npos) {
    return false;
  }
  std::istringstream fields(stat.substr(nameEnd + 1));
  fields >> status.state >> status.parent >> status.group;
  std::string skipped;
  // State, parent and group were fields 3 to 5; the 16 words skipped here are fields 6 to 21.
  for (int field = 6; field < 22; ++field) {
    fields >> skipped;
  }
  fields >> status.start;
  return bool(fields);
}

bool processEnded(pid_t pid) {
  ProcessStatus status;
  return !statusOf(pid, status) || status.state == 'Z';
}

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

std::vector<pid_t> descendants() {
  const std::map<pid_t, ProcessStatus> running = runningProcesses();
  // This process seeds the search, so that its children match by parent id; it is taken out before
  // the return.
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

std::string readFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}
