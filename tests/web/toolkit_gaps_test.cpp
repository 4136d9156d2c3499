// What the web page adds to the browser's OpenGL and toolkit, natively: the
// solid sphere against the desktop toolkit's own, and the wide lines' quads.
//
// This test defines the OpenGL calls both spheres make, and exports them, so
// that they record what is drawn, from the real toolkit's library too.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "harness/expected.h"
#include "harness/x_server.h"
#include "web/line_quads.h"
#include "web/sphere.h"

namespace {

// A vertex with the normal in force when it was sent. Equality is exact float equality, with no
// tolerance, so a difference in rounding between the two spheres counts as a mismatch.
struct RecordedVertex {
  std::array<GLfloat, 3> position{};
  std::array<GLfloat, 3> normal{};
  bool operator==(const RecordedVertex& other) const {
    return position == other.position && normal == other.normal;
  }
};

struct Primitive {
  GLenum mode = 0;
  std::vector<RecordedVertex> vertices;
  bool operator==(const Primitive& other) const {
    return mode == other.mode && vertices == other.vertices;
  }
};

// Filled by the OpenGL functions below and emptied by recordOf before each draw. Immediate mode
// and vertex arrays both end up here in the same form, which is what makes the two spheres
// comparable.
std::vector<Primitive> recorded;
// Immediate mode.
std::array<GLfloat, 3> currentNormal{};
// Vertex arrays, as the desktop toolkit draws.
const GLfloat* positionArray = nullptr;
const GLfloat* normalArray = nullptr;
// Counts enabling calls less disabling ones, without noting which array each names; glDrawElements
// expects two, for positions and normals.
int enabledArrays = 0;

}  // namespace

extern "C" {
// Opens a new primitive that later glVertex3f calls append to through recorded.back(), so a vertex
// must come after at least one glBegin. As the next glBegin starts another, glEnd has nothing to
// do.
void glBegin(GLenum mode) { recorded.push_back({mode, {}}); }
void glEnd() {}
void glNormal3f(GLfloat x, GLfloat y, GLfloat z) { currentNormal = {x, y, z}; }
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
  recorded.back().vertices.push_back({{x, y, z}, currentNormal});
}
void glEnableClientState(GLenum /*array*/) { ++enabledArrays; }
void glDisableClientState(GLenum /*array*/) { --enabledArrays; }
void glVertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
  ASSERT_EQ(size, 3);
  ASSERT_EQ(type, static_cast<GLenum>(GL_FLOAT));
  ASSERT_EQ(stride, 0);
  positionArray = static_cast<const GLfloat*>(pointer);
}
void glNormalPointer(GLenum type, GLsizei stride, const void* pointer) {
  ASSERT_EQ(type, static_cast<GLenum>(GL_FLOAT));
  ASSERT_EQ(stride, 0);
  normalArray = static_cast<const GLfloat*>(pointer);
}
// Resolves each index into a copy of its vertex, since the arrays belong to the caller. Positions
// and normals are packed three floats apiece, so index 5 reads floats 15 to 17 of both arrays.
void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  ASSERT_EQ(type, static_cast<GLenum>(GL_UNSIGNED_SHORT));
  ASSERT_EQ(enabledArrays, 2);
  Primitive primitive{mode, {}};
  const auto* index = static_cast<const GLushort*>(indices);
  for (GLsizei i = 0; i < count; ++i) {
    const GLfloat* p = positionArray + std::ptrdiff_t{3} * index[i];
    const GLfloat* n = normalArray + std::ptrdiff_t{3} * index[i];
    primitive.vertices.push_back({{p[0], p[1], p[2]}, {n[0], n[1], n[2]}});
  }
  recorded.push_back(primitive);
}
}

namespace {

// Returns a copy of the record, because the next call clears the shared one; the test holds two
// results at once.
template <typename Draw>
std::vector<Primitive> recordOf(Draw draw) {
  recorded.clear();
  draw();
  return recorded;
}

// The X server and the toolkit are started once for all the tests of this suite and shared by
// them.
class SolidSphereTest : public testing::Test {
 protected:
  // The toolkit reads the display's name as it starts, and needs a server.
  static void SetUpTestSuite() {
    server = new XServer;
    // Has to come before glutInit, which opens the display that this variable names.
    setenv("DISPLAY", server->name().c_str(), 1);
    int argc = 1;
    char name[] = "toolkit_gaps_test";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
  }
  static void TearDownTestSuite() {
    // The toolkit lets go of its display first, while the server behind it is still running.
    glutExit();
    delete server;
  }
  static XServer* server;
};
XServer* SolidSphereTest::server = nullptr;

struct SphereCase {
  double radius;
  int slices;
  int stacks;
};

TEST_F(SolidSphereTest, DrawsTheToolkitsVerticesAndStrips) {
  // The program's ball, the fewest slices and stacks, and odd counts.
  const SphereCase ball{expected::ballRadius, expected::ballSlices, expected::ballStacks};
  // One slice and two stacks give two strips of 4 vertices; 7 slices and 5 stacks give five strips
  // of 16.
  for (const SphereCase c : {ball, SphereCase{1.0, 1, 2}, SphereCase{1.0, 3, 2},
                             SphereCase{2.5, 7, 5}, SphereCase{0.75, 40, 31}}) {
    SCOPED_TRACE(testing::Message() << "radius " << c.radius << ", " << c.slices << " slices, "
                                    << c.stacks << " stacks");
    const auto toolkit = recordOf([&] { glutSolidSphere(c.radius, c.slices, c.stacks); });
    const auto ours = recordOf([&] { drawSolidSphere(c.radius, c.slices, c.stacks); });
    // One strip for each stack, the two at the poles included. A wrong count ends the test here,
    // before the strips are looked at.
    ASSERT_EQ(ours.size(), static_cast<size_t>(c.stacks));
    for (const Primitive& strip : ours) {
      EXPECT_EQ(strip.mode, static_cast<GLenum>(GL_TRIANGLE_STRIP));
      // Two vertices for each meridian, with the first meridian sent again at the end to close the
      // band, hence slices + 1.
      EXPECT_EQ(strip.vertices.size(), static_cast<size_t>(2 * (c.slices + 1)));
    }
    // Compares modes, vertex order, positions and normals together, so the same triangles sent in
    // another order would fail.
    EXPECT_TRUE(ours == toolkit);
  }
}

// The record must be wholly empty: even a glBegin without vertices would leave a primitive in it
// and fail.
TEST_F(SolidSphereTest, DrawsNothingWithoutSlicesOrWithOneStack) {
  for (const SphereCase c :
       {SphereCase{1.0, 0, 16}, SphereCase{1.0, 16, 1}, SphereCase{1.0, 16, 0}}) {
    EXPECT_TRUE(recordOf([&] { glutSolidSphere(c.radius, c.slices, c.stacks); }).empty());
    EXPECT_TRUE(recordOf([&] { drawSolidSphere(c.radius, c.slices, c.stacks); }).empty());
  }
}

struct QuadCase {
  const char* line;
  WindowPoint from;
  WindowPoint to;
  float width;
  LineQuad expected;
};

// Exact comparison works here because the cases use whole and half pixels, which floats hold
// without rounding.
bool operator==(const WindowPoint& a, const WindowPoint& b) { return a.x == b.x && a.y == b.y; }

TEST(LineQuadTest, SpansTheLineAlongItsMajorAxisAndTheWidthAcrossTheOther) {
  constexpr float w = expected::windowWidth;
  constexpr float h = expected::windowHeight;
  // The shallow line runs 100 across and 30 up, so its width of 3 is split along y: 10 - 1.5 = 8.5
  // and 10 + 1.5 = 11.5. The steep one runs 30 across and 100 up, so its width of 4 goes 2 each
  // way along x. The diagonal runs 50 both ways, and the tie counts as x-major.
  const QuadCase cases[] = {
      // The border's bottom edge on the window's edge: rows -1 to 1 lit, so
      // row 0 shows; and its right edge likewise.
      {"horizontal", {0, 0}, {w, 0}, 2, {{{0, -1}, {0, 1}, {w, -1}, {w, 1}}}},
      {"vertical", {w, 0}, {w, h}, 2, {{{w - 1, 0}, {w + 1, 0}, {w - 1, h}, {w + 1, h}}}},
      {"shallow", {10, 10}, {110, 40}, 3, {{{10, 8.5}, {10, 11.5}, {110, 38.5}, {110, 41.5}}}},
      {"steep", {10, 10}, {40, 110}, 4, {{{8, 10}, {12, 10}, {38, 110}, {42, 110}}}},
      {"diagonal, x-major", {0, 0}, {-50, 50}, 2, {{{0, -1}, {0, 1}, {-50, 49}, {-50, 51}}}},
  };
  for (const QuadCase& c : cases) {
    SCOPED_TRACE(c.line);
    const LineQuad quad = lineQuad(c.from, c.to, c.width);
    // Corners are compared by position in the array, as their order is that of a triangle strip:
    // both at the start, then both at the end, the lower coordinate first in each pair.
    for (int corner = 0; corner < 4; ++corner) {
      EXPECT_TRUE(quad.corners[corner] == c.expected.corners[corner])
          << "corner " << corner << " at " << quad.corners[corner].x << ", "
          << quad.corners[corner].y;
    }
  }
}

}  // namespace
