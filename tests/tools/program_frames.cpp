// program_frames: prints what the program sets up at start-up, what one of its
// frames asks of OpenGL, and how it paces frames, from its own code: its main,
// frame and idle handler run against the recording stand-in for OpenGL and the
// toolkit, and against the fake clock, so that the pictures drawn from it
// (scripts/diagram) follow the program when it changes.
//
//   program_frames PHASE DRAW_MS...
//
// One line each:
//   window W H             the window's size, in pixels
//   buffers N              the colour buffers the window asks for: 1 or 2
//   colour NAME #RRGGBB    the picture's colours: background, border, trace, ball
//   draws WHAT [N]         the frame from PHASE, call by call: clear, loop N
//                          and strip N (line loops and strips of N vertices),
//                          sphere RADIUS, swap
//   trace X Y, ball X Y R  that frame's samples, oldest first, and its ball
//   next-trace X Y, next-ball X Y R   the same for the frame after it
//   ortho L R B T N F      the projection the program sets
//   modelview identity|moved   the model-view matrix at the trace's first vertex
//   object X Y Z W, eye X Y Z W, clip X Y Z W, normalised X Y Z
//                          that vertex on its way: as given, after the
//                          model-view matrix, after the projection, divided by w
//   pixel ACROSS UP        and on the window, up from its bottom edge, the
//                          viewport being the whole window, as the toolkit
//                          sets it for a program with no reshape handler
//   pace START SWAP END    one line an animated frame, the idle handler run on
//                          the fake clock with each frame's drawing taking the
//                          next DRAW_MS: when it began, swapped and returned,
//                          in ms from the first frame's start
#include <GL/glut.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include <vector>

#include "figure/render.h"
#include "figure/settings.h"
#include "shell/handlers.h"
#include "standins/fake_clock.h"
#include "standins/gl_recorder.h"
#include "tests/tools/packed_colour.h"

namespace {

constexpr std::int64_t nanosPerMilli = 1000000;

std::vector<std::string> arguments;

[[noreturn]] void fail(const char* why) {
  std::fprintf(stderr, "program_frames: %s\n", why);
  std::exit(1);
}

void printColour(const char* name, const float (&colour)[3]) {
  std::printf("colour %s #%06lx\n", name, packedColour(colour));
}

GlCall onlyCall(const char* name) {
  const std::vector<GlCall> found = callsNamed(name);
  if (found.size() != 1) {
    std::fprintf(stderr, "program_frames: %zu calls of %s, not one\n", found.size(), name);
    std::exit(1);
  }
  return found[0];
}

// The frame's calls as what each draws, and its samples and ball under the
// given labels.
void printFrame(const std::vector<GlCall>& calls, const char* trace, const char* ball, bool draws) {
  size_t vertices = 0;
  const char* lines = nullptr;
  for (const GlCall& call : calls) {
    if (call.name == "glClear" && draws) {
      std::printf("draws clear\n");
    } else if (call.name == "glBegin") {
      lines = call.args[0] == GL_LINE_LOOP ? "loop" : call.args[0] == GL_LINE_STRIP ? "strip" : "";
      vertices = 0;
    } else if (call.name == "glVertex3d") {
      ++vertices;
      if (lines != nullptr && std::string(lines) == "strip") {
        std::printf("%s %.17g %.17g\n", trace, call.args[0], call.args[1]);
      }
    } else if (call.name == "glEnd" && draws) {
      std::printf("draws %s %zu\n", lines, vertices);
    } else if (call.name == "glTranslated") {
      std::printf("%s %.17g %.17g", ball, call.args[0], call.args[1]);
    } else if (call.name == "glutSolidSphere") {
      std::printf(" %.17g\n", call.args[0]);
      if (draws) {
        std::printf("draws sphere %.17g\n", call.args[0]);
      }
    } else if (call.name == "glutSwapBuffers" && draws) {
      std::printf("draws swap\n");
    }
  }
}

void printPoint(const char* label, const glm::dvec4& point) {
  std::printf("%s %.17g %.17g %.17g %.17g\n", label, point.x, point.y, point.z, point.w);
}

// The trace's first vertex through the matrices as OpenGL's fixed pipeline
// keeps them: the calls of start-up and of the frame replayed on a model-view
// and a projection stack.
void printPipeline(const std::vector<GlCall>& calls, double width, double height) {
  std::vector<glm::dmat4> stacks[2] = {{glm::dmat4(1.0)}, {glm::dmat4(1.0)}};
  int mode = 0;  // 0 model-view, 1 projection, as OpenGL starts
  bool inStrip = false;
  for (const GlCall& call : calls) {
    glm::dmat4& current = stacks[mode].back();
    const std::vector<double>& a = call.args;
    if (call.name == "glMatrixMode") {
      mode = a[0] == GL_PROJECTION ? 1 : 0;
    } else if (call.name == "glLoadIdentity") {
      current = glm::dmat4(1.0);
    } else if (call.name == "glOrtho") {
      std::printf("ortho %g %g %g %g %g %g\n", a[0], a[1], a[2], a[3], a[4], a[5]);
      current = current * glm::ortho(a[0], a[1], a[2], a[3], a[4], a[5]);
    } else if (call.name == "glTranslated") {
      current = glm::translate(current, glm::dvec3(a[0], a[1], a[2]));
    } else if (call.name == "glPushMatrix") {
      stacks[mode].push_back(current);
    } else if (call.name == "glPopMatrix") {
      stacks[mode].pop_back();
    } else if (call.name == "glBegin") {
      inStrip = a[0] == GL_LINE_STRIP;
    } else if (call.name == "glVertex3d" && inStrip) {
      const glm::dmat4& modelView = stacks[0].back();
      const glm::dmat4& projection = stacks[1].back();
      const glm::dvec4 object(a[0], a[1], a[2], 1.0);
      const glm::dvec4 eye = modelView * object;
      const glm::dvec4 clip = projection * eye;
      const glm::dvec3 normalised = glm::dvec3(clip) / clip.w;
      const glm::dvec3 pixel = glm::project(glm::dvec3(object), modelView, projection,
                                            glm::dvec4(0.0, 0.0, width, height));
      std::printf("modelview %s\n", modelView == glm::dmat4(1.0) ? "identity" : "moved");
      printPoint("object", object);
      printPoint("eye", eye);
      printPoint("clip", clip);
      std::printf("normalised %.17g %.17g %.17g\n", normalised.x, normalised.y, normalised.z);
      std::printf("pixel %.17g %.17g\n", pixel.x, pixel.y);
      return;
    }
  }
  fail("the frame drew no trace");
}

// Sets the fake clock to the very nanosecond a millisecond of elapsedMillis()
// begins, found by halving, moving on by a microsecond a reading from there,
// so that each frame's times come out the same in every run.
void setClockToAMillisecond() {
  std::int64_t before = realMonotonicNanos();
  std::int64_t after = before + nanosPerMilli;
  setFakeClock(before, 0);
  const std::int32_t reading = elapsedMillis();
  while (after - before > 1) {
    const std::int64_t middle = before + (after - before) / 2;
    setFakeClock(middle, 0);
    (elapsedMillis() == reading ? before : after) = middle;
  }
  setFakeClock(after, 1000);
}

double clockMillis() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration<double, std::milli>(since).count();
}

void printPace(const std::vector<double>& drawMillis) {
  keepRecords = false;
  animating = 1;
  setClockToAMillisecond();
  const double start = clockMillis();
  double swapped = 0.0;
  size_t frame = 0;
  onSwapBuffers = [&] {
    advanceFakeClock(static_cast<std::int64_t>(drawMillis[frame] * nanosPerMilli));
    swapped = clockMillis() - start;
  };
  for (frame = 0; frame < drawMillis.size(); ++frame) {
    const double began = clockMillis() - start;
    onIdle();
    const double ended = clockMillis() - start;
    std::printf("pace %.2f %.2f %.2f\n", began, swapped, ended);
  }
  releaseFakeClock();
  onSwapBuffers = nullptr;
}

}  // namespace

// The program's main hands the command line over here first.
void glutInit(int* argc, char** argv) {  // NOLINT(readability-non-const-parameter): its signature
  arguments.assign(argv, argv + *argc);
  recordedCalls().push_back(GlCall{"glutInit"});
}

// Reached once the program's main has set everything up, as the real toolkit's
// loop would be.
void glutMainLoop() {
  if (arguments.size() < 3) {
    std::fprintf(stderr, "usage: program_frames PHASE DRAW_MS...\n");
    std::exit(2);
  }
  const std::vector<GlCall> startup = recordedCalls();
  const GlCall size = onlyCall("glutInitWindowSize");
  const double width = size.args[0];
  const double height = size.args[1];
  std::printf("window %g %g\n", width, height);
  const auto mode = static_cast<unsigned>(onlyCall("glutInitDisplayMode").args[0]);
  std::printf("buffers %d\n", (mode & GLUT_DOUBLE) != 0 ? 2 : 1);
  printColour("background", backgroundColour);
  printColour("border", borderColour);
  printColour("trace", traceColour);
  printColour("ball", markerColour);

  phase = std::strtod(arguments[1].c_str(), nullptr);
  clearRecordedCalls();
  displayFrame();
  const std::vector<GlCall> frame = recordedCalls();
  printFrame(frame, "trace", "ball", true);
  clearRecordedCalls();
  displayFrame();
  printFrame(recordedCalls(), "next-trace", "next-ball", false);

  std::vector<GlCall> calls = startup;
  calls.insert(calls.end(), frame.begin(), frame.end());
  printPipeline(calls, width, height);

  std::vector<double> drawMillis;
  for (size_t i = 2; i < arguments.size(); ++i) {
    drawMillis.push_back(std::strtod(arguments[i].c_str(), nullptr));
  }
  printPace(drawMillis);
}
