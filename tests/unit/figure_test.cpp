// The frame's exact OpenGL and toolkit calls, and the sampling of the curve.
#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cmath>

#include "figure/render.h"
#include "figure/settings.h"
#include "support/expected_figure.h"
#include "support/gl_recorder.h"

namespace {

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

TEST_F(FrameTest, DrawsBorderTraceAndBallThenSwaps) {
  displayFrame();

  const std::vector<GlCall>& calls = recordedCalls();
  ASSERT_EQ(calls.size(), 100u);  // 1 clear, 9 border, 83 trace, 6 ball, 1 swap
  const std::vector<GlCall> expectedHead = {
      {"glClear", {double(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT)}},
      {"glColor3f", {1.0, 0.0, 0.0}},
      {"glLineWidth", {2.0}},
      {"glBegin", {double(GL_LINE_LOOP)}},
      {"glVertex3d", xyz(-4.0, -3.0)},
      {"glVertex3d", xyz(4.0, -3.0)},
      {"glVertex3d", xyz(4.0, 3.0)},
      {"glVertex3d", xyz(-4.0, 3.0)},
      {"glEnd", {}},
      {"glLineWidth", {1.0}},
      {"glColor3f", {0.0, 0.0, 0.0}},
      {"glBegin", {double(GL_LINE_STRIP)}},
  };
  for (size_t i = 0; i < expectedHead.size(); ++i) {
    EXPECT_EQ(calls[i].name, expectedHead[i].name) << "call " << i;
    EXPECT_EQ(calls[i].args, expectedHead[i].args) << "call " << i;
  }
  for (size_t i = 12; i < 92; ++i) {
    EXPECT_EQ(calls[i].name, "glVertex3d") << "call " << i;
  }
  const GlCall& lastVertex = calls[91];
  const std::vector<GlCall> expectedTail = {
      {"glEnd", {}},
      {"glColor3f", {1.0, 1.0, 0.0}},
      {"glMatrixMode", {double(GL_MODELVIEW)}},
      {"glPushMatrix", {}},
      {"glTranslated", lastVertex.args},
      {"glutSolidSphere", {0.2, 16.0, 16.0}},
      {"glPopMatrix", {}},
      {"glutSwapBuffers", {}},
  };
  for (size_t i = 0; i < expectedTail.size(); ++i) {
    EXPECT_EQ(calls[92 + i].name, expectedTail[i].name) << "call " << 92 + i;
    EXPECT_EQ(calls[92 + i].args, expectedTail[i].args) << "call " << 92 + i;
  }
}

TEST_F(FrameTest, FirstFrameRunsFromTheRightEdgeToNearTheBottom) {
  displayFrame();

  const std::vector<GlCall> vertices = callsNamed("glVertex3d");
  ASSERT_EQ(vertices.size(), 84u);
  EXPECT_EQ(vertices[4].args, xyz(4.0, 0.0));
  const std::vector<double>& newest = vertices.back().args;
  EXPECT_NEAR(newest[0], -0.184, 0.0005);
  EXPECT_NEAR(newest[1], -2.999, 0.0005);
  EXPECT_EQ(newest[2], 0.0);
  // The ball's centre is worked out afresh from the same parameter.
  EXPECT_EQ(callsNamed("glTranslated").at(0).args, newest);
}

TEST_F(FrameTest, SamplesByRepeatedAdditionNotIndexTimesStep) {
  displayFrame();
  const std::vector<GlCall> vertices = callsNamed("glVertex3d");

  double s = 0.0;
  int indexWhereProductDiffers = -1;
  for (int i = 0; i < traceSamples; ++i) {
    EXPECT_EQ(vertices[4 + i].args, xyz(curveX(s), curveY(s))) << "sample " << i;
    const double product = i * phaseStep;
    if (product != s && xyz(curveX(product), curveY(product)) != vertices[4 + i].args) {
      indexWhereProductDiffers = i;
    }
    s += phaseStep;
  }
  // Otherwise this test could not tell the two ways of sampling apart.
  EXPECT_NE(indexWhereProductDiffers, -1);
}

TEST_F(FrameTest, EachFrameAdvancesThePhaseOnceBeforeTheSwap) {
  double phaseAtSwap = -1.0;
  onSwapBuffers = [&] { phaseAtSwap = phase; };

  displayFrame();
  EXPECT_EQ(phase, 0.0 + phaseStep);
  EXPECT_EQ(phaseAtSwap, phase);

  double expected = 0.0;
  for (int frame = 0; frame < 1000; ++frame) {
    expected += phaseStep;
  }
  phase = 0.0;
  for (int frame = 0; frame < 1000; ++frame) {
    displayFrame();
  }
  EXPECT_EQ(phase, expected);
  // Repeated addition drifts from the product in the last bits.
  EXPECT_NE(phase, 1000 * phaseStep);
}

TEST_F(FrameTest, ConsecutiveFramesShareAllButOneSample) {
  phase = 12.34;
  displayFrame();
  const std::vector<GlCall> first = callsNamed("glVertex3d");
  clearRecordedCalls();
  displayFrame();
  const std::vector<GlCall> second = callsNamed("glVertex3d");

  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 4; i + 1 < first.size(); ++i) {
    EXPECT_EQ(second[i].args, first[i + 1].args) << "sample " << i - 4;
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
  const Case extremes[] = {
      {0.0, 4.0, 0.0},
      {pi / 5.0, -4.0, expected::curveY(pi / 5.0)},
      {pi / 6.0, expected::curveX(pi / 6.0), 3.0},
      {pi / 2.0, expected::curveX(pi / 2.0), -3.0},
  };
  for (const Case& c : extremes) {
    EXPECT_NEAR(curveX(c.s), c.x, 1e-12) << "s = " << c.s;
    EXPECT_NEAR(curveY(c.s), c.y, 1e-12) << "s = " << c.s;
  }
  for (int step = 0; step < 6284; ++step) {
    const double s = step * 0.001;
    ASSERT_LE(std::fabs(curveX(s)), halfWidth);
    ASSERT_LE(std::fabs(curveY(s)), halfHeight);
  }
  // Closed after 2 pi.
  EXPECT_NEAR(curveX(1.0 + 2.0 * pi), curveX(1.0), 1e-12);
  EXPECT_NEAR(curveY(1.0 + 2.0 * pi), curveY(1.0), 1e-12);
}

}  // namespace
