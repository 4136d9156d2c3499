// The X window managers, on the Xvfb itself, and the Xvfb with none: the
// program a client of the Xvfb. Each puts its frame's corner where the
// program asks, and carries out a client's resize.
#include <X11/keysym.h>

#include <fstream>

#include "harness/desktops/driver.h"

namespace {

// No window manager: the window where the program asks, unframed.
class Bare : public Desktop {
 public:
  explicit Bare(const XServer& server) : Desktop(server) {}
  Placement placement(Window /*window*/) const override { return {std::nullopt, true, {}}; }
};

class WindowManager : public Desktop {
 public:
  using Desktop::Desktop;
  Placement placement(Window /*window*/) const override { return {std::nullopt, true, {}}; }
  bool carriesOutResizes() const override { return true; }
};

class Openbox : public WindowManager {
 public:
  explicit Openbox(const XServer& server) : WindowManager(server) {
    start({"openbox", "--sm-disable"}, baseEnvironment());
    waitForWindowManager();
  }
  void closeWindow(Window window) const override { askToClose(window); }
};

class Xfwm4 : public WindowManager {
 public:
  explicit Xfwm4(const XServer& server) : WindowManager(server) {
    // xfwm4 reads its settings over D-Bus and exits without a session bus;
    // the bus starts the settings service, in the same group.
    Environment environment = baseEnvironment();
    environment["DBUS_SESSION_BUS_ADDRESS"] = startBus(folder() + "/bus", environment);
    start({"xfwm4", "--compositor=off"}, environment);
    waitForWindowManager();
  }
  void closeWindow(Window window) const override { askToClose(window); }
};

// twm places a window without a position by hand, grabbing the server until
// then; the program gives its position, but should that ever change, this
// keeps twm from holding every other client up. It has no
// _NET_CLOSE_WINDOW: F9 over a window deletes it.
constexpr char twmConfiguration[] =
    "RandomPlacement\n"
    "NoGrabServer\n"
    "\"F9\" = : window|frame|title : f.delete\n";

class Twm : public WindowManager {
 public:
  explicit Twm(const XServer& server) : WindowManager(server) {
    const std::string rc = folder() + "/twmrc";
    std::ofstream(rc) << twmConfiguration;
    start({"twm", "-f", rc}, baseEnvironment());
    waitForWindowManager();
  }
  void closeWindow(Window window) const override {
    pointInto(window);
    tapKey(inputDisplay(), XK_F9);
  }
};

}  // namespace

// The bare Xvfb, and xfwm4, whose bus starts a settings service that writes
// its settings as it ends, are the cleanup cases of these.
extern const DesktopKind bareKind = {"Xvfb", DesktopSuite::bare, DesktopCase::cleanup,
                                     startDesktop<Bare>};
extern const DesktopKind openboxKind = {"Openbox", DesktopSuite::windowManagers,
                                        DesktopCase::closing, startDesktop<Openbox>};
extern const DesktopKind xfwm4Kind = {"Xfwm4", DesktopSuite::windowManagers,
                                      DesktopCase::closing | DesktopCase::cleanup,
                                      startDesktop<Xfwm4>};
extern const DesktopKind twmKind = {"Twm", DesktopSuite::windowManagers, DesktopCase::closing,
                                    startDesktop<Twm>};
