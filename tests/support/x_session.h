// The real program under a private X server: starting both, finding the
// window, sending keys and pointer events through XTest, and reading pixels.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

using Millis = std::chrono::milliseconds;

// The title of the real program's window.
inline constexpr char programTitle[] = "Quorvane, Ver. 1, Sept 1, 2003, Tamberlin";

// Lets requests about windows that have just gone fail quietly, on every
// connection; fatal errors stay fatal. Called by XServer.
void ignoreErrorsOfVanishedWindows();

// An Xvfb of its own, on the first free display, screen depth 24.
class XServer {
 public:
  XServer();
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  const std::string& name() const { return name_; }
  Display* display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
  Display* display_ = nullptr;
};

// A program under test, started with `command` and the environment of this
// process, changed by `environment` (a value of "\0" removes a variable), in
// `directory` if one is given. Its standard error goes to a file, read by
// errorOutput().
class Program {
 public:
  Program(const std::vector<std::string>& command,
          const std::map<std::string, std::string>& environment, const std::string& directory = {});
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  // The exit status, or -1 if the program has not ended within the timeout
  // or ended by a signal.
  int waitForExit(Millis timeout);
  std::string errorOutput() const;
  // Resident memory in KiB now, and at its peak so far, from /proc; 0 once
  // the program has ended.
  long residentKiB() const;
  long peakResidentKiB() const;

 private:
  pid_t pid_ = -1;
  int status_ = -1;
  bool ended_ = false;
  std::string errorPath_;
};

// The command that runs the real program with these arguments, through
// `wrapper` (such as valgrind) if one is given.
std::vector<std::string> programCommand(const std::vector<std::string>& arguments = {},
                                        const std::vector<std::string>& wrapper = {});

// The environment that points the program at a server, with Mesa's software
// rasteriser, preloading the given libraries (and, in a sanitized build, what
// the leak checker needs).
std::map<std::string, std::string> environmentFor(const XServer& server,
                                                  const std::vector<std::string>& preloads = {});

// The library that records the program's frames (see frame_probe.cpp).
std::string frameProbeLibrary();

// Whether the program was built with AddressSanitizer.
bool sanitizedBuild();

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, rows top to bottom

  std::uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  bool operator==(const Image& other) const {
    return width == other.width && height == other.height && pixels == other.pixels;
  }
  bool operator!=(const Image& other) const { return !(*this == other); }
};

struct WindowGeometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The viewable window with this exact title, or 0 after the timeout.
Window findWindow(Display* display, const std::string& title, Millis timeout);
std::string windowTitle(Display* display, Window window);
WindowGeometry geometryOf(Display* display, Window window);
Image capture(Display* display, Window window);
void saveAsPpm(const Image& image, const std::string& path);

// Input through XTest, in screen coordinates. Keys are tapped: pressed and
// released at once, so they never auto-repeat.
void movePointer(Display* display, int x, int y);
// Moves the pointer to the middle of a window, so that keys go to it.
void pointInto(Display* display, Window window);
void tapKey(Display* display, unsigned long keysym);
void pressButton(Display* display, unsigned int button, bool down);

void pause(Millis duration);
// Polls until the condition holds; false if it did not within the timeout.
bool waitUntil(const std::function<bool()>& condition, Millis timeout = Millis(10000));
