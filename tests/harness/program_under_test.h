// The real program, as the end-to-end tests and the benchmark start it: on a
// private X server or on a desktop, with the frame probe, a wrapper and
// environment as asked; its window found and its first frame shown before
// the test goes on.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "harness/expected.h"
#include "harness/frame_log.h"
#include "harness/process.h"
#include "harness/x_server.h"

// The keysym a test taps for one of the program's keys (expected.env's
// stepKey, pauseKey, quitKey, or any other): a Latin-1 character's keysym is
// its code.
constexpr unsigned long keysymOf(char key) { return static_cast<unsigned char>(key); }
// How long the program's window may take to show. A sanitized build on a
// busy two-core machine with cold caches takes seconds; a minute means it
// never will.
inline constexpr Millis windowTimeout(60000);

// The command that runs the real program with these arguments, or the
// command `instead` where one is given, through `wrapper` (such as valgrind)
// if one is given.
std::vector<std::string> programCommand(const std::vector<std::string>& arguments = {},
                                        const std::vector<std::string>& wrapper = {},
                                        const std::vector<std::string>& instead = {});

// softwareDisplay's environment (x_display.h), preloading the given
// libraries (and, in a sanitized build, what the leak checker needs).
Environment environmentFor(const XServer& server, const std::vector<std::string>& preloads = {});

// The library that records the program's frames (see frame_probe.cpp).
std::string frameProbeLibrary();

// Whether the program was built with AddressSanitizer.
bool sanitizedBuild();

class PausedProgram;
struct WalkThrough;

// Where the program's window shows: the Xvfb itself, or a desktop on it
// (Desktop::host()).
struct Host {
  const XServer* server = nullptr;
  // Where the window is found and read, and where keys and the pointer go
  // in (a compositor's seat is on another display than its clients').
  Display* windows = nullptr;
  Display* input = nullptr;
  // What a client there needs in its environment besides the Xvfb's.
  Environment environment;
  // Whether the pointer in the window gives it the keys: on the bare Xvfb
  // it does; a desktop gives the focus as it decides (Desktop::focus).
  bool pointerFocuses = true;
  // What else ran there wrote (a desktop's processes), for a failure
  // message; none on the bare Xvfb.
  std::function<std::string()> otherOutput;
};
// The Xvfb itself, with no desktop.
Host bareHost(const XServer& server);

// How a test starts the program.
struct Launch {
  std::vector<std::string> arguments;
  // In place of this build's program and its arguments: another build of
  // it (the arm64 one under emulation, the Windows one under Wine), or a
  // program the benchmark compares it with.
  std::vector<std::string> command;
  // What it runs under, such as valgrind's memcheck or callgrind.
  std::vector<std::string> wrapper;
  // The frame probe preloaded into it; empty for none (under Wine).
  std::string probe = frameProbeLibrary();
  // Changes to its environment, made last.
  Environment environment;
  // The title of the window to find; empty to find none (a program that is
  // to fail, or one of the benchmark's others).
  std::string title = expected::title;
  // Whether its frames draw the figure, whose ball in the window is the sign
  // of its first frame: the benchmark's empty frame draws none.
  bool drawsTheFigure = true;
  // How long the window may take to show, and then its first frame.
  Millis timeout = windowTimeout;
};

// The program under test, started as `launch` asks on `host`. Once the
// object is made, the probe (if any) has recorded a frame, and the window
// (if a title is given) has been found and shows a frame, the pointer inside
// it where that gives it the keys; the constructor throws, saying what it
// waited for, if not. The program's group is ended and the probe's file
// removed when the object goes: the probe's file lives and dies here alone.
class ProgramUnderTest {
 public:
  explicit ProgramUnderTest(const Host& host, const Launch& launch = {});
  explicit ProgramUnderTest(const XServer& server, const Launch& launch = {})
      : ProgramUnderTest(bareHost(server), launch) {}
  ~ProgramUnderTest();
  ProgramUnderTest(const ProgramUnderTest&) = delete;
  ProgramUnderTest& operator=(const ProgramUnderTest&) = delete;

  Program& process() { return *program_; }
  const Program& process() const { return *program_; }
  Window window() const { return window_; }
  Display* display() const { return host_.windows; }
  Display* input() const { return host_.input; }
  // The probe's file; empty without a probe.
  const std::string& probePath() const { return probePath_; }
  std::vector<ProbeFrame> frames() const { return readFrames(probePath_); }
  // The program, to be paused and stepped by its keys (walk_through.h).
  PausedProgram paused() const;
  // The walk-through's where and how, for this program.
  WalkThrough walk() const;

 private:
  Host host_;
  std::string probePath_;
  std::unique_ptr<Program> program_;
  Window window_ = 0;
};
