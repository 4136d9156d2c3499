// The real program under a private X server.
#include "support/x_session.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

// Runs a program under a private Xvfb server and lets a test watch and drive it. An XServer comes
// first: its constructor learns the display number and connects, and environmentFor puts that
// display's name into the environment a Program is started with. The test then finds the window by
// its title, reads its pixels and sends pointer, key and button input through XTest. Program and
// XServer each stop and reap their own child when destroyed.
std::vector<char*> argvOf(std::vector<std::string>& words) {
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  return argv;
}

// Both lists are taken by value because the pointer arrays point into their strings, which must
// stay alive and writable until posix_spawnp returns.
pid_t spawn(std::vector<std::string> words, std::vector<std::string> environment,
            posix_spawn_file_actions_t* actions) {
  std::vector<char*> argv = argvOf(words);
  std::vector<char*> envp = argvOf(environment);
  pid_t pid = -1;
  // The error comes back as the return value, not in errno, and is what strerror needs.
  const int error = posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), envp.data());
  if (error != 0) {
    throw std::runtime_error("cannot start " + words[0] + ": " + std::strerror(error));
  }
  return pid;
}

std::vector<std::string> currentEnvironment() {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    entries.emplace_back(*entry);
  }
  return entries;
}

// The handler that was in place before ignoreVanishedWindows; errors that one does not swallow go
// here.
XErrorHandler defaultErrorHandler = nullptr;

// Windows come and go while the tests look at them, and a window manager
// moves and resizes them: a request about a window that has just gone, or a
// capture of one in mid-change, fails harmlessly. Any other error is fatal as
// usual.
int ignoreVanishedWindows(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable ||
      error->error_code == BadMatch) {
    // Returning lets the failed Xlib call report failure to its caller, such as a null image from
    // XGetImage.
    return 0;
  }
  return defaultErrorHandler(display, error);
}

}  // namespace

void ignoreErrorsOfVanishedWindows() {
  // The static initialiser runs once, however many servers are made. A second XSetErrorHandler
  // call would return ignoreVanishedWindows itself, and forwarding errors to that would recurse
  // without end.
  static const XErrorHandler previous = XSetErrorHandler(ignoreVanishedWindows);
  defaultErrorHandler = previous;
}

XServer::XServer() {
  ignoreErrorsOfVanishedWindows();
  int fds[2];
  if (pipe(fds) != 0) {
    throw std::runtime_error("pipe failed");
  }
  // Programs spawned later must not inherit the read end. The write end stays open across exec,
  // because Xvfb is given its number.
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  // With -displayfd the server picks a free display number itself and writes it to the pipe;
  // -noreset keeps it from resetting when its last client leaves.
  pid_ = spawn({XVFB_EXECUTABLE, "-displayfd", std::to_string(fds[1]), "-screen", "0",
                "1280x1024x24", "-nolisten", "tcp", "-noreset"},
               currentEnvironment(), &actions);
  posix_spawn_file_actions_destroy(&actions);
  // While this copy of the write end is open the pipe cannot report end of file, so an Xvfb that
  // died early would go unnoticed until the poll timed out.
  close(fds[1]);

  // Xvfb writes its display number once it accepts connections.
  std::string number;
  pollfd ready{fds[0], POLLIN, 0};
  char c = 0;
  // The ten seconds apply to each character, not to the whole number. The bytes 9, 9 and newline
  // give display ":99".
  while (poll(&ready, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') {
    number += c;
  }
  close(fds[0]);
  if (number.empty()) {
    throw std::runtime_error("Xvfb did not start");
  }
  name_ = ":" + number;
  display_ = XOpenDisplay(name_.c_str());
  if (display_ == nullptr) {
    throw std::runtime_error("cannot connect to Xvfb on " + name_);
  }
}

XServer::~XServer() {
  // The connection is closed while the server still runs, since Xlib treats a lost server as a
  // fatal error.
  if (display_ != nullptr) {
    XCloseDisplay(display_);
  }
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

std::vector<std::string> programCommand(const std::vector<std::string>& arguments,
                                        const std::vector<std::string>& wrapper) {
  // The wrapper's words lead, so the wrapper is what gets started, with the program and its
  // arguments as its last arguments; an empty wrapper starts the program directly.
  std::vector<std::string> words = wrapper;
  words.emplace_back(QUORVANE_BINARY);
  words.insert(words.end(), arguments.begin(), arguments.end());
  return words;
}

Program::Program(const std::vector<std::string>& command,
                 const std::map<std::string, std::string>& environment,
                 const std::string& directory) {
  std::vector<std::string> entries;
  for (const std::string& entry : currentEnvironment()) {
    const std::string key = entry.substr(0, entry.find('='));
    // Variables named in the map are dropped from the inherited ones first, so a replaced one is
    // not passed twice.
    if (environment.count(key) == 0) {
      entries.push_back(entry);
    }
  }
  for (const auto& [key, value] : environment) {
    // A value of exactly one NUL character means the variable is removed. It cannot clash with a
    // usable value, since an environment entry ends at its first NUL.
    if (value != std::string(1, '\0')) {
      entries.push_back(key);
      entries.back().append("=").append(value);
    }
  }

  char path[] = "/tmp/quorvane-stderr-XXXXXX";
  // mkstemp writes the final name into path, which is why path is a writable array.
  const int errorFd = mkstemp(path);
  if (errorFd < 0) {
    throw std::runtime_error("mkstemp failed");
  }
  // Only the name is kept; the child opens the file itself as its descriptor 2.
  close(errorFd);
  errorPath_ = path;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, path, O_WRONLY | O_TRUNC, 0);
  if (!directory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  }
  pid_ = spawn(command, entries, &actions);
  posix_spawn_file_actions_destroy(&actions);
}

Program::~Program() {
  // Once running() has reaped the child, its pid may be reused, so the signal is sent only before
  // that. Waiting after SIGKILL leaves no zombie behind.
  if (!ended_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  unlink(errorPath_.c_str());
}

bool Program::running() {
  // WNOHANG makes waitpid return 0 while the child still runs. The status can be collected only
  // once, so status_ and ended_ keep it for later calls.
  if (!ended_ && waitpid(pid_, &status_, WNOHANG) == pid_) {
    ended_ = true;
  }
  return !ended_;
}

int Program::waitForExit(Millis timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // running() is asked before the clock, so a program that has already ended is noticed even with
  // a timeout of zero.
  while (running() && std::chrono::steady_clock::now() < deadline) {
    pause(Millis(10));
  }
  // Death by a signal gives -1 as a timeout does; running() tells the two apart afterwards.
  if (!ended_ || !WIFEXITED(status_)) {
    return -1;
  }
  return WEXITSTATUS(status_);
}

std::string Program::errorOutput() const {
  std::ifstream file(errorPath_);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

namespace {
// Reads the file word by word up to the field name, colon included: "VmRSS: 5120 kB" gives 5120. A
// missing file or field gives 0.
long statusKiB(pid_t pid, const std::string& name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string field;
  while (status >> field) {
    if (field == name) {
      long kib = 0;
      status >> kib;
      return kib;
    }
  }
  return 0;
}
}  // namespace

long Program::residentKiB() const { return statusKiB(pid_, "VmRSS:"); }

// The kernel keeps this high-water mark itself, so a short peak between two calls still counts.
long Program::peakResidentKiB() const { return statusKiB(pid_, "VmHWM:"); }

// The map holds only changes; the Program constructor lays them over the inherited environment.
std::map<std::string, std::string> environmentFor(const XServer& server,
                                                  const std::vector<std::string>& preloads) {
  // The two Mesa settings select the llvmpipe software renderer, so no graphics hardware is
  // needed.
  std::map<std::string, std::string> environment = {
      {"DISPLAY", server.name()}, {"LIBGL_ALWAYS_SOFTWARE", "1"}, {"GALLIUM_DRIVER", "llvmpipe"}};
  std::vector<std::string> libraries = preloads;
  if (sanitizedBuild()) {
    libraries.emplace_back(SANITIZER_PRELOAD);
    // The runtime is linked into the program; the preloads only come first.
    environment["ASAN_OPTIONS"] = "verify_asan_link_order=0";
    environment["LSAN_OPTIONS"] =
        std::string("suppressions=") + LEAK_SUPPRESSIONS + ":print_suppressions=0";
    // UBSan otherwise reports and carries on; halting makes a finding end the program.
    environment["UBSAN_OPTIONS"] = "print_stacktrace=1:halt_on_error=1";
  }
  std::string joined;
  for (const std::string& library : libraries) {
    // The separator goes in front of every library but the first, so a and b give "a:b".
    joined += joined.empty() ? "" : ":";
    joined += library;
  }
  // With no libraries the key stays out of the map, and an inherited LD_PRELOAD passes through
  // unchanged.
  if (!joined.empty()) {
    environment["LD_PRELOAD"] = joined;
  }
  return environment;
}

std::string frameProbeLibrary() { return QUORVANE_PROBE; }

bool sanitizedBuild() { return std::strlen(SANITIZER_PRELOAD) > 0; }

std::string windowTitle(Display* display, Window window) {
  char* name = nullptr;
  std::string title;
  // Xlib allocates the name, so it is released with XFree once copied. A window without a name
  // gives an empty title.
  if (XFetchName(display, window, &name) != 0 && name != nullptr) {
    title = name;
    XFree(name);
  }
  return title;
}

namespace {
// The first viewable window at or below `window` with this exact title:
// window managers put a client's window inside a frame of their own.
Window findTitled(Display* display, Window window, const std::string& title) {
  XWindowAttributes attributes;
  // A window with the right title that is not viewable yet is passed over, but its children are
  // still searched.
  if (windowTitle(display, window) == title &&
      XGetWindowAttributes(display, window, &attributes) != 0 &&
      attributes.map_state == IsViewable) {
    return window;
  }
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  // The search goes depth first and stops at the first match. A child that vanishes after this
  // query merely fails its own calls and yields 0.
  if (XQueryTree(display, window, &root, &parent, &children, &count) != 0) {
    for (unsigned int i = 0; i < count && found == 0; ++i) {
      found = findTitled(display, children[i], title);
    }
    XFree(children);
  }
  return found;
}
}  // namespace

Window findWindow(Display* display, const std::string& title, Millis timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The body runs before the deadline is checked, so even a timeout of zero gets one search.
  do {
    const Window found = findTitled(display, DefaultRootWindow(display), title);
    if (found != 0) {
      return found;
    }
    pause(Millis(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return 0;
}

WindowGeometry geometryOf(Display* display, Window window) {
  XWindowAttributes attributes;
  XGetWindowAttributes(display, window, &attributes);
  WindowGeometry geometry;
  Window child = 0;
  // The position in attributes is relative to the parent, which may be a window manager's frame.
  // Translating the window's own corner (0, 0) gives root coordinates, which movePointer needs.
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &geometry.x, &geometry.y,
                        &child);
  geometry.width = attributes.width;
  geometry.height = attributes.height;
  return geometry;
}

Image capture(Display* display, Window window) {
  const WindowGeometry geometry = geometryOf(display, window);
  // If the window shrinks after its size was read, the requested area no longer fits; the server
  // answers BadMatch, the handler swallows it and raw is null.
  XImage* raw = XGetImage(display, window, 0, 0, unsigned(geometry.width),
                          unsigned(geometry.height), AllPlanes, ZPixmap);
  Image image;
  if (raw == nullptr) {
    return image;
  }
  image.width = geometry.width;
  image.height = geometry.height;
  image.pixels.reserve(size_t(image.width) * size_t(image.height));
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // XGetPixel hides the server's byte order and row padding; the mask leaves the 24 colour
      // bits.
      image.pixels.push_back(std::uint32_t(XGetPixel(raw, x, y) & 0xffffff));
    }
  }
  XDestroyImage(raw);
  return image;
}

void saveAsPpm(const Image& image, const std::string& path) {
  std::ofstream file(path, std::ios::binary);
  file << "P6\n" << image.width << " " << image.height << "\n255\n";
  for (std::uint32_t pixel : image.pixels) {
    // Shifting by 16, 8 and 0 puts red, green and blue into the low byte in turn.
    file.put(char(pixel >> 16)).put(char(pixel >> 8)).put(char(pixel));
  }
}

void movePointer(Display* display, int x, int y) {
  XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
  // XSync returns once the server has processed the motion, but the program may not have handled
  // its event yet.
  XSync(display, False);
}

void pointInto(Display* display, Window window) {
  const WindowGeometry geometry = geometryOf(display, window);
  // A 300 by 200 window at (100, 50) puts the pointer at (250, 150).
  movePointer(display, geometry.x + geometry.width / 2, geometry.y + geometry.height / 2);
}

void tapKey(Display* display, unsigned long keysym) {
  const KeyCode code = XKeysymToKeycode(display, keysym);
  // Keys such as "A" are the shifted level of their key.
  const bool shifted = XkbKeycodeToKeysym(display, code, 0, 0) != keysym;
  const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
  // Level 0 of the key for XK_A is XK_a, so shift is held for that tap. It goes down before the
  // key and up after it, leaving no modifier pressed for later input.
  if (shifted) {
    XTestFakeKeyEvent(display, shift, True, CurrentTime);
  }
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  if (shifted) {
    XTestFakeKeyEvent(display, shift, False, CurrentTime);
  }
  XSync(display, False);
}

// Press and release are separate calls, so a test can move the pointer in between; a pressed
// button stays down until a call with down false.
void pressButton(Display* display, unsigned int button, bool down) {
  XTestFakeButtonEvent(display, button, down ? True : False, CurrentTime);
  XSync(display, False);
}

void pause(Millis duration) { std::this_thread::sleep_for(duration); }

bool waitUntil(const std::function<bool()>& condition, Millis timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The condition is tested again after each sleep and before the deadline, so success on the last
  // round still counts.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    pause(Millis(20));
  }
  return true;
}
