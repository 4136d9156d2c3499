// weston, nested in the Xvfb through its x11 backend, with its X server: it
// places windows itself and has no close action of its own for X clients.
#include "harness/desktops/driver.h"

namespace {

class Weston : public Compositor {
 public:
  explicit Weston(const XServer& server) : Compositor(server) {
    startCompositor([&] { launch(); });
  }

  Placement placement(Window /*window*/) const override { return {}; }

  Image screenshot() const override {
    // It writes its screenshot into the folder it runs in.
    return screenshotThrough([&](const std::string& folder) {
      runToSuccess({"weston-screenshooter"}, waylandClientEnvironment(), toolTimeout, folder);
      return std::string();
    });
  }

 private:
  void launch() {
    // The x11 backend draws the output in a window on the Xvfb and takes its
    // seat from it, so input reaches the compositor the way a user's does.
    const std::string log = runtime() + "/weston.log";
    Environment environment = baseEnvironment();
    environment["XDG_RUNTIME_DIR"] = runtime();
    environment["WAYLAND_DISPLAY"] = std::nullopt;
    // Weston takes a display number for its X server as it starts, as the
    // suite's own X servers do.
    const DisplayMutex choosing;
    setCompositor(start({"weston", "--backend=x11-backend.so", "--xwayland",
                         "--socket=" + waylandSocket(), "--width=" + std::to_string(outputWidth),
                         "--height=" + std::to_string(outputHeight), "--log=" + log,
                         // lets weston-screenshooter take screenshots
                         "--debug"},
                        environment));
    takeAnnouncedDisplay([&] { return readFile(log); }, "xserver listening on display ");
  }
};

}  // namespace

// It starts its X server and clients of its own and locks a display for
// them: a cleanup case; it has no close action.
extern const DesktopKind westonKind = {"WestonXwayland", DesktopSuite::wayland,
                                       DesktopCase::cleanup, startDesktop<Weston>};
