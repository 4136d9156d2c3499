// The desktops the program meets: an X window manager, or a Wayland
// compositor (weston, GNOME Shell, KWin, sway) with its X server for X
// clients, started on a test's private Xvfb and ended with it. The
// compositors run nested in the Xvfb, each with its own runtime folder, buses
// and sockets, and take their input from its seat, so that keys and clicks
// reach the program through the compositor as a user's do.
//
// What every desktop shares is here and in desktop.cpp, and what every
// compositor shares besides in compositor.h; what one desktop is like, its
// row among the desktops and how it starts, is in its own driver under
// desktops/, and desktops/kinds.cpp lists them in order for the tests.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "harness/image.h"
#include "harness/process.h"
#include "harness/program_under_test.h"
#include "harness/x_server.h"

class Desktop;

// The test cases a desktop takes part in besides the walk-through, as bits.
struct DesktopCase {
  static constexpr unsigned walkThrough = 0;
  // Closing the program's window through the desktop's own close action.
  static constexpr unsigned closing = 1u << 0;
  // What it leaves behind, ended or cut short: those with processes, buses
  // or X servers of a kind no other case has.
  static constexpr unsigned cleanup = 1u << 1;
};

// The suites a desktop's cases belong to. GNOME Shell, KWin and sway take
// several hundred MB of packages: their suite carries a CTest label, so that
// a contributor can leave them out.
enum class DesktopSuite { bare, windowManagers, wayland, desktops };

// A desktop as its test cases know it: its row, which its driver gives
// beside its class.
struct DesktopKind {
  // The name of its test cases.
  const char* name;
  DesktopSuite suite;
  unsigned cases;
  // Starts it on `server` and waits until it manages windows.
  std::unique_ptr<Desktop> (*start)(const XServer& server);
};

// Every desktop the tests know.
const std::vector<DesktopKind>& desktopKinds();
// Those of the table that `chosen` picks, in the table's order.
std::vector<DesktopKind> desktopKindsWhere(const std::function<bool(const DesktopKind&)>& chosen);
// The row of that name; throws if there is none.
const DesktopKind& desktopKindNamed(const std::string& name);

// Where a desktop puts the window the program asks for (expected.env's
// position and size).
struct Placement {
  // The client area, exactly, in the client display's root pixels, where the
  // desktop decides it; else the size asked for, anywhere.
  std::optional<WindowGeometry> clientArea;
  // Whether the frame's corner (the window itself where nothing frames it)
  // is where the program asks: the X window managers put it there.
  bool frameWhereAsked = false;
  // Where the client area comes from, for a failure message.
  std::string basis;
};

// A running desktop: what all share, and the traits each driver gives. A
// Wayland compositor is a layer of its own over this (compositor.h).
class Desktop {
 public:
  virtual ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // --- Traits, given by each desktop's driver.
  virtual Placement placement(Window window) const = 0;
  // Whether it carries out a client's request to resize its window: the X
  // window managers do; the compositors size windows as they decide.
  virtual bool carriesOutResizes() const { return false; }
  // Whether its window manager puts a frame around a client's window.
  virtual bool framesWindows() const { return true; }
  // Whether keys reach the window under the pointer while the X server's
  // focus is PointerRoot, as it starts: on the Xvfb they do; a compositor's
  // seat sends them to no window until its window manager names one.
  virtual bool keysFollowThePointer() const { return true; }
  // Whether the compositor's seat, which takes the keys from the Xvfb, sends
  // them to this window, where it says so; keysReach tells only whether its
  // X server would pass them on.
  virtual bool seatFocuses(Window /*window*/) const { return true; }
  // What a user does when a focused window takes no keys: focuses
  // something else and the window again, where a click into it does not
  // (see Desktop::focus). Nothing, but the next click, by default.
  virtual void refocus(Window /*window*/) const {}
  // Closes a client's window the way a user does: through the window
  // manager's close action.
  virtual void closeWindow(Window window) const;

  // --- What all share.
  // The private folder that holds the desktop's configuration, sockets and
  // logs.
  const std::string& folder() const { return home_; }
  // Where X clients such as the program connect: the Xvfb itself, or the
  // compositor's X server.
  const std::string& clientDisplayName() const { return clientName_; }
  Display* clientDisplay() const { return client_; }
  // Where input goes in: the Xvfb, which has the only seat.
  virtual Display* inputDisplay() const { return server_.display(); }
  // What a client started on this desktop needs in its environment, besides
  // DISPLAY.
  virtual Environment clientEnvironment() const;
  // Where the program under test runs on this desktop (ProgramUnderTest):
  // its window on the client display, its keys in at the input display,
  // the focus given by Desktop::focus.
  Host host() const;
  // The process group that holds the desktop's processes and all they
  // start (a bus's services, a compositor's X server and clients), for a
  // watchdog to end; 0 where there is none.
  pid_t group() const;
  // What the desktop's processes wrote to their standard error, for a
  // failure message.
  std::string errorOutput() const;
  // Moves the pointer of the seat into the middle of a client's window.
  virtual void pointInto(Window window) const;
  // Clicks into a client's window, as a user does to type into it, until
  // the desktop has given it the input focus and a key typed at the seat
  // reaches it; false if none has within the bound.
  bool focus(Window window) const;
  // The window manager's frame around a client window: its top-level
  // ancestor, or the window itself where nothing reparents it.
  Window frameOf(Window window) const;
  // The X displays the desktop's processes locked besides the Xvfb, each
  // with the process whose lock it is: none for a window manager.
  virtual std::vector<std::pair<int, pid_t>> displaysHeld() const { return {}; }

 protected:
  explicit Desktop(const XServer& server);

  // Long enough for a desktop to start, or a tool to run, on a busy
  // two-core machine with cold caches.
  static constexpr Millis startTimeout{60000};
  // How long a desktop's processes have to end by themselves before they
  // are killed.
  static constexpr Millis endTimeout{5000};

  const XServer& server() const { return server_; }
  // The environment every desktop process starts from: the Xvfb, and a
  // configuration folder of the desktop's own.
  Environment baseEnvironment() const;
  // Starts one of the desktop's processes, in the desktop's process group;
  // the first leads it.
  Program& start(const std::vector<std::string>& command, const Environment& environment);
  // The desktop's processes, the group's leader first.
  const std::vector<std::unique_ptr<Program>>& processes() const { return processes_; }
  // Starts a bus of the desktop's own on the socket given, and gives its
  // address.
  std::string startBus(const std::string& socket, const Environment& environment);
  // Whether the window manager on `display` manages new windows within
  // `timeout`.
  bool windowManagerReady(Display* display, Millis timeout) const;
  // Waits until the window manager on the Xvfb manages new windows; throws
  // if it does not within the start timeout.
  void waitForWindowManager() const;
  // The client area of a window whose visible frame's corner is where the
  // program asks, below a title bar: the window manager's borders as it
  // declares them on the window (_NET_FRAME_EXTENTS), which must include a
  // title bar at least `minimumTitleBar` pixels high.
  Placement belowTitleBar(Window window, int minimumTitleBar) const;
  // Closes the window as a panel or task switcher does: asks the window
  // manager with _NET_CLOSE_WINDOW.
  void askToClose(Window window) const;
  // Where X clients connect from now on: an X server of the desktop's own,
  // which the desktop then closes as it ends.
  void useClientDisplay(const std::string& name, Display* display);
  // Closes the connection to the desktop's own X server, if there is one,
  // and goes back to the Xvfb's.
  void closeClientDisplay();
  // Ends the desktop's processes, the whole group; leaves the folder.
  void endProcesses();

 private:
  const XServer& server_;
  std::string home_;  // a private folder for the desktop's configuration and sockets
  std::vector<std::unique_ptr<Program>> processes_;
  std::string clientName_;
  Display* client_ = nullptr;
};
