// A stand-in for the OpenGL and toolkit functions the program calls: linked in
// place of the real libraries, it records each call with its arguments.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct GlCall {
  GlCall(std::string callName, std::vector<double> callArgs = {}, std::string callText = {},
         void (*callHandler)() = nullptr)
      : name(std::move(callName)),
        args(std::move(callArgs)),
        text(std::move(callText)),
        handler(callHandler) {}

  std::string name;
  std::vector<double> args;
  // The text argument of glutCreateWindow.
  std::string text;
  // The handler passed to a glut...Func registration, as a generic pointer.
  void (*handler)() = nullptr;
};

// Every call since the last clear, in order.
std::vector<GlCall>& recordedCalls();
void clearRecordedCalls();

// While false, calls are only counted, not recorded: a null OpenGL, for
// measuring the program's own work.
extern bool keepRecords;
extern long callsMade;

// Run inside glutSwapBuffers, after the call is recorded; empty by default.
extern std::function<void()> onSwapBuffers;

// The calls with the given name, in order.
std::vector<GlCall> callsNamed(const std::string& name);

// A handler of any signature as the generic pointer the recorder keeps.
template <typename Function>
void (*asHandler(Function* function))() {
  return reinterpret_cast<void (*)()>(function);
}
