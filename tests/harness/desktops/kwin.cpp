// KWin, nested in the Xvfb through its X11 backend, with its X server: its
// Breeze title bar above the client area, the visible frame where the
// program asks; it closes a window on _NET_CLOSE_WINDOW.
#include <filesystem>

#include "harness/desktops/driver.h"

namespace {

class Kwin : public Desktop {
 public:
  explicit Kwin(const XServer& server) : Desktop(server) {
    startCompositor([&] { launch(); });
  }

  // Breeze's borders: a 37-pixel title bar and none at the sides in KWin
  // 5.27; a 36-pixel title bar and 1-pixel borders in 6.3.
  Placement placement(Window window) const override { return belowTitleBar(window, 24); }

  void closeWindow(Window window) const override { askToClose(window); }

  Image compositorScreenshot() const override {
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
    // The installed binary carries a file capability (cap_sys_resource)
    // that a container may refuse to grant; a copy carries none.
    const std::string kwin = runtime() + "/kwin_wayland";
    std::filesystem::copy_file("/usr/bin/kwin_wayland", kwin);
    const DisplayMutex choosing;
    setCompositor(
        start({kwin, "--x11-display", server().name(), "--xwayland", "--socket", waylandSocket(),
               "--width", std::to_string(outputWidth), "--height", std::to_string(outputHeight)},
              environment));
    takeLockedDisplay("kwin_wayland");
  }
};

}  // namespace

std::unique_ptr<Desktop> startKwin(const XServer& server) { return std::make_unique<Kwin>(server); }
