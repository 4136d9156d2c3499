// A private X server, started the one way the project starts its own: on the
// first free display, chosen under a machine-wide mutex, locked, and never
// reset. The tests, the scripts (through private_display) and the
// benchmark share it; it needs Xlib alone, not GoogleTest.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "harness/process.h"

// Lets requests about windows that have just gone fail quietly, on every
// connection; fatal errors stay fatal: a connection that breaks ends the
// test, which first ends all it started and removes its files. Called by
// XServer.
void ignoreErrorsOfVanishedWindows();
// Closes a connection, whose server may have gone meanwhile (ended by the
// test, or by a watchdog): in place of XCloseDisplay, which would take the
// break for a fatal one.
void closeDisplay(Display* display);

// Held while one of the suite's X servers takes a display number, from its
// start until it holds the number's lock: no two of them, in any test or any
// run on the machine, look for a free display at once. Servers take a
// number by creating its lock file, and take over a lock whose owner has
// died; two that found the same stale lock at once could each remove it and
// both go on to serve that display. An abstract socket is the mutex: the
// kernel frees it when its holder dies, however it dies, and it leaves no
// file behind.
class DisplayMutex {
 public:
  DisplayMutex();
  ~DisplayMutex();
  DisplayMutex(const DisplayMutex&) = delete;
  DisplayMutex& operator=(const DisplayMutex&) = delete;

 private:
  int socket_ = -1;
};

// Whether something listens on the Unix socket at `path`, or at `path` in
// the abstract namespace, as X servers on Linux listen on both. A server
// binds its socket, which makes the file, before it listens: the file alone
// does not say that it takes connections.
bool listening(const std::string& path, bool abstract = false);

// The X display number in a name such as ":3", or -1.
int displayNumber(const std::string& name);
// Where an X server on the display listens, in /tmp (and, on Linux, at the
// same name in the abstract namespace).
std::string displaySocketPath(int number);
// The process named in the display's lock file, or 0 if there is none.
pid_t displayOwner(int number);
// Removes the display's lock file and socket if `owner`, a server that has
// ended, left them behind; leaves them to any other owner.
void removeDisplayFiles(int number, pid_t owner);
// Every display lock in /tmp, each display's number with the process its
// lock names. The X layer registers with the run's reaper (reaper.h) the
// removal of those whose servers ended without removing them.
std::vector<std::pair<int, pid_t>> displayLocks();

// An Xvfb of its own, on the first free display, screen depth 24, in a
// process group of its own. It runs with -noreset: an X server that resets
// when its last client leaves closes the connections it has accepted but
// not yet set up, so that a program connecting just as a poll such as
// xwininfo disconnects fails to open the display.
class XServer {
 public:
  XServer();
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  const std::string& name() const { return name_; }
  Display* display() const { return display_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
  Display* display_ = nullptr;
};

// The environment that points an OpenGL program at a server, with Mesa's
// software rasteriser.
Environment softwareDisplay(const XServer& server);
