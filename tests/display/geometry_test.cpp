/*
 * Checks TRect's setters, getters and area under an inclusive-edge rule, where right is left +
 * width - 1 and bottom is top + height - 1. It also checks CMatrix2D's snapping of tiny entries,
 * its tolerant equality and its inversion, including a singular matrix. The rect edits are
 * table-driven, and each case starts from a fresh rect.
 */
#include <gtest/gtest.h>

#include "display/matrix_2d.h"
#include "display/rect.h"

namespace velmora {
namespace {

// One table row: an edit applied to a fresh rect, and the expected stored left, top, width and
// height, plus the derived inclusive right and bottom.
struct RectCase {
  const char* name;
  void (*edit)(TRect<float>&);
  float left, top, width, height, right, bottom;
};

// Worked case: from left 10 and width 5, setRight(20) keeps left, so width becomes 20 - 10 + 1 =
// 11. With the flag set it keeps width 5 and moves left to 20 - 5 + 1 = 16.
TEST(RectTest, SettersKeepTheInclusiveEdges) {
  // Each case starts from left 10, top 20, width 5, height 6 (right 14, bottom 25).
  const RectCase cases[] = {
      {"setRight keeps left", [](TRect<float>& r) { r.setRight(20); }, 10, 20, 11, 6, 20, 25},
      {"setRight keeps width", [](TRect<float>& r) { r.setRight(20, true); }, 16, 20, 5, 6, 20, 25},
      {"setLeft keeps right", [](TRect<float>& r) { r.setLeft(4); }, 4, 20, 11, 6, 14, 25},
      {"setLeft keeps width", [](TRect<float>& r) { r.setLeft(4, true); }, 4, 20, 5, 6, 8, 25},
      {"setTop keeps bottom", [](TRect<float>& r) { r.setTop(0); }, 10, 0, 5, 26, 14, 25},
      {"setTop keeps height", [](TRect<float>& r) { r.setTop(0, true); }, 10, 0, 5, 6, 14, 5},
      {"setBottom keeps top", [](TRect<float>& r) { r.setBottom(29); }, 10, 20, 5, 10, 14, 29},
      {"setBottom keeps height", [](TRect<float>& r) { r.setBottom(29, true); }, 10, 24, 5, 6, 14,
       29},
      {"setWidth moves right", [](TRect<float>& r) { r.setWidth(1); }, 10, 20, 1, 6, 10, 25},
      {"setHeight moves bottom", [](TRect<float>& r) { r.setHeight(2); }, 10, 20, 5, 2, 14, 21},
  };
  for (const RectCase& c : cases) {
    TRect<float> r(10, 20, 5, 6);
    EXPECT_EQ(r.getRight(), 14);
    c.edit(r);
    // The equality check covers the four stored fields; right and bottom are checked on their own
    // lines because they are derived from those fields.
    EXPECT_EQ(r, TRect<float>(c.left, c.top, c.width, c.height)) << c.name;
    EXPECT_EQ(r.getRight(), c.right) << c.name;
    EXPECT_EQ(r.getBottom(), c.bottom) << c.name;
  }
  EXPECT_EQ(TRect<int>(0, 0, 3, 4).getArea(), 12);
  // A default rect counts as zero yet is not equal to an explicit (0, 0, 0, 0) rect, so isZero and
  // == test different things.
  EXPECT_TRUE(TRect<float>().isZero());
  EXPECT_FALSE(TRect<float>() == TRect<float>(0, 0, 0, 0));  // right -1 differs from 0
}

TEST(MatrixTest, SnapAndEpsilonEquality) {
  // Entries of magnitude 1e-8 and 1e-7 snap to zero, while 2e-7 and -1.1920929e-7 keep their
  // values, so the cutoff lies between 1e-7 and 1.1920929e-7.
  CMatrix2D m(1e-8f, -1e-7f, 2e-7f, 0.5f, 1.0f, -1.1920929e-7f);
  m.snap();
  EXPECT_EQ(m.a, 0.0f);
  EXPECT_EQ(m.b, 0.0f);
  EXPECT_EQ(m.tx, 2e-7f);  // not below epsilon
  EXPECT_EQ(m.ty, -1.1920929e-7f);

  CMatrix2D id;
  // Equality tolerates per-entry differences of 1e-7 and 5e-8 but not 1.2e-7 or 1e-6, so it
  // compares within a small epsilon rather than exactly.
  EXPECT_TRUE(id == CMatrix2D(1, 0, 1e-7f, 0, 1, -5e-8f));
  EXPECT_FALSE(id == CMatrix2D(1.0f + 1.2e-7f, 0, 0, 0, 1, 0));  // one float step at 1
  EXPECT_FALSE(id == CMatrix2D(1, 0, 1e-6f, 0, 1, 0));
  // hasSameLinearPart ignores the translation entries, so tx 50 and ty 60 still match the
  // identity.
  EXPECT_TRUE(id.hasSameLinearPart(CMatrix2D(1, 0, 50, 0, 1, 60)));
  EXPECT_FALSE(id.hasSameLinearPart(CMatrix2D(1, 1e-6f, 0, 0, 1, 0)));
}

TEST(MatrixTest, InverseMapsBackAndSingularFails) {
  // The linear entries (0, -2, 2, 0) give a determinant of 4, so the matrix is invertible. Here
  // invert returns false when it succeeds and true for the singular matrix below.
  const CMatrix2D m(0, -2, 30, 2, 0, 40);
  CMatrix2D inv;
  ASSERT_FALSE(m.invert(inv));
  float x = 0, y = 0, u = 0, v = 0;
  m.transform(5, 7, x, y);
  inv.transform(x, y, u, v);
  EXPECT_NEAR(u, 5, 1e-4);
  EXPECT_NEAR(v, 7, 1e-4);
  // All four linear entries are zero, so the determinant is 0 and inversion is refused.
  EXPECT_TRUE(CMatrix2D(0, 0, 1, 0, 0, 1).invert(inv));
}

}  // namespace
}  // namespace velmora
