// The real program, as the end-to-end tests start it.
#include "harness/program_under_test.h"

#include <cstring>

// Builds what a Program is started with. The wrapper's words go first, so that it is the command
// run and gets the binary and its arguments as its own; the environment is softwareDisplay's with
// preloads and sanitizer options added.
std::vector<std::string> programCommand(const std::vector<std::string>& arguments,
                                        const std::vector<std::string>& wrapper) {
  std::vector<std::string> words = wrapper;
  words.emplace_back(QUORVANE_BINARY);
  words.insert(words.end(), arguments.begin(), arguments.end());
  return words;
}

Environment environmentFor(const XServer& server, const std::vector<std::string>& preloads) {
  Environment environment = softwareDisplay(server);
  std::vector<std::string> libraries = preloads;
  if (sanitizedBuild()) {
    // Goes after the caller's libraries, which therefore stay ahead of it in LD_PRELOAD.
    libraries.emplace_back(SANITIZER_PRELOAD);
    // The runtime is linked into the program; the preloads only come first.
    environment["ASAN_OPTIONS"] = "verify_asan_link_order=0";
    environment["LSAN_OPTIONS"] =
        std::string("suppressions=") + LEAK_SUPPRESSIONS + ":print_suppressions=0";
    environment["UBSAN_OPTIONS"] = "print_stacktrace=1:halt_on_error=1";
  }
  std::string joined;
  // A colon goes before each library but the first: "a.so" and "b.so" give "a.so:b.so".
  for (const std::string& library : libraries) {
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
