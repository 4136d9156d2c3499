// Prints the product's facts as the program's own constants state them, one
// NAME=VALUE a line in the names and the form of tests/expected.env, so that
// the scripts can hold the documents to the program and a test can hold
// expected.env to it too. It takes only the program's headers, which need no
// OpenGL and no toolkit:
//   product_facts
//   c++ -std=c++17 -I. tests/tools/product_facts.cpp -o product_facts
// (the second for a script that has no build to take it from).
#include <charconv>
#include <cstdint>
#include <cstdio>

#include "figure/render.h"
#include "figure/settings.h"
#include "shell/handlers.h"
#include "shell/main.h"
#include "tests/tools/packed_colour.h"

namespace {

void printText(const char* name, const char* value) { std::printf("%s='%s'\n", name, value); }

void printKey(const char* name, unsigned char key) { std::printf("%s='%c'\n", name, key); }

void printInt(const char* name, long value) { std::printf("%s=%ld\n", name, value); }

// The shortest form that reads back as the same double, as expected.env
// writes them: 0.02, 4.
void printDouble(const char* name, double value) {
  char text[32] = {};
  std::to_chars(text, text + sizeof text - 1, value);
  std::printf("%s=%s\n", name, text);
}

void printColour(const char* name, const float (&colour)[3]) {
  std::printf("%s=0x%06lx\n", name, packedColour(colour));
}

}  // namespace

int main() {
  printText("title", windowTitle);
  printInt("windowWidth", windowWidth);
  printInt("windowHeight", windowHeight);
  printInt("windowX", windowX);
  printInt("windowY", windowY);
  printDouble("halfWidth", halfWidth);
  printDouble("halfHeight", halfHeight);
  printDouble("frequencyX", freqX);
  printDouble("frequencyY", freqY);
  printDouble("phaseStep", phaseStep);
  printInt("traceSamples", traceSamples);
  printDouble("ballRadius", markerRadius);
  printDouble("frameDelayMs", frameDelay * 1000.0);
  printColour("backgroundColour", backgroundColour);
  printColour("borderColour", borderColour);
  printColour("traceColour", traceColour);
  printColour("ballColour", markerColour);
  printKey("stepKey", stepKey);
  printKey("pauseKey", pauseKey);
  printKey("quitKey", quitKey);
  printInt("quitStatus", quitStatus);
  // A process's status is one byte: its parent sees quitStatus modulo 256.
  printInt("exitStatusOfQ", static_cast<unsigned char>(quitStatus));
  return 0;
}
