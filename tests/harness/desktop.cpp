// What every desktop shares: its folder, its process group, its buses, the
// X server its clients use and its end.
#include "harness/desktop.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "harness/desktops/driver.h"
#include "harness/expected.h"

namespace {

// Whether the window manager frames a window of the test's own within
// `timeout`. A manager that has just taken the screen may still be starting
// up, and openbox, on a machine where it has never run, misses a window
// mapped meanwhile: the window stays unmapped for good. One that has framed
// a window is past that.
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

// A window manager manages the root's children by redirecting their
// configuration requests to itself, and only one client can.
bool redirectsTheRoot(Display* display) {
  XWindowAttributes root;
  XGetWindowAttributes(display, DefaultRootWindow(display), &root);
  return (root.all_event_masks & SubstructureRedirectMask) != 0;
}

}  // namespace

std::string makeFolder(const std::string& path, mode_t mode) {
  if (mkdir(path.c_str(), mode) != 0) {
    throw std::runtime_error("cannot make " + path);
  }
  return path;
}

std::string entryStartingWith(const std::string& folder, const std::string& prefix) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind(prefix, 0) == 0) {
      return entry.path();
    }
  }
  return {};
}

Bus::Bus(const std::string& address) {
  GError* error = nullptr;
  connection_ = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (connection_ == nullptr) {
    const std::string reason = error->message;
    g_error_free(error);
    throw std::runtime_error("cannot reach the bus at " + address + ": " + reason);
  }
}

Bus::~Bus() { g_object_unref(connection_); }

GVariant* Bus::call(const char* destination, const char* path, const char* interface,
                    const char* method, GVariant* arguments, std::string* reason) const {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(connection_, destination, path, interface, method,
                                                arguments, nullptr, G_DBUS_CALL_FLAGS_NONE,
                                                int(Millis(60000).count()), nullptr, &error);
  if (reply == nullptr) {
    *reason = error->message;
    g_error_free(error);
  }
  return reply;
}

std::vector<DesktopKind> desktopKindsWhere(const std::function<bool(const DesktopKind&)>& chosen) {
  std::vector<DesktopKind> kinds;
  std::copy_if(desktopKinds().begin(), desktopKinds().end(), std::back_inserter(kinds), chosen);
  return kinds;
}

const DesktopKind& desktopKindNamed(const std::string& name) {
  for (const DesktopKind& kind : desktopKinds()) {
    if (kind.name == name) {
      return kind;
    }
  }
  throw std::logic_error("no desktop named " + name);
}

Desktop::Desktop(const XServer& server)
    : server_(server),
      home_(temporaryFolder("quorvane-desktop")),
      clientName_(server.name()),
      client_(server.display()) {
  makeFolder(home_ + "/config");
}

Desktop::~Desktop() {
  endProcesses();
  std::filesystem::remove_all(home_);
}

Environment Desktop::baseEnvironment() const {
  return {{"DISPLAY", server_.name()}, {"XDG_CONFIG_HOME", home_ + "/config"}};
}

Program& Desktop::start(const std::vector<std::string>& command, const Environment& environment) {
  const pid_t group = processes_.empty() ? 0 : processes_.front()->group();
  processes_.push_back(std::make_unique<Program>(command, environment, std::string(), group));
  return *processes_.back();
}

std::string Desktop::startBus(const std::string& socket, const Environment& environment) {
  start({"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + socket}, environment);
  // It makes the socket's file as it binds it, before it listens.
  if (!waitUntil([&] { return listening(socket); }, startTimeout)) {
    throw std::runtime_error("the D-Bus daemon on " + socket + " did not start");
  }
  return "unix:path=" + socket;
}

bool Desktop::windowManagerReady(Display* display, Millis timeout) const {
  // Each try maps a new window, in case the one before was missed.
  return waitUntil(
      [&] {
        return redirectsTheRoot(display) &&
               framesANewWindow(display, Millis(2000), framesWindows());
      },
      timeout);
}

void Desktop::waitForWindowManager() const {
  if (!windowManagerReady(server_.display(), startTimeout)) {
    throw std::runtime_error("the window manager did not start: " + errorOutput());
  }
}

Placement Desktop::belowTitleBar(Window window, int minimumTitleBar) const {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  const Atom extents = XInternAtom(client_, "_NET_FRAME_EXTENTS", False);
  Placement placement;
  if (XGetWindowProperty(client_, window, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                         &left, &data) != Success ||
      data == nullptr || count != 4 || format != 32) {
    if (data != nullptr) {
      XFree(data);
    }
    placement.clientArea = WindowGeometry{-1, -1, 0, 0};
    placement.basis = "no frame declared";
    return placement;
  }
  // Format 32 comes as longs.
  const long* borders = reinterpret_cast<const long*>(data);
  const int leftBorder = int(borders[0]);
  const int topBorder = int(borders[2]);
  placement.basis = "the frame declared as " + std::to_string(borders[0]) + ", " +
                    std::to_string(borders[1]) + ", " + std::to_string(borders[2]) + ", " +
                    std::to_string(borders[3]) + " (left, right, top, bottom)";
  XFree(data);
  placement.clientArea =
      topBorder >= minimumTitleBar
          ? WindowGeometry{expected::windowX + leftBorder, expected::windowY + topBorder,
                           expected::windowWidth, expected::windowHeight}
          : WindowGeometry{-1, -1, 0, 0};
  if (topBorder < minimumTitleBar) {
    placement.basis += ", with no title bar";
  }
  return placement;
}

void Desktop::askToClose(Window window) const {
  std::ostringstream id;
  id << "0x" << std::hex << window;
  runToSuccess({"wmctrl", "-i", "-c", id.str()}, clientEnvironment());
}

void Desktop::useClientDisplay(const std::string& name, Display* display) {
  clientName_ = name;
  client_ = display;
}

void Desktop::closeClientDisplay() {
  if (client_ != nullptr && client_ != server_.display()) {
    // Its server may be gone already: a test that cut the desktop short.
    closeDisplay(client_);
  }
  clientName_ = server_.name();
  client_ = server_.display();
}

void Desktop::endProcesses() {
  closeClientDisplay();
  // The whole group ends before the folder it works in goes: a settings
  // service writes its settings there as it ends.
  if (!processes_.empty()) {
    processes_.front()->end(endTimeout);
  }
  processes_.clear();
}

Environment Desktop::clientEnvironment() const { return {{"DISPLAY", clientName_}}; }

Host Desktop::host() const {
  return {&server_,       client_,
          inputDisplay(), clientEnvironment(),
          false,          [this] { return errorOutput(); }};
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
  movePointer(inputDisplay(), where.middleX(), where.middleY());
}

bool Desktop::focus(Window window) const {
  // The test listens for keys on the window too, beside the program: a key
  // it sees arrive there is the one signal that the desktop's whole path,
  // from the Xvfb's seat through the compositor to its X server, is open.
  XSelectInput(client_, window, KeyPressMask);
  const auto keyArrived = [&] {
    XSync(client_, False);
    XEvent event;
    bool arrived = false;
    while (XCheckTypedWindowEvent(client_, window, KeyPress, &event) != 0) {
      arrived = true;
    }
    return arrived;
  };
  const bool focused = waitUntil(
      [&] {
        pointInto(window);
        pressButton(server_.display(), 1, true);
        pressButton(server_.display(), 1, false);
        // A compositor's window manager gives the focus to a window by
        // name: until it has, its X server's focus is where it started,
        // following the pointer, and its seat sends keys to no window.
        if (!waitUntil(
                [&] {
                  return keysReach(client_, window, keysFollowThePointer()) && seatFocuses(window);
                },
                Millis(2000))) {
          return false;
        }
        keyArrived();
        // Shift, which the program ignores, as it ignores all but its keys.
        tapKey(inputDisplay(), XK_Shift_L);
        if (waitUntil(keyArrived, Millis(2000))) {
          return true;
        }
        refocus(window);
        return false;
      },
      Millis(30000));
  XSelectInput(client_, window, NoEventMask);
  keyArrived();
  return focused;
}

void Desktop::closeWindow(Window /*window*/) const {
  throw std::logic_error("no window manager here to close a window");
}
