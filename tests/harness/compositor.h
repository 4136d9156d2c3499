// The Wayland compositors (weston, GNOME Shell, KWin, sway) as desktops: each
// runs nested in the Xvfb, or headless, with a runtime folder, sockets and
// often buses of its own, and an X server of its own for X clients such as
// the program. What they share is here and in compositor.cpp; what one is
// like, in its driver under desktops/.
#pragma once

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "harness/desktop.h"

class Compositor : public Desktop {
 public:
  ~Compositor() override;

  // The whole output as the compositor itself draws it, from its own
  // screenshot interface or tool.
  virtual Image screenshot() const = 0;

  // --- Where it differs from a window manager on the Xvfb.
  bool keysFollowThePointer() const override { return false; }
  // Where input goes in: the Xvfb, which has the only seat; or, for a
  // compositor that runs headless, its X server, whose XTEST delivers to the
  // window the compositor focused.
  Display* inputDisplay() const override;
  // Its runtime folder, and its X server's cookie where it wants one.
  Environment clientEnvironment() const override;
  // Into the window as the compositor shows it in its output window.
  void pointInto(Window window) const override;
  std::vector<std::pair<int, pid_t>> displaysHeld() const override;

 protected:
  explicit Compositor(const XServer& server);

  // How long a compositor has to come up before it is ended and started
  // once more: GNOME Shell now and then hangs as it starts, and a second
  // start succeeds.
  static constexpr Millis compositorStartTimeout{45000};
  // The size of a compositor's output, nested in the Xvfb.
  static constexpr int outputWidth = 1024;
  static constexpr int outputHeight = 768;

  // A compositor that did not come up within its bound: worth one more
  // start.
  class StartTimeout : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };

  // Starts the compositor with `launch`, which starts its processes into a
  // fresh runtime folder and names its X display (see takeLockedDisplay),
  // connects to its X server and waits for its window manager and its
  // output window, then runs `settle` (a compositor's own last steps). A
  // start that does not come up in time is ended and tried once more.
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
  // as it stops, and removes what a compositor that was killed leaves of
  // its X servers; leaves the folder.
  void endCompositor();

  std::string runtime_;  // the compositor's XDG_RUNTIME_DIR
  // The compositor's Wayland socket in its runtime folder.
  std::string waylandSocket_ = "wayland-quorvane";
  std::string sessionBus_;     // the address of the desktop's own session bus
  std::string xauthority_;     // the compositor's X server's cookie, if it wants one
  std::string xDisplayName_;   // its X server's, once it has named it
  pid_t compositor_ = 0;       // the compositor's process
  std::vector<int> displays_;  // the numbers of the X displays the compositor locked
  Window outputWindow_ = 0;    // on the Xvfb, showing the compositor's output
  bool headless_ = false;      // whether the compositor shows nothing on the Xvfb
};

// The phase a compositor adds to the walk-through while paused: what it
// shows of the window is what the program drew, once it has shown it (it
// draws a window's new contents on its own next frame, after its X server
// has them). The pointer is moved out of the picture meanwhile, and back
// into the window after. Each check that fails adds a failure.
void expectCompositorShows(const Compositor& compositor, Window window, const Image& stepped);
