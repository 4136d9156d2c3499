// Window managers and a Wayland compositor, started for a test.
#include "support/desktop.h"

#include <X11/keysym.h>
#include <png.h>
#include <sys/stat.h>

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
bool framesANewWindow(Display* display, Millis timeout) {
  const Window root = DefaultRootWindow(display);
  const Window probe = XCreateSimpleWindow(display, root, 0, 0, 16, 16, 0, 0, 0);
  XStoreName(display, probe, "readiness probe");
  XMapWindow(display, probe);
  XSync(display, False);
  const bool framed = waitUntil(
      [&] { return parentOf(display, probe) != root && isViewable(display, probe); }, timeout);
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

}  // namespace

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
        const std::string bus = "unix:path=" + home_ + "/bus";
        start({"dbus-daemon", "--session", "--nofork", "--address=" + bus}, environment);
        if (!waitUntil([&] { return std::filesystem::exists(home_ + "/bus"); }, startTimeout)) {
          throw std::runtime_error("the D-Bus session did not start");
        }
        Environment withBus = environment;
        withBus["DBUS_SESSION_BUS_ADDRESS"] = bus;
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
        startWeston(environment);
        break;
    }
  } catch (...) {
    end();
    throw;
  }
}

void Desktop::start(const std::vector<std::string>& command, const Environment& environment) {
  const pid_t group = processes_.empty() ? 0 : processes_.front()->group();
  processes_.push_back(std::make_unique<Program>(command, environment, std::string(), group));
}

void Desktop::waitForWindowManager(Display* display) const {
  // Each try maps a new window, in case the one before was missed.
  const auto ready = [&] {
    return redirectsTheRoot(display) && framesANewWindow(display, Millis(2000));
  };
  if (!waitUntil(ready, startTimeout)) {
    throw std::runtime_error("the window manager did not start: " + errorOutput());
  }
}

void Desktop::startWeston(Environment environment) {
  // The x11 backend draws the output in a window on the Xvfb and takes its
  // seat from it, so input reaches the compositor the way a user's does.
  makeFolder(home_ + "/runtime");
  waylandSocket_ = "wayland-quorvane";
  const std::string log = home_ + "/weston.log";
  environment["XDG_RUNTIME_DIR"] = home_ + "/runtime";
  environment["WAYLAND_DISPLAY"] = std::nullopt;
  {
    // Weston takes a display number for its X server as it starts, as the
    // suite's own X servers do.
    const DisplayChoice choosing;
    start({"weston", "--backend=x11-backend.so", "--xwayland", "--socket=" + waylandSocket_,
           "--width=1024", "--height=768", "--log=" + log,
           // lets weston-screenshooter take screenshots
           "--debug"},
          environment);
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
    westonDisplay_ = displayNumber(clientName_);
    if (displayOwner(westonDisplay_) != processes_.back()->pid()) {
      throw std::runtime_error("weston does not hold the lock of " + clientName_ + ": " + text);
    }
  }
  // Weston starts its X server on the first connection, then its window
  // manager for X clients.
  waitUntil([&] { return (client_ = XOpenDisplay(clientName_.c_str())) != nullptr; }, startTimeout);
  if (client_ == nullptr) {
    throw std::runtime_error("cannot connect to weston's X server on " + clientName_);
  }
  // Should the compositor die (or a watchdog end it), requests to its X
  // server fail, and the test goes on to fail and clean up, rather than
  // exit on the spot as Xlib would.
  XSetIOErrorExitHandler(
      client_, [](Display*, void*) {}, nullptr);
  waitForWindowManager(client_);
  // Weston's is the only window on the Xvfb.
  waitUntil([&] { return (westonWindow_ = firstViewableTopLevel(server_.display())) != 0; },
            startTimeout);
  if (westonWindow_ == 0) {
    throw std::runtime_error("weston's output window did not show");
  }
}

Desktop::~Desktop() { end(); }

void Desktop::end() {
  if (client_ != nullptr && client_ != server_.display()) {
    XCloseDisplay(client_);
  }
  client_ = nullptr;
  // The whole group ends before the folder it works in goes: a settings
  // service writes its settings there as it ends.
  if (!processes_.empty()) {
    const pid_t weston = processes_.front()->pid();
    processes_.front()->end(endTimeout);
    // Killed, weston leaves its X server's lock and socket behind.
    removeDisplayFiles(westonDisplay_, weston);
  }
  processes_.clear();
  std::filesystem::remove_all(home_);
}

Environment Desktop::clientEnvironment() const {
  Environment environment = {{"DISPLAY", clientName_}};
  if (shell_ == Shell::weston) {
    environment["XDG_RUNTIME_DIR"] = home_ + "/runtime";
  }
  return environment;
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
  if (shell_ == Shell::weston) {
    // The compositor's output fills its window on the Xvfb from the corner,
    // and it follows the pointer only once the pointer has entered that
    // window: the Xvfb starts with the pointer already inside.
    const WindowGeometry output = geometryOf(server_.display(), westonWindow_);
    movePointer(server_.display(), output.x + output.width + 10, output.y + output.height + 10);
    x += output.x;
    y += output.y;
  }
  movePointer(server_.display(), x, y);
}

void Desktop::closeWindow(Window window) const {
  switch (shell_) {
    case Shell::openbox:
    case Shell::xfwm4: {
      // _NET_CLOSE_WINDOW, as a panel or task switcher sends it.
      std::ostringstream id;
      id << "0x" << std::hex << window;
      Program wmctrl({"wmctrl", "-i", "-c", id.str()}, {{"DISPLAY", server_.name()}});
      if (wmctrl.waitForExit(startTimeout) != 0) {
        throw std::runtime_error("wmctrl failed: " + wmctrl.errorOutput());
      }
      break;
    }
    case Shell::twm:
      pointInto(window);
      tapKey(server_.display(), XK_F9);
      break;
    case Shell::none:
    case Shell::weston:
      throw std::logic_error("no window manager here to close a window");
  }
}

Image Desktop::compositorScreenshot() const {
  if (shell_ != Shell::weston) {
    throw std::logic_error("no compositor here to take a screenshot");
  }
  const std::string folder = makeFolder(home_ + "/screenshot");
  Program shooter({"weston-screenshooter"},
                  {{"WAYLAND_DISPLAY", waylandSocket_}, {"XDG_RUNTIME_DIR", home_ + "/runtime"}},
                  folder);
  const int status = shooter.waitForExit(startTimeout);
  Image image;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    image = readPng(entry.path());
  }
  std::filesystem::remove_all(folder);
  if (status != 0 || image.pixels.empty()) {
    throw std::runtime_error("weston-screenshooter failed: " + shooter.errorOutput());
  }
  return image;
}
