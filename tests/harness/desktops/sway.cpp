// sway, nested in the Xvfb through wlroots' x11 backend, with its X server:
// it tiles the program's window across the output, below its tab's title,
// or, with a rule that floats it, centres it; its window manager for X
// clients maps them without a frame. It ignores _NET_CLOSE_WINDOW and
// closes a window on its own command; grim takes its screenshots.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "harness/desktops/driver.h"
#include "harness/expected.h"

namespace {

// The account that runs sway, which refuses to run as root.
const passwd& unprivilegedUser() {
  const passwd* user = getpwnam("nobody");
  if (user == nullptr) {
    throw std::runtime_error("no user nobody to run sway as");
  }
  return *user;
}

// sway's criteria for the program's window: its title, a regular expression
// whose dots match the title's own.
std::string programWindow() { return "[title=\"^" + std::string(expected::title) + "$\"]"; }

class Sway : public Desktop {
 public:
  Sway(const XServer& server, bool floatProgram) : Desktop(server), floating_(floatProgram) {
    startCompositor([&] { launch(); });
  }

  Placement placement(Window /*window*/) const override {
    // Floating, centred on the output; tiled, the whole output but a
    // 2-pixel gap and the tab's title, whose height is its font's (below).
    using namespace expected;
    return {floating_ ? WindowGeometry{(outputWidth - windowWidth) / 2,
                                       (outputHeight - windowHeight) / 2, windowWidth, windowHeight}
                      : WindowGeometry{2, 25, outputWidth - 4, outputHeight - 27},
            false, floating_ ? "centred on the output" : "tiled across the output"};
  }

  bool framesWindows() const override { return false; }

  void closeWindow(Window /*window*/) const override {
    runTool({"swaymsg", "-s", entryStartingWith(runtime(), "sway-ipc."), programWindow() + " kill"},
            {});
  }

  Image compositorScreenshot() const override {
    return screenshotThrough([&](const std::string& folder) {
      runTool({"grim", "-t", "png", folder + "/screen.png"}, waylandClientEnvironment());
      return std::string();
    });
  }

 private:
  std::string configuration() const {
    std::string text = "output X11-1 resolution " + std::to_string(outputWidth) + "x" +
                       std::to_string(outputHeight) +
                       " position 0 0\n"
                       "xwayland enable\n"
                       // Its default, "monospace 10", is whatever fontconfig
                       // finds; the title's height follows the font.
                       "font pango:DejaVu Sans Mono 10\n"
                       // Its X server admits only sway's own user otherwise.
                       "exec xhost +si:localuser:root\n";
    if (floating_) {
      text += "for_window " + programWindow() + " floating enable\n";
    }
    return text;
  }

  void launch() {
    // sway refuses to run as root: it runs as an unprivileged user, in
    // folders of that user's.
    const passwd& user = unprivilegedUser();
    chmod(folder().c_str(), 0711);
    const std::string config = runtime() + "/config";
    std::ofstream(config) << configuration();
    for (const std::string& path : {runtime(), config}) {
      if (chown(path.c_str(), user.pw_uid, user.pw_gid) != 0) {
        throw std::runtime_error("cannot give " + path + " to " + user.pw_name);
      }
    }
    Environment environment = baseEnvironment();
    environment["XDG_RUNTIME_DIR"] = runtime();
    environment["HOME"] = runtime();
    environment["WAYLAND_DISPLAY"] = std::nullopt;
    environment["WLR_BACKENDS"] = "x11";
    environment["WLR_RENDERER"] = "pixman";
    environment["WLR_LIBINPUT_NO_DEVICES"] = "1";
    const DisplayMutex choosing;
    setCompositor(
        start({"setpriv", "--reuid=" + std::to_string(user.pw_uid),
               "--regid=" + std::to_string(user.pw_gid), "--clear-groups", "sway", "-c", config},
              environment));
    takeLockedDisplay("sway");
    // It picks its own socket; the socket's lock file shares its prefix.
    for (const auto& entry : std::filesystem::directory_iterator(runtime())) {
      const std::string name = entry.path().filename();
      if (name.rfind("wayland-", 0) == 0 && entry.is_socket()) {
        setWaylandSocket(name);
      }
    }
  }

  bool floating_;
};

}  // namespace

std::unique_ptr<Desktop> startSway(const XServer& server) {
  return std::make_unique<Sway>(server, false);
}
std::unique_ptr<Desktop> startSwayFloating(const XServer& server) {
  return std::make_unique<Sway>(server, true);
}
