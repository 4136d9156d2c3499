// The desktops the program meets: an X window manager, or a Wayland
// compositor (weston, GNOME Shell, KWin, sway) with its X server for X
// clients, started on a test's private Xvfb and ended with it. The
// compositors run nested in the Xvfb, each with its own runtime folder, buses
// and sockets, and take their input from its seat, so that keys and clicks
// reach the program through the compositor as a user's do.
//
// What every desktop shares is here and in desktop.cpp; what one desktop is
// like, and how it starts, is in its own driver under desktops/, and
// desktops/kinds.cpp lists them for the tests.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness/image.h"
#include "harness/process.h"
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

// One row of the table of desktops (desktops/kinds.cpp).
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

// A running desktop: what all share, and the traits each driver gives.
class Desktop {
 public:
  virtual ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // --- Traits, given by each desktop's driver.
  // Whether it is a Wayland compositor, the program a client of its X
  // server: whether a compositor runs.
  bool isCompositor() const { return compositor_ != 0; }
  virtual Placement placement(Window window) const = 0;
  // Whether it carries out a client's request to resize its window: the X
  // window managers do; the compositors size windows as they decide.
  virtual bool carriesOutResizes() const { return false; }
  // Whether its window manager puts a frame around a client's window.
  virtual bool framesWindows() const { return true; }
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
  // The whole output as the compositor itself draws it, from its own
  // screenshot interface or tool.
  virtual Image compositorScreenshot() const;

  // --- What all share.
  // The private folder that holds the desktop's configuration, sockets and
  // logs.
  const std::string& folder() const { return home_; }
  // Where X clients such as the program connect: the Xvfb itself, or the
  // compositor's X server.
  const std::string& clientDisplayName() const { return clientName_; }
  Display* clientDisplay() const { return client_; }
  // Where input goes in: the Xvfb, which has the only seat; or, for a
  // compositor that runs headless, its X server, whose XTEST delivers to the
  // window the compositor focused.
  Display* inputDisplay() const { return headless_ ? client_ : server_.display(); }
  // What a client started on this desktop needs in its environment, besides
  // DISPLAY.
  Environment clientEnvironment() const;
  // The process group that holds the desktop's processes and all they
  // start (a bus's services, a compositor's X server and clients), for a
  // watchdog to end; 0 where there is none.
  pid_t group() const;
  // What the desktop's processes wrote to their standard error, for a
  // failure message.
  std::string errorOutput() const;
  // Moves the pointer of the seat into the middle of a client's window.
  void pointInto(Window window) const;
  // Clicks into a client's window, as a user does to type into it, until
  // the desktop has given it the input focus and a key typed at the seat
  // reaches it; false if none has within the bound.
  bool focus(Window window) const;
  // The window manager's frame around a client window: its top-level
  // ancestor, or the window itself where nothing reparents it.
  Window frameOf(Window window) const;
  // The compositor's process, and the X displays it locked for its X
  // servers; 0 and none for a window manager.
  pid_t compositor() const { return compositor_; }
  const std::vector<int>& compositorDisplays() const { return displays_; }

 protected:
  explicit Desktop(const XServer& server);

  // Long enough for a desktop to start, or a tool to run, on a busy
  // two-core machine with cold caches.
  static constexpr Millis startTimeout{60000};
  // How long a compositor has to come up before it is ended and started
  // once more: GNOME Shell now and then hangs as it starts, and a second
  // start succeeds.
  static constexpr Millis compositorStartTimeout{45000};
  // The size of a compositor's output, nested in the Xvfb.
  static constexpr int outputWidth = 1024;
  static constexpr int outputHeight = 768;

  // A desktop that did not come up within its bound: worth one more start.
  class StartTimeout : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };

  const XServer& server() const { return server_; }
  // The environment every desktop process starts from: the Xvfb, and a
  // configuration folder of the desktop's own.
  Environment baseEnvironment() const;
  // Starts one of the desktop's processes, in the desktop's process group;
  // the first leads it.
  Program& start(const std::vector<std::string>& command, const Environment& environment);
  // Starts a bus of the desktop's own on the socket given, and gives its
  // address.
  std::string startBus(const std::string& socket, const Environment& environment);
  // Waits until the window manager on `display` manages new windows, for
  // `timeout` or else the start timeout.
  void waitForWindowManager(Display* display, Millis timeout = Millis(0)) const;
  // The client area of a window whose visible frame's corner is where the
  // program asks, below a title bar: the window manager's borders as it
  // declares them on the window (_NET_FRAME_EXTENTS), which must include a
  // title bar at least `minimumTitleBar` pixels high.
  Placement belowTitleBar(Window window, int minimumTitleBar) const;
  // Closes the window as a panel or task switcher does: asks the window
  // manager with _NET_CLOSE_WINDOW.
  void askToClose(Window window) const;
  // Runs a tool to its end within the start timeout; throws with its error
  // output if it fails.
  static void runTool(const std::vector<std::string>& command, const Environment& environment,
                      const std::string& directory = {});

  // --- For the compositors.
  // Starts the compositor with `launch`, which starts its processes into a
  // fresh runtime folder and names its X display (see takeLockedDisplay),
  // connects to its X server and waits for its window manager and its
  // output window, then runs `settle` (a desktop's own last steps). A start
  // that does not come up in time is ended and tried once more.
  void startCompositor(const std::function<void()>& launch,
                       const std::function<void()>& settle = {});
  // The compositor's runtime folder (XDG_RUNTIME_DIR) for this attempt.
  const std::string& runtime() const { return runtime_; }
  // Records the compositor's process: the last one started.
  void setCompositor(const Program& compositor);
  // Waits until the compositor has locked a display for its X server, and
  // takes it as the one clients use.
  void takeLockedDisplay(const std::string& name);
  // Waits until what `read` gives (the compositor's log) announces its X
  // display, after `announcement`, and takes that display, once the
  // compositor holds its lock.
  void takeAnnouncedDisplay(const std::function<std::string()>& read,
                            const std::string& announcement);
  // The environment of a compositor with a session of its own: its runtime
  // folder, home and session bus.
  Environment sessionEnvironment(Environment environment) const;
  // What a Wayland client of the compositor, such as a screenshot tool,
  // needs.
  Environment waylandClientEnvironment() const;
  const std::string& waylandSocket() const { return waylandSocket_; }
  void setWaylandSocket(const std::string& name) { waylandSocket_ = name; }
  const std::string& sessionBus() const { return sessionBus_; }
  void setSessionBus(const std::string& address) { sessionBus_ = address; }
  // The cookie the compositor's X server wants of its clients.
  void setXauthority(const std::string& path);
  // The compositor's output window on the Xvfb.
  Window outputWindow() const { return outputWindow_; }
  // For a compositor with an output of its own rather than a window on the
  // Xvfb: nothing is waited for there, and input goes in through its X
  // server.
  void runHeadless() { headless_ = true; }
  // Takes a screenshot with `take`, which writes a PNG into the folder it is
  // given, and reads it back; throws with `take`'s reason if there is none.
  Image screenshotThrough(const std::function<std::string(const std::string& folder)>& take) const;

 private:
  // Connects to the compositor's X server once it is up, and waits for its
  // window manager and its output window on the Xvfb.
  void attachToXwayland(std::chrono::steady_clock::time_point until);
  // Ends the desktop's processes, the compositor first, reporting a crash
  // as it stops; leaves the folder.
  void endProcesses();

  const XServer& server_;
  std::string home_;  // a private folder for the desktop's configuration and sockets
  std::vector<std::unique_ptr<Program>> processes_;
  std::string clientName_;
  Display* client_ = nullptr;
  std::string runtime_;  // the compositor's XDG_RUNTIME_DIR
  // The compositor's Wayland socket in its runtime folder.
  std::string waylandSocket_ = "wayland-quorvane";
  std::string sessionBus_;     // the address of the desktop's own session bus
  std::string xauthority_;     // the compositor's X server's cookie, if it wants one
  pid_t compositor_ = 0;       // the compositor's process
  std::vector<int> displays_;  // the numbers of the X displays the compositor locked
  Window outputWindow_ = 0;    // on the Xvfb, showing the compositor's output
  bool headless_ = false;      // whether the compositor shows nothing on the Xvfb
};
