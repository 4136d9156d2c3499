// The run's reaper: a process of its own that, should the test process die
// without ending what it started (killed, crashed), ends every process group
// it started, runs the clean-ups registered for what their processes leave
// behind, and removes the run folder.
//
// Why a reaper rather than PR_SET_PDEATHSIG in each child: that signal
// reaches only the child itself, not what it starts in turn (a compositor's
// X server, a bus's services); it fires when the thread that started the
// child ends, not the process; and posix_spawn cannot set it. The reaper
// goes by process groups, which hold all of a stack's processes.
#pragma once

#include <sys/types.h>

#include <set>
#include <string>
#include <vector>

// Makes this process the reaper of whatever its children leave behind, so
// that nothing a test starts can slip out of its reach by outliving its
// parent; the run's reaper is started first (with the run folder), so that
// it is not adopted itself. startProcess does it on its first call.
void adoptOrphans();
// Tells the run's reaper that this process started a group, or that one it
// started has ended by itself (endProcessGroup and Program say so): its id
// is then free for others to take, and is signalled no more.
void rememberProcessGroup(pid_t group);
void forgetProcessGroup(pid_t group);

// A clean-up of what the run's processes leave behind once they have ended,
// such as the lock and socket an X server killed leaves: given the
// processes that ran in the run's groups and have ended.
using CleanUp = void (*)(const std::set<pid_t>& ended);
// Registers a clean-up, run by the reaper once the run's groups have ended,
// and by endEverythingStarted. The reaper runs as the harness's static
// objects are made, in a copy of the test's program: a layer registers its
// clean-up as its own static objects are made, before any without a priority
// (see x_display.cpp).
void atRunEnd(CleanUp cleanUp);

// For a test that cannot go on (its connection to an X server broke): ends
// every process it started, each group as endProcessGroup does, runs the
// registered clean-ups, removes every file and folder it made with
// temporaryPath and temporaryFolder that is still there, and gives the ids
// of the processes it ended.
std::vector<pid_t> endEverythingStarted();

// Starts the reaper of the run folder, which the process holds locked with
// `folderLock`; runFolder() calls it as it makes the folder.
void startReaper(const std::string& folder, int folderLock);
