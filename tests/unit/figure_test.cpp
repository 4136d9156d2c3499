// The frame's exact OpenGL and toolkit calls, and the sampling of the curve.
#include <GL/glut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "figure/render.h"
#include "figure/settings.h"
#include "harness/expected.h"
#include "standins/gl_recorder.h"

namespace {

// Runs the frame-drawing code against a recorder in place of OpenGL and compares the recorded
// calls, names and arguments, with the values in expected. The fixture starts a test from phase 0,
// an empty recording and no swap hook; displayFrame() then fills the recording and moves phase on.
// Both are global, so a test that compares two frames clears the recording between them. The hook
// is dropped afterwards because it may refer to a finished test's locals. The curve test at the
// end needs none of this state.
class FrameTest : public testing::Test {
 protected:
  void SetUp() override {
    phase = 0.0;
    clearRecordedCalls();
    onSwapBuffers = nullptr;
  }
  void TearDown() override { onSwapBuffers = nullptr; }
};

std::vector<double> xyz(double x, double y) { return {x, y, 0.0}; }

// The calls from the first glBegin(mode) up to its glEnd, both excluded.
std::vector<GlCall> callsInside(const std::vector<GlCall>& calls, GLenum mode) {
  // Matches the mode as well as the name, since a frame opens both a line loop and a line strip.
  // Without a match the result is empty, which the callers' size assertions report.
  const auto begin = std::find_if(calls.begin(), calls.end(), [mode](const GlCall& call) {
    return call.name == "glBegin" && call.args == std::vector<double>{double(mode)};
  });
  if (begin == calls.end()) {
    return {};
  }
  // Searching from begin skips the glEnd that closes the border's loop ahead of the trace.
  const auto end =
      std::find_if(begin, calls.end(), [](const GlCall& call) { return call.name == "glEnd"; });
  return {begin + 1, end};
}

// The trace's vertices, oldest sample first.
std::vector<GlCall> traceVertices() { return callsInside(recordedCalls(), GL_LINE_STRIP); }

TEST_F(FrameTest, DrawsBorderTraceAndBallThenSwaps) {
  displayFrame();

  // With 80 samples the sum below is 100 calls: 12 in the head, 80 vertices and 8 in the tail. Any
  // other count stops the test, which keeps the indexing further down in range.
  const std::vector<GlCall>& calls = recordedCalls();
  // 1 clear, 9 border, the trace's samples and 3 around them, 6 ball, 1 swap
  ASSERT_EQ(calls.size(), size_t(1 + 9 + expected::traceSamples + 3 + 6 + 1));
  const double w = expected::halfWidth;
  const double h = expected::halfHeight;
  const std::vector<GlCall> expectedHead = {
      {"glClear", {double(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT)}},
      {"glColor3f", expected::rgb(expected::borderColour)},
      {"glLineWidth", {2.0}},
      {"glBegin", {double(GL_LINE_LOOP)}},
      {"glVertex3d", xyz(-w, -h)},
      {"glVertex3d", xyz(w, -h)},
      {"glVertex3d", xyz(w, h)},
      {"glVertex3d", xyz(-w, h)},
      {"glEnd", {}},
      {"glLineWidth", {1.0}},
      {"glColor3f", expected::rgb(expected::traceColour)},
      {"glBegin", {double(GL_LINE_STRIP)}},
  };
  for (size_t i = 0; i < expectedHead.size(); ++i) {
    SCOPED_TRACE("call " + std::to_string(i));
    EXPECT_EQ(calls[i].name, expectedHead[i].name);
    EXPECT_EQ(calls[i].args, expectedHead[i].args);
  }
  const std::vector<GlCall> trace = traceVertices();
  ASSERT_EQ(trace.size(), size_t(expected::traceSamples));
  for (const GlCall& vertex : trace) {
    EXPECT_EQ(vertex.name, "glVertex3d");
  }
  // The ball has to sit on the newest sample, so the vertex drawn last supplies the translation
  // expected in the tail.
  const GlCall& lastVertex = trace.back();
  const std::vector<GlCall> expectedTail = {
      {"glEnd", {}},
      {"glColor3f", expected::rgb(expected::ballColour)},
      {"glMatrixMode", {double(GL_MODELVIEW)}},
      {"glPushMatrix", {}},
      {"glTranslated", lastVertex.args},
      {"glutSolidSphere",
       {expected::ballRadius, double(expected::ballSlices), double(expected::ballStacks)}},
      {"glPopMatrix", {}},
      {"glutSwapBuffers", {}},
  };
  // With 80 samples the tail starts at 12 + 80 = 92, and its eight entries end at call 99, the
  // last one.
  const size_t tailStart = expectedHead.size() + trace.size();
  for (size_t i = 0; i < expectedTail.size(); ++i) {
    SCOPED_TRACE("call " + std::to_string(tailStart + i));
    EXPECT_EQ(calls[tailStart + i].name, expectedTail[i].name);
    EXPECT_EQ(calls[tailStart + i].args, expectedTail[i].args);
  }
}

TEST_F(FrameTest, FirstFrameRunsFromTheRightEdgeToNearTheBottom) {
  displayFrame();

  const std::vector<GlCall> trace = traceVertices();
  ASSERT_EQ(trace.size(), 80u);
  EXPECT_EQ(trace.front().args, xyz(4.0, 0.0));
  // The first sample is taken at phase itself, so the newest of 80 lies 79 steps further on.
  const std::vector<double>& newest = trace.back().args;
  EXPECT_NEAR(newest[0], -0.184, 0.0005);
  EXPECT_NEAR(newest[1], -2.999, 0.0005);
  EXPECT_EQ(newest[2], 0.0);
  // The ball's centre is worked out afresh from the same parameter.
  EXPECT_EQ(callsNamed("glTranslated").at(0).args, newest);
}

TEST_F(FrameTest, SamplesByRepeatedAdditionNotIndexTimesStep) {
  displayFrame();
  const std::vector<GlCall> trace = traceVertices();
  ASSERT_EQ(trace.size(), size_t(expected::traceSamples));

  double s = 0.0;
  int indexWhereProductDiffers = -1;
  for (int i = 0; i < expected::traceSamples; ++i) {
    EXPECT_EQ(trace[size_t(i)].args, xyz(expected::curveX(s), expected::curveY(s)))
        << "sample " << i;
    const double product = i * expected::phaseStep;
    // A differing parameter can still round to the same coordinates, so a sample counts only if
    // its vertex differs too.
    if (product != s &&
        xyz(expected::curveX(product), expected::curveY(product)) != trace[size_t(i)].args) {
      indexWhereProductDiffers = i;
    }
    s += expected::phaseStep;
  }
  // Otherwise this test could not tell the two ways of sampling apart.
  EXPECT_NE(indexWhereProductDiffers, -1);
}

TEST_F(FrameTest, EachFrameAdvancesThePhaseOnceBeforeTheSwap) {
  // Phase never becomes -1 here, so a frame that skipped the swap hook fails the comparison below.
  double phaseAtSwap = -1.0;
  onSwapBuffers = [&] { phaseAtSwap = phase; };

  displayFrame();
  EXPECT_EQ(phase, 0.0 + expected::phaseStep);
  EXPECT_EQ(phaseAtSwap, phase);

  // The same additions in the same order give the same rounding, which is why phase can be
  // compared with this sum exactly.
  double sum = 0.0;
  for (int frame = 0; frame < 1000; ++frame) {
    sum += expected::phaseStep;
  }
  phase = 0.0;
  for (int frame = 0; frame < 1000; ++frame) {
    displayFrame();
  }
  EXPECT_EQ(phase, sum);
  // Repeated addition drifts from the product in the last bits.
  EXPECT_NE(phase, 1000 * expected::phaseStep);
}

TEST_F(FrameTest, ConsecutiveFramesShareAllButOneSample) {
  phase = 12.34;
  displayFrame();
  const std::vector<GlCall> first = traceVertices();
  clearRecordedCalls();
  displayFrame();
  const std::vector<GlCall> second = traceVertices();

  ASSERT_EQ(first.size(), second.size());
  // Sample 0 of the second frame is sample 1 of the first, and so on up to 78 and 79. The match is
  // exact because both frames reach a parameter by the same chain of additions from 12.34.
  for (size_t i = 0; i + 1 < first.size(); ++i) {
    EXPECT_EQ(second[i].args, first[i + 1].args) << "sample " << i;
  }
  EXPECT_NE(second.back().args, first.back().args);
}

TEST(CurveTest, TouchesTheViewBoxAndStaysInside) {
  const double pi = std::acos(-1.0);
  struct Case {
    double s;
    double x;
    double y;
  };
  // Each row pins one coordinate at an edge of the view box; where the other is not at an extreme,
  // it comes from the expected curve.
  const Case extremes[] = {
      {0.0, 4.0, 0.0},
      {pi / 5.0, -4.0, expected::curveY(pi / 5.0)},
      {pi / 6.0, expected::curveX(pi / 6.0), 3.0},
      {pi / 2.0, expected::curveX(pi / 2.0), -3.0},
  };
  for (const Case& c : extremes) {
    SCOPED_TRACE("s = " + std::to_string(c.s));
    EXPECT_NEAR(curveX(c.s), c.x, 1e-12);
    EXPECT_NEAR(curveY(c.s), c.y, 1e-12);
  }
  // The last step gives s = 6.283, just short of 2 pi, so the scan covers one full turn. The
  // bounds have no tolerance: a sample even slightly outside fails.
  for (int step = 0; step < 6284; ++step) {
    const double s = step * 0.001;
    ASSERT_LE(std::fabs(curveX(s)), expected::halfWidth);
    ASSERT_LE(std::fabs(curveY(s)), expected::halfHeight);
  }
  // Closed after 2 pi.
  EXPECT_NEAR(curveX(1.0 + 2.0 * pi), curveX(1.0), 1e-12);
  EXPECT_NEAR(curveY(1.0 + 2.0 * pi), curveY(1.0), 1e-12);
}

}  // namespace
