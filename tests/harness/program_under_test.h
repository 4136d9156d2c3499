// The real program, as the end-to-end tests start it.
#pragma once

#include <string>
#include <vector>

#include "harness/expected.h"
#include "harness/process.h"
#include "harness/x_server.h"

// The program's keys, as the keysyms a test taps: a Latin-1 character's
// keysym is its code.
inline constexpr unsigned long stepKey = static_cast<unsigned char>(expected::stepKey);
inline constexpr unsigned long pauseKey = static_cast<unsigned char>(expected::pauseKey);
inline constexpr unsigned long quitKey = static_cast<unsigned char>(expected::quitKey);
// How long the program's window may take to show. A sanitized build on a
// busy two-core machine with cold caches takes seconds; a minute means it
// never will.
inline constexpr Millis windowTimeout(60000);

// The command that runs the real program with these arguments, through
// `wrapper` (such as valgrind) if one is given.
std::vector<std::string> programCommand(const std::vector<std::string>& arguments = {},
                                        const std::vector<std::string>& wrapper = {});

// softwareDisplay's environment (x_display.h), preloading the given
// libraries (and, in a sanitized build, what the leak checker needs).
Environment environmentFor(const XServer& server, const std::vector<std::string>& preloads = {});

// The library that records the program's frames (see frame_probe.cpp).
std::string frameProbeLibrary();

// Whether the program was built with AddressSanitizer.
bool sanitizedBuild();
