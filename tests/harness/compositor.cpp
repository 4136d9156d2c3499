// What the compositors share: their start and restart, their runtime folder,
// sockets and buses, their X server and their end.
#include "harness/compositor.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "harness/desktops/driver.h"
#include "harness/picture.h"
#include "harness/x_display.h"

namespace {

Window firstViewableTopLevel(Display* display) {
  for (Window window : childrenOf(display, DefaultRootWindow(display))) {
    if (isViewable(display, window)) {
      return window;
    }
  }
  return 0;
}

// The X displays whose lock names `owner`.
std::vector<int> displaysLockedBy(pid_t owner) {
  std::vector<int> numbers;
  for (const auto& [number, holder] : displayLocks()) {
    if (holder == owner) {
      numbers.push_back(number);
    }
  }
  return numbers;
}

}  // namespace

Compositor::Compositor(const XServer& server) : Desktop(server) {}

Compositor::~Compositor() { endCompositor(); }

Display* Compositor::inputDisplay() const {
  return headless_ ? clientDisplay() : server().display();
}

Environment Compositor::clientEnvironment() const {
  Environment environment = Desktop::clientEnvironment();
  environment["XDG_RUNTIME_DIR"] = runtime_;
  if (!xauthority_.empty()) {
    environment["XAUTHORITY"] = xauthority_;
  }
  return environment;
}

void Compositor::pointInto(Window window) const {
  if (headless_) {
    Desktop::pointInto(window);
    return;
  }
  // The compositor's output fills its window on the Xvfb from the corner,
  // and weston follows the pointer only once the pointer has entered that
  // window: the Xvfb starts with the pointer already inside.
  const WindowGeometry where = geometryOf(clientDisplay(), window);
  const WindowGeometry output = geometryOf(server().display(), outputWindow_);
  movePointer(server().display(), output.x + output.width + 10, output.y + output.height + 10);
  movePointer(inputDisplay(), output.x + where.middleX(), output.y + where.middleY());
}

std::vector<std::pair<int, pid_t>> Compositor::displaysHeld() const {
  std::vector<std::pair<int, pid_t>> held;
  held.reserve(displays_.size());
  for (int number : displays_) {
    held.emplace_back(number, compositor_);
  }
  return held;
}

void Compositor::startCompositor(const std::function<void()>& launch,
                                 const std::function<void()>& settle) {
  for (int attempt = 1;; ++attempt) {
    runtime_ = makeFolder(folder() + "/run" + std::to_string(attempt));
    try {
      launch();
      // Its X server may take connections and never answer them (GNOME's
      // now and then does), which would hold the connection up for good.
      // The waits end a little before the deadline, so that one that only
      // ran out of time ends in one more start, not a broken connection.
      const auto until = std::chrono::steady_clock::now() + compositorStartTimeout;
      Watchdog deadline(compositorStartTimeout + Millis(10000));
      deadline.guard(group());
      try {
        attachToXwayland(until);
        if (settle) {
          settle();
        }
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
      return;
    } catch (const StartTimeout& timeout) {
      if (attempt == 2) {
        throw;
      }
      std::printf("The compositor did not come up (%s); ended and started once more.\n",
                  timeout.what());
      std::fflush(stdout);
      endCompositor();
    }
  }
}

void Compositor::setCompositor(const Program& compositor) { compositor_ = compositor.pid(); }

void Compositor::takeLockedDisplay(const std::string& name) {
  if (!waitUntil(
          [&] {
            displays_ = displaysLockedBy(compositor_);
            return !displays_.empty() || !processes().back()->running();
          },
          compositorStartTimeout)) {
    throw StartTimeout(name + " took no X display within " +
                       std::to_string(compositorStartTimeout.count() / 1000) + " s");
  }
  if (displays_.empty()) {
    throw std::runtime_error(name + " ended as it started: " + processes().back()->errorOutput());
  }
  xDisplayName_ = ":" + std::to_string(displays_.front());
}

void Compositor::takeAnnouncedDisplay(const std::function<std::string()>& read,
                                      const std::string& announcement) {
  std::string text;
  if (!waitUntil(
          [&] {
            text = read();
            return text.find(announcement) != std::string::npos || !processes().back()->running();
          },
          compositorStartTimeout)) {
    throw StartTimeout("the compositor named no X display within " +
                       std::to_string(compositorStartTimeout.count() / 1000) + " s");
  }
  if (text.find(announcement) == std::string::npos) {
    throw std::runtime_error("the compositor ended as it started: " + text + errorOutput());
  }
  const size_t at = text.find(announcement) + announcement.size();
  xDisplayName_ = text.substr(at, text.find_first_of(", \n", at) - at);
  displays_ = displaysLockedBy(compositor_);
  if (displayOwner(displayNumber(xDisplayName_)) != compositor_) {
    throw std::runtime_error("the compositor does not hold the lock of " + xDisplayName_ + ": " +
                             text);
  }
}

Environment Compositor::sessionEnvironment(Environment environment) const {
  environment["XDG_RUNTIME_DIR"] = runtime_;
  environment["HOME"] = folder();
  environment["XDG_DATA_HOME"] = folder() + "/data";
  environment["XDG_CACHE_HOME"] = folder() + "/cache";
  environment["DBUS_SESSION_BUS_ADDRESS"] = sessionBus_;
  environment["WAYLAND_DISPLAY"] = std::nullopt;
  return environment;
}

Environment Compositor::waylandClientEnvironment() const {
  return {{"WAYLAND_DISPLAY", waylandSocket_}, {"XDG_RUNTIME_DIR", runtime_}};
}

void Compositor::setXauthority(const std::string& path) {
  xauthority_ = path;
  // Xlib reads it when the test connects to the compositor's X server.
  setenv("XAUTHORITY", xauthority_.c_str(), 1);
}

void Compositor::attachToXwayland(std::chrono::steady_clock::time_point until) {
  const auto left = [&] {
    return std::max(Millis(1),
                    std::chrono::duration_cast<Millis>(until - std::chrono::steady_clock::now()));
  };
  // The compositor starts its X server, then its window manager for X
  // clients; sway's admits the test only once its configuration has run
  // xhost.
  Display* client = nullptr;
  if (!waitUntil([&] { return (client = XOpenDisplay(xDisplayName_.c_str())) != nullptr; },
                 left())) {
    throw StartTimeout("cannot connect to the compositor's X server on " + xDisplayName_);
  }
  useClientDisplay(xDisplayName_, client);
  if (!windowManagerReady(client, left())) {
    throw StartTimeout("its window manager for X clients did not start");
  }
  if (headless_) {
    return;
  }
  // The compositor's output is the only window on the Xvfb.
  if (!waitUntil([&] { return (outputWindow_ = firstViewableTopLevel(server().display())) != 0; },
                 startTimeout)) {
    throw std::runtime_error("the compositor's output window did not show");
  }
}

void Compositor::endCompositor() {
  closeClientDisplay();
  outputWindow_ = 0;
  if (compositor_ > 0) {
    // The compositor first, and alone, so that a crash of its own as it
    // stops is seen and reported; it is the stack's, not the program's.
    for (const std::unique_ptr<Program>& process : processes()) {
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
  endProcesses();
  // A compositor that was killed, or crashed, leaves its X servers' locks
  // and sockets behind.
  for (int number : displays_) {
    removeDisplayFiles(number, compositor_);
  }
  displays_.clear();
  compositor_ = 0;
  xDisplayName_.clear();
  if (!xauthority_.empty()) {
    unsetenv("XAUTHORITY");
    xauthority_.clear();
  }
}

Image Compositor::screenshotThrough(
    const std::function<std::string(const std::string& folder)>& take) const {
  const std::string shots = makeFolder(folder() + "/screenshot");
  std::string failure;
  Image image;
  try {
    failure = take(shots);
    for (const auto& entry : std::filesystem::directory_iterator(shots)) {
      image = readPng(entry.path());
    }
  } catch (const std::exception& error) {
    failure = error.what();
  }
  std::filesystem::remove_all(shots);
  if (image.pixels.empty()) {
    throw std::runtime_error("the compositor's screenshot failed: " + failure);
  }
  return image;
}

void expectCompositorShows(const Compositor& compositor, Window window, const Image& stepped) {
  movePointer(compositor.inputDisplay(), 1000, 10);
  const WindowGeometry at = geometryOf(compositor.clientDisplay(), window);
  Image screen;
  Image shown;
  const auto showsTheStep = [&] {
    screen = compositor.screenshot();
    shown = region(screen, at.x, at.y, at.width, at.height);
    return shown == stepped;
  };
  if (!waitUntil(showsTheStep, Millis(10000))) {
    EXPECT_GE(screen.width, at.x + at.width);
    EXPECT_GE(screen.height, at.y + at.height);
    EXPECT_PRED_FORMAT2(sameImage, shown, stepped) << "the compositor shows another picture";
  }
  compositor.pointInto(window);
}
