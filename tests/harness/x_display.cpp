// A private X server, started the one way the project starts its own.
#include "harness/x_display.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <vector>

#include "harness/process_table.h"

namespace {

XErrorHandler defaultErrorHandler = nullptr;

// Windows come and go while the tests look at them, and a window manager
// moves and resizes them: a request about a window that has just gone, or a
// capture of one in mid-change, fails harmlessly. Any other error is fatal as
// usual.
int ignoreVanishedWindows(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable ||
      error->error_code == BadMatch) {
    return 0;
  }
  return defaultErrorHandler(display, error);
}

}  // namespace

namespace {

// The connection being closed by closeDisplay, on this thread.
thread_local Display* closing = nullptr;

// A broken connection is fatal, as Xlib has it: its handler must not
// return, and Xlib must not be used on the connection again. So the test
// ends here, as a failure, and first ends all it started and removes its
// files, as it would have at its end. The one break it lives through is
// on a connection it is closing (closeDisplay), where Xlib only frees it.
int endTheTest(Display* display) {
  if (display == closing) {
    return 0;
  }
  std::fprintf(stderr,
               "the connection to X server %s broke: the test ends here, with all it started\n",
               DisplayString(display));
  std::fflush(stderr);
  // A server killed at the last leaves its lock and socket behind: the
  // clean-up registered below removes them.
  endEverythingStarted();
  _exit(1);
}

// The exit handler of a connection being closed: Xlib then frees it.
void returnFromIoError(Display* /*display*/, void* /*data*/) {}

}  // namespace

void ignoreErrorsOfVanishedWindows() {
  static const XErrorHandler previous = XSetErrorHandler(ignoreVanishedWindows);
  defaultErrorHandler = previous;
  // A server that has died (a compositor's, ended by a watchdog) breaks the
  // connection: the writes to it must fail, not kill the test with SIGPIPE,
  // so that the handler above ends the test in order.
  signal(SIGPIPE, SIG_IGN);
  XSetIOErrorHandler(endTheTest);
}

void closeDisplay(Display* display) {
  // Closing syncs with the server, which may be gone: the handler returns
  // for this connection alone, and so does its exit handler, and Xlib goes
  // on to free the connection, which nothing uses again.
  XSetIOErrorExitHandler(display, returnFromIoError, nullptr);
  closing = display;
  XCloseDisplay(display);
  closing = nullptr;
}

namespace {

// A Unix socket address for `path`, in the file system or in the abstract
// namespace, where the name starts with a zero byte and is no file.
struct SocketAddress {
  SocketAddress(const std::string& path, bool abstract) {
    address.sun_family = AF_UNIX;
    const size_t offset = abstract ? 1 : 0;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size());
  }
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address); }

  sockaddr_un address{};
  socklen_t length = 0;
};

}  // namespace

DisplayMutex::DisplayMutex() {
  socket_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket_ < 0) {
    throw std::runtime_error("cannot make a socket");
  }
  const SocketAddress name("quorvane-x-display-choice", true);
  // Another server's start holds it for a few seconds at most, a little
  // more on a busy machine; a minute means a holder is stuck.
  if (!waitUntil([&] { return bind(socket_, name.get(), name.length) == 0; }, Millis(60000))) {
    close(socket_);
    throw std::runtime_error("another X server has been choosing its display for a minute");
  }
}

DisplayMutex::~DisplayMutex() { close(socket_); }

int displayNumber(const std::string& name) {
  if (name.size() < 2 || name[0] != ':') {
    return -1;
  }
  return std::atoi(name.c_str() + 1);
}

namespace {
std::string lockPath(int number) { return "/tmp/.X" + std::to_string(number) + "-lock"; }
}  // namespace

std::string displaySocketPath(int number) { return "/tmp/.X11-unix/X" + std::to_string(number); }

pid_t displayOwner(int number) {
  // The lock holds the owner's pid as ten characters and a newline.
  return pid_t(std::atoi(readFile(lockPath(number)).c_str()));
}

void removeDisplayFiles(int number, pid_t owner) {
  if (number >= 0 && owner > 0 && displayOwner(number) == owner) {
    unlink(displaySocketPath(number).c_str());
    unlink(lockPath(number).c_str());
  }
}

std::vector<std::pair<int, pid_t>> displayLocks() {
  std::vector<std::pair<int, pid_t>> locks;
  std::error_code failed;
  for (const auto& entry : std::filesystem::directory_iterator("/tmp", failed)) {
    int number = -1;
    char rest = 0;
    if (std::sscanf(entry.path().filename().c_str(), ".X%d-lock%c", &number, &rest) == 1) {
      locks.emplace_back(number, displayOwner(number));
    }
  }
  return locks;
}

namespace {

// The locks and sockets that servers of the run left as they ended: killed
// at the last, a server cannot remove its own.
void removeDisplayFilesOfEnded(const std::set<pid_t>& ended) {
  try {
    // No server of the suite takes a display meanwhile, so a lock read here
    // as naming a server of this run that has ended is still that lock when
    // it is removed.
    const DisplayMutex choosing;
    for (const auto& [number, owner] : displayLocks()) {
      // A zombie, not yet reaped by whoever adopted it, holds no lock.
      if (ended.count(owner) != 0 && processEnded(owner)) {
        removeDisplayFiles(number, owner);
      }
    }
  } catch (const std::exception& busy) {
    // The display mutex held for a minute by another: the locks stay,
    // stale, for the next server on their displays to take over.
    std::fprintf(stderr, "stale display locks left for the next server: %s\n", busy.what());
  }
}

// Registered with the run's reaper, which reaps as the harness's static
// objects are made (reaper.cpp), in a copy of this program: so this one is
// made before them, before any object without a priority, as GCC and Clang
// order them (init_priority; 101 to 65535, the lower first).
struct RegisteredCleanUp {
  RegisteredCleanUp() { atRunEnd(removeDisplayFilesOfEnded); }
};
__attribute__((init_priority(1000))) const RegisteredCleanUp registeredCleanUp;

}  // namespace

bool listening(const std::string& path, bool abstract) {
  const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) {
    throw std::runtime_error("cannot make a socket");
  }
  const SocketAddress address(path, abstract);
  const bool answered = connect(probe, address.get(), address.length) == 0;
  close(probe);
  return answered;
}

namespace {

// Whether no server holds the display: none alive owns its lock, and none,
// locked or not, listens on its sockets.
bool displayFree(int number) {
  const pid_t owner = displayOwner(number);
  if (owner > 0 && processExists(owner)) {
    return false;
  }
  const std::string socket = displaySocketPath(number);
  return !listening(socket, true) && !listening(socket, false);
}

// Standard output and error to /dev/null, for the servers.
const posix_spawn_file_actions_t& quietOutput() {
  static const posix_spawn_file_actions_t actions = [] {
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    return quiet;
  }();
  return actions;
}

bool exited(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == pid; }

}  // namespace

XServer::XServer() {
  ignoreErrorsOfVanishedWindows();
  // Xvfb can find a free display by itself (-displayfd), but then takes no
  // lock, and a server that goes by the locks, such as a compositor's X
  // server, can take the same display from under it. Given a number, Xvfb
  // locks it, and it ends at once if the lock or the sockets are taken.
  const DisplayMutex choosing;
  for (int number = 0; number < 1000 && display_ == nullptr; ++number) {
    if (!displayFree(number)) {
      continue;
    }
    name_ = ":" + std::to_string(number);
    pid_ = startProcess(
        {XVFB_EXECUTABLE, name_, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"},
        {}, &quietOutput());
    // It compiles its keyboard map before it listens, which takes a while
    // on a busy machine.
    bool gone = false;
    waitUntil(
        [&] {
          gone = exited(pid_);
          if (!gone && displayOwner(number) == pid_) {
            display_ = XOpenDisplay(name_.c_str());
          }
          return gone || display_ != nullptr;
        },
        Millis(30000));
    if (display_ == nullptr && !gone) {
      endProcessGroup(pid_, Millis(5000));
      throw std::runtime_error("Xvfb did not start on " + name_);
    }
    if (gone) {
      forgetProcessGroup(pid_);
    }
  }
  if (display_ == nullptr) {
    throw std::runtime_error("no free X display for Xvfb");
  }
}

XServer::~XServer() {
  if (display_ != nullptr) {
    closeDisplay(display_);
  }
  endProcessGroup(pid_, Millis(5000));
  removeDisplayFiles(displayNumber(name_), pid_);
}

Environment softwareDisplay(const XServer& server) {
  return {
      {"DISPLAY", server.name()}, {"LIBGL_ALWAYS_SOFTWARE", "1"}, {"GALLIUM_DRIVER", "llvmpipe"}};
}
