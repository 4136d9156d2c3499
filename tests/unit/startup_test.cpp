// Start-up, as the program's own entry point runs it against the recording
// stand-in. The stand-in's main loop runs these tests, so the program's main
// hands over control exactly as it does to the real toolkit.
#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "figure/render.h"
#include "figure/settings.h"
#include "harness/expected.h"
#include "shell/handlers.h"
#include "standins/gl_recorder.h"

namespace {

int savedArgc = 0;
char** savedArgv = nullptr;
std::vector<std::string> argumentsAtInit;
std::vector<GlCall> startupCalls;
double phaseAtMainLoop = -1.0;

TEST(StartupTest, CreatesTheWindowRegistersHandlersAndSetsStateInOrder) {
  std::vector<double> clearColour = expected::rgb(expected::backgroundColour);
  clearColour.push_back(0.0);
  const double w = expected::halfWidth;
  const double h = expected::halfHeight;
  const std::vector<GlCall> calls = {
      {"glutInit", {}},
      {"glutInitDisplayMode", {2.0}},
      {"glutInitWindowSize", {expected::windowWidth, expected::windowHeight}},
      {"glutInitWindowPosition", {expected::windowX, expected::windowY}},
      {"glutCreateWindow", {}, expected::title},
      {"glutDisplayFunc", {}, {}, asHandler(&displayFrame)},
      {"glutKeyboardFunc", {}, {}, asHandler(&onKey)},
      {"glutMouseFunc", {}, {}, asHandler<void(int, int, int, int)>(&ignorePointer)},
      {"glutMotionFunc", {}, {}, asHandler<void(int, int)>(&ignorePointer)},
      {"glutIdleFunc", {}, {}, asHandler(&onIdle)},
      {"glClearColor", clearColour},
      {"glColor3f", expected::rgb(expected::traceColour)},
      {"glPointSize", {4.0}},
      {"glMatrixMode", {double(GL_PROJECTION)}},
      {"glLoadIdentity", {}},
      {"glOrtho", {-w, w, -h, h, -1.0, 1.0}},
      {"glShadeModel", {double(GL_FLAT)}},
      {"glEnable", {double(GL_DEPTH_TEST)}},
      {"glutMainLoop", {}},
  };
  ASSERT_EQ(startupCalls.size(), calls.size());
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(startupCalls[i].name, calls[i].name) << "call " << i;
    EXPECT_EQ(startupCalls[i].args, calls[i].args) << "call " << i;
    EXPECT_EQ(startupCalls[i].text, calls[i].text) << "call " << i;
    EXPECT_EQ(startupCalls[i].handler, calls[i].handler) << "call " << i;
  }
  // The toolkit is handed the whole command line.
  std::ifstream commandLine("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> processArguments;
  for (std::string argument; std::getline(commandLine, argument, '\0');) {
    processArguments.push_back(argument);
  }
  EXPECT_EQ(argumentsAtInit, processArguments);
  // No frame is drawn before the loop runs.
  EXPECT_EQ(phaseAtMainLoop, 0.0);
}

}  // namespace

void glutMainLoop() {
  recordedCalls().push_back(GlCall{"glutMainLoop", {}, {}, nullptr});
  startupCalls = recordedCalls();
  phaseAtMainLoop = phase;
  testing::InitGoogleTest(&savedArgc, savedArgv);
  std::exit(RUN_ALL_TESTS());
}

// Sees the command line first, before the program's main hands it on.
void glutInit(int* argc, char** argv) {  // NOLINT(readability-non-const-parameter): its signature
  savedArgc = *argc;
  savedArgv = argv;
  argumentsAtInit.assign(argv, argv + *argc);
  recordedCalls().push_back(GlCall{"glutInit"});
}
