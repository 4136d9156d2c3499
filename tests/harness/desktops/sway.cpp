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
#include <string>
#include <vector>

#include "harness/desktops/driver.h"
#include "harness/expected.h"

namespace {

// An account, copied out of the C library's buffer, which the next look-up
// reuses.
struct Account {
  uid_t uid;
  gid_t gid;
  std::string name;
};

Account account(const passwd* entry, const std::string& which) {
  if (entry == nullptr) {
    throw std::runtime_error("no account for " + which);
  }
  return {entry->pw_uid, entry->pw_gid, entry->pw_name};
}

Account testsUser() { return account(getpwuid(getuid()), "the tests' user"); }

// The account that runs sway: the tests' own, but for root, which sway
// refuses to run as; then nobody.
Account swayUser() { return getuid() == 0 ? account(getpwnam("nobody"), "nobody") : testsUser(); }

// sway's criteria for the program's window: its title, a regular expression
// whose dots match the title's own.
std::string programWindow() { return "[title=\"^" + std::string(expected::title) + "$\"]"; }

class Sway : public Compositor {
 public:
  Sway(const XServer& server, bool floatProgram) : Compositor(server), floating_(floatProgram) {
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

  // sway gives its seat's keyboard to the window it focuses, and its IPC
  // says which that is: the criteria match only if the X window is it.
  bool seatFocuses(Window window) const override {
    Program query({"swaymsg", "-s", ipcSocket(),
                   "[id=" + std::to_string(window) + " con_id=__focused__] nop"},
                  {});
    return query.waitForExit(startTimeout) == 0;
  }

  // Workaround (Debian 13; sway 1.10): it now and then takes its seat's
  // keyboard from the window it has just mapped and focused, and keeps it
  // from it, while its IPC still names the window focused and a click into
  // it changes nothing: focusing its parent and the window again gives it
  // back.
  void refocus(Window window) const override {
    runToSuccess({"swaymsg", "-s", ipcSocket(), "focus parent"}, {});
    runToSuccess({"swaymsg", "-s", ipcSocket(), "[id=" + std::to_string(window) + "] focus"}, {});
  }

  void closeWindow(Window /*window*/) const override {
    runToSuccess({"swaymsg", "-s", ipcSocket(), programWindow() + " kill"}, {});
  }

  Image screenshot() const override {
    return screenshotThrough([&](const std::string& folder) {
      runToSuccess({"grim", "-t", "png", folder + "/screen.png"}, waylandClientEnvironment());
      return std::string();
    });
  }

 private:
  std::string ipcSocket() const { return entryStartingWith(runtime(), "sway-ipc."); }

  std::string configuration() const {
    std::string text = "output X11-1 resolution " + std::to_string(outputWidth) + "x" +
                       std::to_string(outputHeight) +
                       " position 0 0\n"
                       // Its X server at once: started on demand, it runs
                       // with -terminate, which ends it as it resets, and the
                       // next client meets a new one, without xhost's grant.
                       "xwayland force\n"
                       // Its default, "monospace 10", is whatever fontconfig
                       // finds; the title's height follows the font.
                       "font pango:DejaVu Sans Mono 10\n"
                       // Its X server admits only sway's own user otherwise,
                       // which is not the tests' when they run as root.
                       "exec xhost +si:localuser:" +
                       testsUser().name + "\n";
    if (floating_) {
      text += "for_window " + programWindow() + " floating enable\n";
    }
    return text;
  }

  void launch() {
    const Account user = swayUser();
    const std::string config = runtime() + "/config";
    std::ofstream(config) << configuration();
    if (user.uid != getuid()) {
      // Another user's sway reaches its folders through the tests' own, and
      // owns them.
      chmod(folder().c_str(), 0711);
      for (const std::string& path : {runtime(), config}) {
        if (chown(path.c_str(), user.uid, user.gid) != 0) {
          throw std::runtime_error("cannot give " + path + " to " + user.name);
        }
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
    std::vector<std::string> command = {"sway", "-c", config};
    if (user.uid != getuid()) {
      command.insert(command.begin(), {"setpriv", "--reuid=" + std::to_string(user.uid),
                                       "--regid=" + std::to_string(user.gid), "--clear-groups"});
    }
    setCompositor(start(command, environment));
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

std::unique_ptr<Desktop> startTiled(const XServer& server) {
  return std::make_unique<Sway>(server, false);
}
std::unique_ptr<Desktop> startFloating(const XServer& server) {
  return std::make_unique<Sway>(server, true);
}

}  // namespace

// With X displays and processes of its own: a cleanup case. Floating changes
// nothing in how it closes a window or what it leaves.
extern const DesktopKind swayKind = {"Sway", DesktopSuite::desktops,
                                     DesktopCase::closing | DesktopCase::cleanup, startTiled};
extern const DesktopKind swayFloatingKind = {"SwayFloating", DesktopSuite::desktops,
                                             DesktopCase::walkThrough, startFloating};
