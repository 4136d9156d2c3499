// The desktops the program meets: a window manager, or a Wayland compositor
// with its X server for X clients, started on a test's private Xvfb and
// ended with it. The compositors run nested in the Xvfb, each with its own
// runtime folder, buses and sockets, and take their input from its seat, so
// that keys and clicks reach the program through the compositor as a user's
// do.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/image.h"
#include "support/process.h"
#include "support/x_server.h"

enum class Shell {
  none,
  openbox,
  xfwm4,
  twm,
  weston,
  gnomeShell,
  kwin,
  sway,
  // sway with a rule that floats the program's window rather than tiling it
  swayFloating,
};

// Whether the shell is a Wayland compositor, the program a client of its X
// server.
bool isCompositor(Shell shell);

class Desktop {
 public:
  // Starts the shell on `server` and waits until it manages windows.
  Desktop(const XServer& server, Shell shell);
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  Shell shell() const { return shell_; }
  // The private folder that holds the shell's configuration, sockets and
  // logs.
  const std::string& folder() const { return home_; }
  // Where X clients such as the program connect: the Xvfb itself, or the
  // compositor's X server.
  const std::string& clientDisplayName() const { return clientName_; }
  Display* clientDisplay() const { return client_; }
  // Where input goes in: the Xvfb, which has the only seat.
  Display* inputDisplay() const { return server_.display(); }
  // What a client started on this desktop needs in its environment, besides
  // DISPLAY.
  Environment clientEnvironment() const;
  // The process group that holds the desktop's processes and all they
  // start (a bus's services, a compositor's X server and clients), for a
  // watchdog to end.
  pid_t group() const;
  // What the desktop's processes wrote to their standard error, for a
  // failure message.
  std::string errorOutput() const;

  // Moves the pointer of the seat into the middle of a client's window.
  void pointInto(Window window) const;
  // Closes a client's window the way a user does: through the window
  // manager's close action.
  void closeWindow(Window window) const;
  // The window manager's frame around a client window: its top-level
  // ancestor, or the window itself where nothing reparents it.
  Window frameOf(Window window) const;
  // The whole output as the compositor itself draws it, from its own
  // screenshot interface or tool.
  Image compositorScreenshot() const;
  // The compositor's process, and the X displays it locked for its X
  // servers; 0 and none for a window manager.
  pid_t compositor() const { return compositor_; }
  const std::vector<int>& compositorDisplays() const { return displays_; }

 private:
  // Ends every process of the desktop and removes every file it made.
  void end();
  // Starts one of the desktop's processes, in the desktop's process group.
  void start(const std::vector<std::string>& command, const Environment& environment);
  void startCompositor(const Environment& environment);
  void startWeston(Environment environment);
  void startGnomeShell(Environment environment);
  void startKwin(Environment environment);
  void startSway(Environment environment);
  // Starts a bus of the desktop's own on the socket given, and gives its
  // address.
  std::string startBus(const std::string& socket, const Environment& environment);
  // The environment of a compositor with a session of its own: its runtime
  // folder, home and session bus.
  Environment sessionEnvironment(Environment environment) const;
  // What a Wayland client of the compositor, such as a screenshot tool, needs.
  Environment waylandClientEnvironment() const;
  // Waits until the compositor has locked a display for its X server, the
  // one clients are to use.
  void waitForLockedDisplay(const std::string& name);
  // Connects to the compositor's X server once it is up, and waits for its
  // window manager and its output window on the Xvfb.
  void attachToXwayland();
  // Ends the desktop's processes, the compositor first, reporting a crash
  // as it stops; leaves the folder.
  void endProcesses();
  // Waits until the window manager on `display` manages new windows.
  void waitForWindowManager(Display* display) const;

  const XServer& server_;
  Shell shell_;
  std::string home_;  // a private folder for the shell's configuration and sockets
  std::vector<std::unique_ptr<Program>> processes_;
  std::string clientName_;
  Display* client_ = nullptr;
  std::string runtime_;  // the compositor's XDG_RUNTIME_DIR
  // The compositor's Wayland socket in its runtime folder; sway picks its own.
  std::string waylandSocket_ = "wayland-quorvane";
  std::string sessionBus_;     // the address of the desktop's own session bus
  std::string xauthority_;     // the compositor's X server's cookie, if it wants one
  pid_t compositor_ = 0;       // the compositor's process
  std::vector<int> displays_;  // the numbers of the X displays the compositor locked
  Window outputWindow_ = 0;    // on the Xvfb, showing the compositor's output
};
