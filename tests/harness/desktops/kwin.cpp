// KWin, nested in the Xvfb through its X11 backend, with its X server: its
// Breeze title bar above the client area, the visible frame where the
// program asks; it closes a window on _NET_CLOSE_WINDOW.
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "harness/desktops/driver.h"

namespace {

// Whether a KWin puts an X client's window into a frame window of its own.
// Workaround (Debian 12, Debian 13; KWin 5.27, 6.3): those did; 6.7 leaves
// it a child of the root and draws its decoration itself. Read from its
// --version ("kwin 6.7.4"); the versions in between were not tried, and are
// taken to be like 6.7. It runs in the compositor's runtime folder: without
// one, Qt 5 makes its own in /tmp (runtime-USER), which outlives the test.
bool reparents(const std::string& kwin, const std::string& runtime) {
  // Qt's warnings may come first: the version has a line of its own.
  const std::string version = runToEnd({kwin, "--version"}, {{"XDG_RUNTIME_DIR", runtime}}).output;
  std::istringstream lines(version);
  for (std::string line; std::getline(lines, line);) {
    int major = 0;
    int minor = 0;
    if (std::sscanf(line.c_str(), "kwin %d.%d", &major, &minor) == 2) {
      return major < 6 || (major == 6 && minor <= 3);
    }
  }
  throw std::runtime_error(kwin + " --version does not say which KWin it is: " + version);
}

class Kwin : public Compositor {
 public:
  explicit Kwin(const XServer& server) : Compositor(server) {
    startCompositor([&] { launch(); });
  }

  // Breeze's borders: a 37-pixel title bar and none at the sides in KWin
  // 5.27; a 36-pixel title bar and 1-pixel borders in 6.3; a 36-pixel title
  // bar and none at the sides in 6.7.
  Placement placement(Window window) const override { return belowTitleBar(window, 24); }

  bool framesWindows() const override { return reparents_; }

  void closeWindow(Window window) const override { askToClose(window); }

  Image screenshot() const override {
    // Nested in the Xvfb, KWin composites with QPainter (its X11 backend
    // needs EGL to bind pixmaps, which the Xvfb's Mesa cannot), and then
    // offers no screenshot interface. What it shows is what it draws into
    // its output window there.
    return capture(inputDisplay(), outputWindow());
  }

 private:
  void launch() {
    Environment environment = baseEnvironment();
    setSessionBus(startBus(runtime() + "/bus", environment));
    environment = sessionEnvironment(environment);
    // The installed binary carries a file capability (cap_sys_resource;
    // cap_sys_nice in 6.7) that a container may refuse to grant; a copy
    // carries none. Its name stays, as its platform plugin wants that name.
    const std::string kwin = runtime() + "/kwin_wayland";
    std::filesystem::copy_file("/usr/bin/kwin_wayland", kwin);
    reparents_ = reparents(kwin, runtime());
    const DisplayMutex choosing;
    setCompositor(
        start({kwin, "--x11-display", server().name(), "--xwayland", "--socket", waylandSocket(),
               "--width", std::to_string(outputWidth), "--height", std::to_string(outputHeight)},
              environment));
    takeLockedDisplay("kwin_wayland");
  }

  bool reparents_ = true;
};

}  // namespace

// With a bus and X displays of its own: a cleanup case.
extern const DesktopKind kwinKind = {"KWin", DesktopSuite::desktops,
                                     DesktopCase::closing | DesktopCase::cleanup,
                                     startDesktop<Kwin>};
