// What /proc says of the machine's processes.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

// What /proc says of a process.
struct ProcessStatus {
  char state = 0;
  pid_t parent = 0;
  pid_t group = 0;
  unsigned long long start = 0;  // in clock ticks after the boot
};

// The process's status; false if it has gone (or /proc cannot say).
bool statusOf(pid_t pid, ProcessStatus& status);
// Whether the process has ended: gone, or a zombie not yet reaped, which
// runs no more.
bool processEnded(pid_t pid);
// The status of each process now running, zombies left out.
std::map<pid_t, ProcessStatus> runningProcesses();
// The processes that this one started, and their children in turn, that are
// still running.
std::vector<pid_t> descendants();
// A field in KiB of the process's status, such as "VmRSS:"; 0 once it has
// gone.
long statusKiB(pid_t pid, const std::string& name);
// The whole of a file; empty if it cannot be read.
std::string readFile(const std::string& path);
