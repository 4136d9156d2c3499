// Window managers and a Wayland compositor, started for a test.
#include "support/desktop.h"

#include <X11/keysym.h>
#include <gio/gio.h>
#include <png.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// Long enough for a shell to start, or a tool to run, on a busy two-core
// machine with cold caches.
constexpr Millis startTimeout(60000);
// How long a desktop has to end by itself before it is killed.
constexpr Millis endTimeout(5000);
// How long a compositor has to come up before it is ended and started once
// more: GNOME Shell now and then hangs as it starts, and a second start
// succeeds.
constexpr Millis compositorStartTimeout(45000);
// The size of a compositor's output, nested in the Xvfb.
constexpr int outputWidth = 1024;
constexpr int outputHeight = 768;

// A desktop that did not come up within its bound: it is worth one more start.
class StartTimeout : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string makeFolder(const std::string& path, mode_t mode = 0700) {
  if (mkdir(path.c_str(), mode) != 0) {
    throw std::runtime_error("cannot make " + path);
  }
  return path;
}

// A window manager manages the root's children by redirecting their
// configuration requests to itself, and only one client can.
bool redirectsTheRoot(Display* display) {
  XWindowAttributes root;
  XGetWindowAttributes(display, DefaultRootWindow(display), &root);
  return (root.all_event_masks & SubstructureRedirectMask) != 0;
}

// Whether the window manager frames a window of the test's own within
// `timeout`. A manager that has just taken the screen may still be starting
// up, and openbox, on a machine where it has never run, misses a window
// mapped meanwhile: the window stays unmapped for good. One that has framed
// a window is past that.
// sway's window manager for X clients maps them without a frame.
bool framesANewWindow(Display* display, Millis timeout, bool reparents) {
  const Window root = DefaultRootWindow(display);
  const Window probe = XCreateSimpleWindow(display, root, 0, 0, 16, 16, 0, 0, 0);
  XStoreName(display, probe, "readiness probe");
  XMapWindow(display, probe);
  XSync(display, False);
  const bool framed = waitUntil(
      [&] {
        return (!reparents || parentOf(display, probe) != root) && isViewable(display, probe);
      },
      timeout);
  XDestroyWindow(display, probe);
  XSync(display, False);
  return framed;
}

// twm places a window without a position by hand, grabbing the server until
// then; the program gives its position, but should that ever change, this
// keeps twm from holding every other client up.
constexpr char twmConfiguration[] =
    "RandomPlacement\n"
    "NoGrabServer\n"
    "\"F9\" = : window|frame|title : f.delete\n";

Window firstViewableTopLevel(Display* display) {
  for (Window window : childrenOf(display, DefaultRootWindow(display))) {
    if (isViewable(display, window)) {
      return window;
    }
  }
  return 0;
}

Image readPng(const std::string& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  Image image;
  if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
    return image;
  }
  png.format = PNG_FORMAT_RGB;
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(png));
  if (png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr) == 0) {
    png_image_free(&png);
    return image;
  }
  image.width = int(png.width);
  image.height = int(png.height);
  image.pixels.reserve(bytes.size() / 3);
  for (size_t i = 0; i + 2 < bytes.size(); i += 3) {
    image.pixels.push_back(std::uint32_t(bytes[i]) << 16 | std::uint32_t(bytes[i + 1]) << 8 |
                           bytes[i + 2]);
  }
  return image;
}

// The X displays whose lock names `owner`.
std::vector<int> displaysLockedBy(pid_t owner) {
  std::vector<int> numbers;
  for (const auto& entry : std::filesystem::directory_iterator("/tmp")) {
    const std::string name = entry.path().filename();
    int number = -1;
    char rest = 0;
    if (std::sscanf(name.c_str(), ".X%d-lock%c", &number, &rest) == 1 &&
        displayOwner(number) == owner) {
      numbers.push_back(number);
    }
  }
  return numbers;
}

// A connection to a bus of the desktop's own, for calls into the
// compositor's interfaces; null, with the reason, if it fails.
GDBusConnection* connectToBus(const std::string& address, std::string* reason) {
  GError* error = nullptr;
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (bus == nullptr) {
    *reason = error->message;
    g_error_free(error);
  }
  return bus;
}

// Calls a method; the reply, or null with the reason.
GVariant* callMethod(GDBusConnection* bus, const char* destination, const char* path,
                     const char* interface, const char* method, GVariant* arguments,
                     std::string* reason) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus, destination, path, interface, method,
                                                arguments, nullptr, G_DBUS_CALL_FLAGS_NONE,
                                                int(startTimeout.count()), nullptr, &error);
  if (reply == nullptr) {
    *reason = error->message;
    g_error_free(error);
  }
  return reply;
}

// The path of an entry of `folder` whose name starts with `prefix`, or empty
// if there is none: the files a compositor names for itself.
std::string entryStartingWith(const std::string& folder, const std::string& prefix) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind(prefix, 0) == 0) {
      return entry.path();
    }
  }
  return {};
}

// The account that runs sway, which refuses to run as root.
const passwd& unprivilegedUser() {
  const passwd* user = getpwnam("nobody");
  if (user == nullptr) {
    throw std::runtime_error("no user nobody to run sway as");
  }
  return *user;
}

std::string swayConfiguration(bool floatProgram) {
  std::string text = "output X11-1 resolution " + std::to_string(outputWidth) + "x" +
                     std::to_string(outputHeight) +
                     " position 0 0\n"
                     "xwayland enable\n"
                     // Its X server admits only sway's own user otherwise.
                     "exec xhost +si:localuser:root\n";
  if (floatProgram) {
    text += "for_window [title=\"^Quorvane\"] floating enable\n";
  }
  return text;
}

}  // namespace

bool isCompositor(Shell shell) {
  switch (shell) {
    case Shell::weston:
    case Shell::gnomeShell:
    case Shell::kwin:
    case Shell::sway:
    case Shell::swayFloating:
      return true;
    case Shell::none:
    case Shell::openbox:
    case Shell::xfwm4:
    case Shell::twm:
      break;
  }
  return false;
}

Desktop::Desktop(const XServer& server, Shell shell)
    : server_(server), shell_(shell), clientName_(server.name()), client_(server.display()) {
  char folder[] = "/tmp/quorvane-desktop-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  home_ = folder;
  try {
    const Environment environment = {{"DISPLAY", server.name()},
                                     {"XDG_CONFIG_HOME", makeFolder(home_ + "/config")}};
    switch (shell) {
      case Shell::none:
        break;
      case Shell::openbox:
        start({"openbox", "--sm-disable"}, environment);
        waitForWindowManager(server_.display());
        break;
      case Shell::xfwm4: {
        // xfwm4 reads its settings over D-Bus and exits without a session
        // bus; the bus starts the settings service, in the same group.
        Environment withBus = environment;
        withBus["DBUS_SESSION_BUS_ADDRESS"] = startBus(home_ + "/bus", environment);
        start({"xfwm4", "--compositor=off"}, withBus);
        waitForWindowManager(server_.display());
        break;
      }
      case Shell::twm: {
        const std::string rc = home_ + "/twmrc";
        std::ofstream(rc) << twmConfiguration;
        start({"twm", "-f", rc}, environment);
        waitForWindowManager(server_.display());
        break;
      }
      case Shell::weston:
      case Shell::gnomeShell:
      case Shell::kwin:
      case Shell::sway:
      case Shell::swayFloating:
        startCompositor(environment);
        break;
    }
  } catch (...) {
    end();
    throw;
  }
}

void Desktop::startCompositor(const Environment& environment) {
  for (int attempt = 1;; ++attempt) {
    makeFolder(home_ + "/run" + std::to_string(attempt));
    runtime_ = home_ + "/run" + std::to_string(attempt);
    try {
      switch (shell_) {
        case Shell::weston:
          startWeston(environment);
          break;
        case Shell::gnomeShell:
          startGnomeShell(environment);
          break;
        case Shell::kwin:
          startKwin(environment);
          break;
        default:
          startSway(environment);
          break;
      }
      // Its X server may take connections and never answer them (GNOME's
      // now and then does), which would hold the connection up for good.
      {
        Watchdog deadline(compositorStartTimeout);
        deadline.guard(group());
        try {
          attachToXwayland();
        } catch (const std::exception&) {
          // Whatever failed once the deadline had killed it.
          if (!deadline.fired()) {
            throw;
          }
        }
        if (deadline.fired()) {
          throw StartTimeout("its X server did not answer within " +
                             std::to_string(compositorStartTimeout.count() / 1000) + " s");
        }
      }
      return;
    } catch (const StartTimeout& timeout) {
      if (attempt == 2) {
        throw;
      }
      std::printf("The compositor did not come up (%s); ended and started once more.\n",
                  timeout.what());
      std::fflush(stdout);
      endProcesses();
    }
  }
}

void Desktop::start(const std::vector<std::string>& command, const Environment& environment) {
  const pid_t group = processes_.empty() ? 0 : processes_.front()->group();
  processes_.push_back(std::make_unique<Program>(command, environment, std::string(), group));
}

void Desktop::waitForWindowManager(Display* display) const {
  // Each try maps a new window, in case the one before was missed.
  const auto ready = [&] {
    return redirectsTheRoot(display) &&
           framesANewWindow(display, Millis(2000),
                            shell_ != Shell::sway && shell_ != Shell::swayFloating);
  };
  if (!waitUntil(ready, isCompositor(shell_) ? compositorStartTimeout : startTimeout)) {
    if (isCompositor(shell_)) {
      throw StartTimeout("its window manager for X clients did not start");
    }
    throw std::runtime_error("the window manager did not start: " + errorOutput());
  }
}

void Desktop::startWeston(Environment environment) {
  // The x11 backend draws the output in a window on the Xvfb and takes its
  // seat from it, so input reaches the compositor the way a user's does.
  const std::string log = runtime_ + "/weston.log";
  environment["XDG_RUNTIME_DIR"] = runtime_;
  environment["WAYLAND_DISPLAY"] = std::nullopt;
  // Weston takes a display number for its X server as it starts, as the
  // suite's own X servers do.
  const DisplayChoice choosing;
  start({"weston", "--backend=x11-backend.so", "--xwayland", "--socket=" + waylandSocket_,
         "--width=" + std::to_string(outputWidth), "--height=" + std::to_string(outputHeight),
         "--log=" + log,
         // lets weston-screenshooter take screenshots
         "--debug"},
        environment);
  compositor_ = processes_.back()->pid();
  const std::string listening = "xserver listening on display ";
  std::string text;
  if (!waitUntil(
          [&] {
            text = readFile(log);
            return text.find(listening) != std::string::npos || !processes_.back()->running();
          },
          startTimeout) ||
      text.find(listening) == std::string::npos) {
    throw std::runtime_error("weston did not start its X server: " + text +
                             processes_.back()->errorOutput());
  }
  const size_t at = text.find(listening) + listening.size();
  clientName_ = text.substr(at, text.find_first_of(" \n", at) - at);
  displays_ = {displayNumber(clientName_)};
  if (displayOwner(displays_.front()) != compositor_) {
    throw std::runtime_error("weston does not hold the lock of " + clientName_ + ": " + text);
  }
}

void Desktop::startGnomeShell(Environment environment) {
  // A session bus of its own, and a second bus in place of the system's:
  // with no seats it looks for logind there.
  sessionBus_ = startBus(runtime_ + "/bus", environment);
  environment = sessionEnvironment(environment);
  environment["DBUS_SYSTEM_BUS_ADDRESS"] = startBus(runtime_ + "/system-bus", environment);
  // Settings in memory: nothing of the user's is read or written.
  environment["GSETTINGS_BACKEND"] = "memory";
  environment["NO_AT_BRIDGE"] = "1";
  environment["MUTTER_DEBUG_DUMMY_MODE_SPECS"] =
      std::to_string(outputWidth) + "x" + std::to_string(outputHeight);
  // It takes two display numbers, one for clients and one for its own
  // services, as it starts.
  const DisplayChoice choosing;
  start({"gnome-shell", "--nested", "--wayland", "--wayland-display=" + waylandSocket_},
        environment);
  compositor_ = processes_.back()->pid();
  const std::string announced = "Using public X11 display ";
  std::string text;
  if (!waitUntil(
          [&] {
            text = processes_.back()->errorOutput();
            return text.find(announced) != std::string::npos || !processes_.back()->running();
          },
          compositorStartTimeout)) {
    throw StartTimeout("gnome-shell named no X display within " +
                       std::to_string(compositorStartTimeout.count() / 1000) + " s");
  }
  if (text.find(announced) == std::string::npos) {
    throw std::runtime_error("gnome-shell ended as it started: " + text);
  }
  const size_t at = text.find(announced) + announced.size();
  clientName_ = text.substr(at, text.find_first_of(", \n", at) - at);
  displays_ = displaysLockedBy(compositor_);
  if (displayOwner(displayNumber(clientName_)) != compositor_) {
    throw std::runtime_error("gnome-shell does not hold the lock of " + clientName_ + ": " + text);
  }
  // Its X server wants the cookie it writes for its clients.
  if (!waitUntil(
          [&] {
            xauthority_ = entryStartingWith(runtime_, ".mutter-Xwaylandauth.");
            return !xauthority_.empty();
          },
          compositorStartTimeout)) {
    throw StartTimeout("gnome-shell wrote no X cookie");
  }
  setenv("XAUTHORITY", xauthority_.c_str(), 1);
}

void Desktop::startKwin(Environment environment) {
  sessionBus_ = startBus(runtime_ + "/bus", environment);
  environment = sessionEnvironment(environment);
  // The installed binary carries a file capability (cap_sys_resource) that a
  // container may refuse to grant; a copy carries none.
  const std::string kwin = runtime_ + "/kwin_wayland";
  std::filesystem::copy_file("/usr/bin/kwin_wayland", kwin);
  const DisplayChoice choosing;
  start({kwin, "--x11-display", server_.name(), "--xwayland", "--socket", waylandSocket_, "--width",
         std::to_string(outputWidth), "--height", std::to_string(outputHeight)},
        environment);
  compositor_ = processes_.back()->pid();
  waitForLockedDisplay("kwin_wayland");
}

void Desktop::startSway(Environment environment) {
  // sway refuses to run as root: it runs as an unprivileged user, in
  // folders of that user's.
  const passwd& user = unprivilegedUser();
  chmod(home_.c_str(), 0711);
  const std::string config = runtime_ + "/config";
  std::ofstream(config) << swayConfiguration(shell_ == Shell::swayFloating);
  for (const std::string& path : {runtime_, config}) {
    if (chown(path.c_str(), user.pw_uid, user.pw_gid) != 0) {
      throw std::runtime_error("cannot give " + path + " to " + user.pw_name);
    }
  }
  environment["XDG_RUNTIME_DIR"] = runtime_;
  environment["HOME"] = runtime_;
  environment["WAYLAND_DISPLAY"] = std::nullopt;
  environment["WLR_BACKENDS"] = "x11";
  environment["WLR_RENDERER"] = "pixman";
  environment["WLR_LIBINPUT_NO_DEVICES"] = "1";
  const DisplayChoice choosing;
  start({"setpriv", "--reuid=" + std::to_string(user.pw_uid),
         "--regid=" + std::to_string(user.pw_gid), "--clear-groups", "sway", "-c", config},
        environment);
  compositor_ = processes_.back()->pid();
  waitForLockedDisplay("sway");
  // Its socket's lock file shares the socket's prefix.
  for (const auto& entry : std::filesystem::directory_iterator(runtime_)) {
    const std::string name = entry.path().filename();
    if (name.rfind("wayland-", 0) == 0 && entry.is_socket()) {
      waylandSocket_ = name;
    }
  }
}

std::string Desktop::startBus(const std::string& socket, const Environment& environment) {
  start({"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + socket}, environment);
  if (!waitUntil([&] { return std::filesystem::exists(socket); }, startTimeout)) {
    throw std::runtime_error("the D-Bus daemon on " + socket + " did not start");
  }
  return "unix:path=" + socket;
}

Environment Desktop::sessionEnvironment(Environment environment) const {
  environment["XDG_RUNTIME_DIR"] = runtime_;
  environment["HOME"] = home_;
  environment["XDG_DATA_HOME"] = home_ + "/data";
  environment["XDG_CACHE_HOME"] = home_ + "/cache";
  environment["DBUS_SESSION_BUS_ADDRESS"] = sessionBus_;
  environment["WAYLAND_DISPLAY"] = std::nullopt;
  return environment;
}

void Desktop::waitForLockedDisplay(const std::string& name) {
  if (!waitUntil(
          [&] {
            displays_ = displaysLockedBy(compositor_);
            return !displays_.empty() || !processes_.back()->running();
          },
          compositorStartTimeout)) {
    throw StartTimeout(name + " took no X display within " +
                       std::to_string(compositorStartTimeout.count() / 1000) + " s");
  }
  if (displays_.empty()) {
    throw std::runtime_error(name + " ended as it started: " + processes_.back()->errorOutput());
  }
  clientName_ = ":" + std::to_string(displays_.front());
}

void Desktop::attachToXwayland() {
  // The compositor starts its X server, then its window manager for X
  // clients; sway's admits the test only once its configuration has run
  // xhost.
  if (!waitUntil([&] { return (client_ = XOpenDisplay(clientName_.c_str())) != nullptr; },
                 compositorStartTimeout)) {
    throw StartTimeout("cannot connect to the compositor's X server on " + clientName_);
  }
  // Should the compositor die (or a watchdog end it), requests to its X
  // server fail, and the test goes on to fail and clean up, rather than
  // exit on the spot as Xlib would.
  XSetIOErrorExitHandler(
      client_, [](Display*, void*) {}, nullptr);
  waitForWindowManager(client_);
  // The compositor's output is the only window on the Xvfb.
  if (!waitUntil([&] { return (outputWindow_ = firstViewableTopLevel(server_.display())) != 0; },
                 startTimeout)) {
    throw std::runtime_error("the compositor's output window did not show");
  }
  if (shell_ == Shell::gnomeShell) {
    // It starts in the overview, which would cover the program's window;
    // leave it, as a user does, until it stays left.
    std::string reason;
    GDBusConnection* bus = connectToBus(sessionBus_, &reason);
    if (bus == nullptr) {
      throw std::runtime_error("cannot reach gnome-shell's session bus: " + reason);
    }
    const auto overviewActive = [&] {
      GVariant* reply =
          callMethod(bus, "org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties",
                     "Get", g_variant_new("(ss)", "org.gnome.Shell", "OverviewActive"), &reason);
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
          GVariant* reply = callMethod(bus, "org.gnome.Shell", "/org/gnome/Shell",
                                       "org.freedesktop.DBus.Properties", "Set",
                                       g_variant_new("(ssv)", "org.gnome.Shell", "OverviewActive",
                                                     g_variant_new_boolean(FALSE)),
                                       &reason);
          if (reply != nullptr) {
            g_variant_unref(reply);
          }
          sleepFor(Millis(500));
          return !overviewActive();
        },
        compositorStartTimeout);
    g_object_unref(bus);
    if (!left) {
      throw StartTimeout("gnome-shell stayed in its overview: " + reason);
    }
  }
}

Desktop::~Desktop() { end(); }

void Desktop::end() {
  endProcesses();
  std::filesystem::remove_all(home_);
}

void Desktop::endProcesses() {
  if (client_ != nullptr && client_ != server_.display()) {
    XCloseDisplay(client_);
  }
  client_ = nullptr;
  outputWindow_ = 0;
  if (compositor_ > 0) {
    // The compositor first, and alone, so that a crash of its own as it
    // stops is seen and reported; it is the stack's, not the program's.
    for (const std::unique_ptr<Program>& process : processes_) {
      if (process->pid() != compositor_ || !process->running()) {
        continue;
      }
      kill(compositor_, SIGTERM);
      waitUntil([&] { return !process->running(); }, endTimeout);
      const int signal = process->terminationSignal();
      if (signal != 0 && signal != SIGTERM && signal != SIGKILL) {
        std::printf("The compositor crashed as it was stopped (%s); not the program's fault.\n",
                    strsignal(signal));
        std::fflush(stdout);
      }
    }
  }
  // The whole group ends before the folder it works in goes: a settings
  // service writes its settings there as it ends.
  if (!processes_.empty()) {
    processes_.front()->end(endTimeout);
  }
  processes_.clear();
  // A compositor that was killed, or crashed, leaves its X servers' locks
  // and sockets behind.
  for (int number : displays_) {
    removeDisplayFiles(number, compositor_);
  }
  displays_.clear();
  compositor_ = 0;
  if (!xauthority_.empty()) {
    unsetenv("XAUTHORITY");
    xauthority_.clear();
  }
}

Environment Desktop::clientEnvironment() const {
  Environment environment = {{"DISPLAY", clientName_}};
  if (isCompositor(shell_)) {
    environment["XDG_RUNTIME_DIR"] = runtime_;
  }
  if (!xauthority_.empty()) {
    environment["XAUTHORITY"] = xauthority_;
  }
  return environment;
}

Environment Desktop::waylandClientEnvironment() const {
  return {{"WAYLAND_DISPLAY", waylandSocket_}, {"XDG_RUNTIME_DIR", runtime_}};
}

std::string Desktop::errorOutput() const {
  std::string text;
  for (const std::unique_ptr<Program>& process : processes_) {
    text += process->errorOutput();
  }
  return text;
}

pid_t Desktop::group() const { return processes_.empty() ? 0 : processes_.front()->group(); }

Window Desktop::frameOf(Window window) const {
  const Window root = DefaultRootWindow(client_);
  for (Window parent = parentOf(client_, window); parent != 0 && parent != root;
       parent = parentOf(client_, window)) {
    window = parent;
  }
  return window;
}

void Desktop::pointInto(Window window) const {
  const WindowGeometry where = geometryOf(client_, window);
  int x = where.x + where.width / 2;
  int y = where.y + where.height / 2;
  if (isCompositor(shell_)) {
    // The compositor's output fills its window on the Xvfb from the corner,
    // and weston follows the pointer only once the pointer has entered that
    // window: the Xvfb starts with the pointer already inside.
    const WindowGeometry output = geometryOf(server_.display(), outputWindow_);
    movePointer(server_.display(), output.x + output.width + 10, output.y + output.height + 10);
    x += output.x;
    y += output.y;
  }
  movePointer(server_.display(), x, y);
}

void Desktop::closeWindow(Window window) const {
  switch (shell_) {
    case Shell::openbox:
    case Shell::xfwm4:
    case Shell::gnomeShell:
    case Shell::kwin: {
      // _NET_CLOSE_WINDOW, as a panel or task switcher sends it.
      std::ostringstream id;
      id << "0x" << std::hex << window;
      Program wmctrl({"wmctrl", "-i", "-c", id.str()}, clientEnvironment());
      if (wmctrl.waitForExit(startTimeout) != 0) {
        throw std::runtime_error("wmctrl failed: " + wmctrl.errorOutput());
      }
      break;
    }
    case Shell::twm:
      pointInto(window);
      tapKey(server_.display(), XK_F9);
      break;
    case Shell::sway:
    case Shell::swayFloating: {
      // sway ignores _NET_CLOSE_WINDOW; its own command closes the window.
      Program swaymsg(
          {"swaymsg", "-s", entryStartingWith(runtime_, "sway-ipc."), "[title=\"^Quorvane\"] kill"},
          {});
      if (swaymsg.waitForExit(startTimeout) != 0) {
        throw std::runtime_error("swaymsg failed: " + swaymsg.errorOutput());
      }
      break;
    }
    case Shell::none:
    case Shell::weston:
      throw std::logic_error("no window manager here to close a window");
  }
}

Image Desktop::compositorScreenshot() const {
  const std::string folder = makeFolder(home_ + "/screenshot");
  const std::string path = folder + "/screen.png";
  std::string failure;
  Image image;
  switch (shell_) {
    case Shell::weston: {
      Program shooter({"weston-screenshooter"}, waylandClientEnvironment(), folder);
      if (shooter.waitForExit(startTimeout) != 0) {
        failure = "weston-screenshooter failed: " + shooter.errorOutput();
      }
      for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        image = readPng(entry.path());
      }
      break;
    }
    case Shell::sway:
    case Shell::swayFloating: {
      Program grim({"grim", "-t", "png", path}, waylandClientEnvironment());
      if (grim.waitForExit(startTimeout) != 0) {
        failure = "grim failed: " + grim.errorOutput();
      }
      image = readPng(path);
      break;
    }
    case Shell::gnomeShell: {
      // The shell takes screenshots only for the screenshot tool's name.
      GDBusConnection* bus = connectToBus(sessionBus_, &failure);
      if (bus == nullptr) {
        break;
      }
      GVariant* owned =
          callMethod(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                     "RequestName", g_variant_new("(su)", "org.gnome.Screenshot", 4u), &failure);
      GVariant* reply =
          owned == nullptr
              ? nullptr
              : callMethod(bus, "org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                           "org.gnome.Shell.Screenshot", "Screenshot",
                           g_variant_new("(bbs)", FALSE, FALSE, path.c_str()), &failure);
      for (GVariant* variant : {owned, reply}) {
        if (variant != nullptr) {
          g_variant_unref(variant);
        }
      }
      g_object_unref(bus);
      image = readPng(path);
      break;
    }
    case Shell::kwin:
      // Nested in the Xvfb, KWin composites with QPainter (its X11 backend
      // needs EGL to bind pixmaps, which the Xvfb's Mesa cannot), and then
      // offers no screenshot interface. What it shows is what it draws into
      // its output window there.
      image = capture(server_.display(), outputWindow_);
      break;
    case Shell::none:
    case Shell::openbox:
    case Shell::xfwm4:
    case Shell::twm:
      std::filesystem::remove_all(folder);
      throw std::logic_error("no compositor here to take a screenshot");
  }
  std::filesystem::remove_all(folder);
  if (image.pixels.empty()) {
    throw std::runtime_error("the compositor's screenshot failed: " + failure);
  }
  return image;
}
