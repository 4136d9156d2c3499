// One frame's own CPU work, with OpenGL and the toolkit replaced by the
// tests' stand-in, set to count calls rather than record them: the curve's
// sines and cosines and the vertices handed on. The empty frame (clear and
// swap) is the floor.
#include <GL/glut.h>
#include <benchmark/benchmark.h>

#include "figure/render.h"
#include "figure/settings.h"
#include "standins/gl_recorder.h"

namespace {

// OpenGL calls per frame, from the stand-in's count.
void countCallsPerFrame(benchmark::State& state, long callsBefore) {
  state.counters["calls_per_frame"] = double(callsMade - callsBefore) / double(state.iterations());
}

void programFrame(benchmark::State& state) {
  keepRecords = false;
  const long callsBefore = callsMade;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
    displayFrame();
  }
  countCallsPerFrame(state, callsBefore);
}
BENCHMARK(programFrame);

void emptyFrame(benchmark::State& state) {
  keepRecords = false;
  const long callsBefore = callsMade;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glutSwapBuffers();
  }
  countCallsPerFrame(state, callsBefore);
}
BENCHMARK(emptyFrame);

// The 81 curve points a frame works out (80 samples and the ball), alone.
void curvePoints(benchmark::State& state) {
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
    double s = phase;
    for (int i = 0; i <= traceSamples; ++i) {
      benchmark::DoNotOptimize(curveX(s));
      benchmark::DoNotOptimize(curveY(s));
      s += phaseStep;
    }
  }
}
BENCHMARK(curvePoints);

}  // namespace

BENCHMARK_MAIN();
