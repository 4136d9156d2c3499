// The real program, as the end-to-end tests and the benchmark start it.
// The test framework first, for the picture checks' waits: Xlib, which the
// fixture's header takes in, defines macros such as None and Bool.
#include <gtest/gtest.h>

#include "harness/program_under_test.h"

#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <utility>

#include "harness/picture.h"
#include "harness/walk_through.h"

// Starts a program on an X display and holds the caller until it is ready to be tested. The
// constructor layers the environment, builds the command, then waits in turn for the probe's first
// frame, the window and a drawn frame, as far as the launch asks for them. A failure in these
// steps ends the program and puts its output into the exception. Afterwards paused() and walk()
// hand on the displays, window and probe path settled there.
std::vector<std::string> programCommand(const std::vector<std::string>& arguments,
                                        const std::vector<std::string>& wrapper,
                                        const std::vector<std::string>& instead) {
  std::vector<std::string> words = wrapper;
  // `arguments` go only to this build's program: a command given in `instead` must carry its own.
  if (instead.empty()) {
    words.emplace_back(QUORVANE_BINARY);
    words.insert(words.end(), arguments.begin(), arguments.end());
  } else {
    words.insert(words.end(), instead.begin(), instead.end());
  }
  return words;
}

Environment environmentFor(const XServer& server, const std::vector<std::string>& preloads) {
  Environment environment = softwareDisplay(server);
  std::vector<std::string> libraries = preloads;
  if (sanitizedBuild()) {
    libraries.emplace_back(SANITIZER_PRELOAD);
    // The runtime is linked into the program; the preloads only come first.
    environment["ASAN_OPTIONS"] = "verify_asan_link_order=0";
    environment["LSAN_OPTIONS"] =
        std::string("suppressions=") + LEAK_SUPPRESSIONS + ":print_suppressions=0";
    environment["UBSAN_OPTIONS"] = "print_stacktrace=1:halt_on_error=1";
  }
  std::string joined;
  for (const std::string& library : libraries) {
    // No colon before the first: "a.so", then "a.so:b.so".
    joined += joined.empty() ? "" : ":";
    joined += library;
  }
  if (!joined.empty()) {
    environment["LD_PRELOAD"] = joined;
  }
  return environment;
}

std::string frameProbeLibrary() { return QUORVANE_PROBE; }

bool sanitizedBuild() { return std::strlen(SANITIZER_PRELOAD) > 0; }

Host bareHost(const XServer& server) {
  // One display serves both for finding windows and for sending input.
  return {&server, server.display(), server.display(), {}, true, {}};
}

ProgramUnderTest::ProgramUnderTest(const Host& host, const Launch& launch) : host_(host) {
  std::vector<std::string> preloads;
  if (!launch.probe.empty()) {
    probePath_ = temporaryPath("quorvane-probe");
    preloads.push_back(launch.probe);
  }
  // The later change wins: the host's go over the display's and the preloads, the probe's file
  // over the host's, and the launch's, merged in at the start, over all of them.
  Environment environment = merged(environmentFor(*host.server, preloads), host.environment);
  if (!probePath_.empty()) {
    environment["QUORVANE_PROBE_FILE"] = probePath_;
  }
  const std::vector<std::string> command =
      programCommand(launch.arguments, launch.wrapper, launch.command);
  try {
    program_ = std::make_unique<Program>(command, merged(environment, launch.environment));
    const auto seconds = std::to_string(launch.timeout.count() / 1000) + " s";
    // The program's end also ends this wait, and does not throw here, so that a launch without a
    // title can be of a program that fails before its first frame. Each of the waits has the whole
    // timeout to itself: at 60000 ms, three could take 180 s.
    if (!probePath_.empty() &&
        !waitUntil([&] { return !frames().empty() || !program_->running(); }, launch.timeout)) {
      throw std::runtime_error("waited " + seconds + " for the probe's first frame, in vain");
    }
    if (!launch.title.empty()) {
      window_ = findWindow(display(), launch.title, launch.timeout);
      if (window_ == 0) {
        throw std::runtime_error("waited " + seconds + " for the window \"" + launch.title +
                                 "\", in vain");
      }
      if (host_.pointerFocuses) {
        pointInto(display(), window_);
      }
      if (launch.drawsTheFigure && !frameShown(display(), window_, launch.timeout)) {
        throw std::runtime_error("waited " + seconds + " for the window to show a frame, in vain");
      }
    }
  } catch (const std::runtime_error& failure) {
    // Both outputs are read before the reset, which destroys the Program that gives the first. The
    // probe's file is removed here too, as the destructor does not run for an object whose
    // constructor throws.
    const std::string output = program_ ? program_->errorOutput() : std::string();
    const std::string others = host_.otherOutput ? host_.otherOutput() : std::string();
    program_.reset();
    if (!probePath_.empty()) {
      unlink(probePath_.c_str());
    }
    throw std::runtime_error(std::string(failure.what()) +
                             (output.empty() ? "" : "; the program wrote: " + output) +
                             (others.empty() ? "" : "; the desktop wrote: " + others));
  }
}

ProgramUnderTest::~ProgramUnderTest() {
  // The program first: its probe writes to the file until it ends.
  program_.reset();
  if (!probePath_.empty()) {
    unlink(probePath_.c_str());
  }
}

PausedProgram ProgramUnderTest::paused() const { return {display(), window_, input(), probePath_}; }

WalkThrough ProgramUnderTest::walk() const {
  WalkThrough walk;
  walk.display = display();
  walk.input = input();
  walk.window = window_;
  walk.probePath = probePath_;
  return walk;
}
