// GNOME Shell with its X server: a title bar above the client area, the
// visible frame where the program asks; it closes a window on
// _NET_CLOSE_WINDOW and takes screenshots over D-Bus. Up to 48 it runs
// nested in the Xvfb; from 49 on, which cannot nest, headless, on a virtual
// monitor of its own.
#include "harness/desktops/driver.h"

namespace {

// Workaround (Debian 12, Debian 13; GNOME Shell 43, 48): whether the
// installed GNOME Shell can nest in an X server, as it says in its --help.
// One that cannot (49 on) runs headless.
bool nests() {
  static const bool nesting =
      runToEnd({"gnome-shell", "--help-all"}).output.find("--nested") != std::string::npos;
  return nesting;
}

class GnomeShell : public Compositor {
 public:
  explicit GnomeShell(const XServer& server) : Compositor(server) {
    startCompositor([&] { launch(); }, [&] { leaveOverview(); });
  }

  // Its title bar's height is the theme's: 37 pixels in GNOME Shell 43, 39
  // in 48, whose frames a client of its own draws with GTK 4.
  Placement placement(Window window) const override { return belowTitleBar(window, 24); }

  void closeWindow(Window window) const override { askToClose(window); }

  Image screenshot() const override {
    return screenshotThrough([&](const std::string& folder) {
      std::string failure;
      const Bus bus(sessionBus());
      // The shell takes screenshots only for callers holding a name it
      // trusts: the media keys' in 50. This bus is the desktop's own.
      // Workaround (Debian 12, Debian 13; GNOME Shell 43, 48): and the
      // screenshot tool's, which 50 trusts no more.
      for (const char* name : {"org.gnome.Screenshot", "org.gnome.SettingsDaemon.MediaKeys"}) {
        GVariant* owned =
            bus.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                     "RequestName", g_variant_new("(su)", name, 4u), &failure);
        if (owned == nullptr) {
          return failure;
        }
        g_variant_unref(owned);
      }
      const std::string path = folder + "/screen.png";
      GVariant* reply = bus.call("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                                 "org.gnome.Shell.Screenshot", "Screenshot",
                                 g_variant_new("(bbs)", FALSE, FALSE, path.c_str()), &failure);
      if (reply != nullptr) {
        g_variant_unref(reply);
      }
      return failure;
    });
  }

 private:
  void launch() {
    // A session bus of its own, and a second bus in place of the system's:
    // with no seats it looks for logind there.
    Environment environment = baseEnvironment();
    setSessionBus(startBus(runtime() + "/bus", environment));
    environment = sessionEnvironment(environment);
    environment["DBUS_SYSTEM_BUS_ADDRESS"] = startBus(runtime() + "/system-bus", environment);
    // Settings in memory: nothing of the user's is read or written.
    environment["GSETTINGS_BACKEND"] = "memory";
    environment["NO_AT_BRIDGE"] = "1";
    // It takes two display numbers, one for clients and one for its own
    // services, as it starts.
    const DisplayMutex choosing;
    const Program& shell = nests() ? startNested(environment) : startHeadless(environment);
    setCompositor(shell);
    takeAnnouncedDisplay([&] { return shell.errorOutput(); }, "Using public X11 display ");
    // Its X server wants the cookie it writes for its clients.
    std::string cookie;
    if (!waitUntil(
            [&] {
              cookie = entryStartingWith(runtime(), ".mutter-Xwaylandauth.");
              return !cookie.empty();
            },
            compositorStartTimeout)) {
      throw StartTimeout("gnome-shell wrote no X cookie");
    }
    setXauthority(cookie);
  }

  // --- Workaround (Debian 12, Debian 13; GNOME Shell 43, 48): nested in the
  // Xvfb, its output a window there of the size its dummy monitor is given.
  const Program& startNested(Environment environment) {
    environment["MUTTER_DEBUG_DUMMY_MODE_SPECS"] =
        std::to_string(outputWidth) + "x" + std::to_string(outputHeight);
    return start({"gnome-shell", "--nested", "--wayland", "--wayland-display=" + waylandSocket()},
                 environment);
  }

  // --- From GNOME Shell 49 on: headless, as its own tests run it, on a
  // virtual monitor. Nothing shows on the Xvfb, so keys and the pointer go
  // in through its X server's XTEST, to the window the shell gave the
  // focus: they reach the program, not the shell's own seat.
  const Program& startHeadless(const Environment& environment) {
    runHeadless();
    return start({"gnome-shell", "--headless", "--virtual-monitor",
                  std::to_string(outputWidth) + "x" + std::to_string(outputHeight),
                  "--wayland-display", waylandSocket()},
                 environment);
  }
  // --- End of the releases' differences.

  // It starts in the overview, which would cover the program's window; leave
  // it, as a user does, until it stays left.
  void leaveOverview() const {
    std::string reason;
    const Bus bus(sessionBus());
    const auto overviewActive = [&] {
      GVariant* reply =
          bus.call("org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Get",
                   g_variant_new("(ss)", "org.gnome.Shell", "OverviewActive"), &reason);
      if (reply == nullptr) {
        return true;
      }
      GVariant* boxed = nullptr;
      g_variant_get(reply, "(v)", &boxed);
      const bool active = g_variant_get_boolean(boxed) != 0;
      g_variant_unref(boxed);
      g_variant_unref(reply);
      return active;
    };
    const bool left = waitUntil(
        [&] {
          GVariant* reply = bus.call("org.gnome.Shell", "/org/gnome/Shell",
                                     "org.freedesktop.DBus.Properties", "Set",
                                     g_variant_new("(ssv)", "org.gnome.Shell", "OverviewActive",
                                                   g_variant_new_boolean(FALSE)),
                                     &reason);
          if (reply != nullptr) {
            g_variant_unref(reply);
          }
          // The one span left in the desktops, on the shell's state, not the
          // program's: "stays left" is a claim about the time after, which
          // no answer of the shell's gives.
          sleepFor(Millis(500));
          return !overviewActive();
        },
        compositorStartTimeout);
    if (!left) {
      throw StartTimeout("gnome-shell stayed in its overview: " + reason);
    }
  }
};

}  // namespace

// With more processes, buses and X displays than weston: a cleanup case.
extern const DesktopKind gnomeShellKind = {"GnomeShell", DesktopSuite::desktops,
                                           DesktopCase::closing | DesktopCase::cleanup,
                                           startDesktop<GnomeShell>};
