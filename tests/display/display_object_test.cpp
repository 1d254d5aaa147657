/*
 * Tests the display object's transform, dirty-flag and frame-step rules. A frame is update, then
 * draw, then commitDirtyFlags. Each setter marks only the bits its change affects and marks
 * nothing when the value is unchanged, and a committed frame clears what it handled. CProbe stands
 * in for sized content and counts the onUpdate and onDraw hooks, so tests see when the base class
 * skips them for zero scale, zero alpha or a hidden object. The geometry tests trace local points
 * through rotation about the anchor, scaling and mirroring, and check how bounds and hit polygons
 * follow.
 */
#include <gtest/gtest.h>

#include <boost/geometry.hpp>

#include "display/display_object.h"

namespace velmora {
namespace {

// A content object of a given pixel size that records its hooks.
class CProbe final : public CDisplayObject {
 public:
  CProbe(float w = 100, float h = 100) : w_(w), h_(h) {}
  float getWidth() const override { return w_; }
  float getHeight() const override { return h_; }
  int updates = 0;
  int draws = 0;
  float lastAlpha = -1;
  uint32_t lastFlags = 0;

 protected:
  void onUpdate(const CMatrix2D&, float alpha, uint32_t flags) override {
    ++updates;
    lastAlpha = alpha;
    lastFlags = flags;
  }
  void onDraw(const CMatrix2D&, float alpha, uint32_t flags) override {
    ++draws;
    lastAlpha = alpha;
    lastFlags = flags;
  }

 private:
  float w_, h_;
};

// One full frame in the order the tests rely on: commit comes after draw, so it clears only what
// this frame handled.
void frame(IDisplayObject& o, const CMatrix2D& parent = CMatrix2D(), float alpha = 1.0f) {
  o.update(parent, alpha);
  o.draw(parent, alpha);
  o.commitDirtyFlags();
}

// Maps one local point through m and compares within a tolerance, since trigonometry leaves float
// rounding.
void expectMaps(const CMatrix2D& m, float x, float y, float ex, float ey, const char* what) {
  float ox = 0, oy = 0;
  m.transform(x, y, ox, oy);
  EXPECT_NEAR(ox, ex, 1e-3) << what;
  EXPECT_NEAR(oy, ey, 1e-3) << what;
}

TEST(DisplayObjectTest, RotationIsReducedTowardZero) {
  const struct {
    float in, out;
  } cases[] = {{360, 0},   {-725, -5}, {359.9f, 359.9f}, {725.5f, 5.5f},
               {-30, -30}, {720, 0},   {-360, 0},        {1e12f, std::fmod(1e12f, 360.0f)}};
  for (const auto& c : cases) {
    CDisplayObject o;
    o.setRotate(c.in);
    EXPECT_FLOAT_EQ(o.getRotate(), c.out) << c.in;
  }
}

TEST(DisplayObjectTest, LocalTransformTurnsScalesAndMirrorsAboutTheAnchor) {
  struct Case {
    const char* name;
    float rotate, xScale, yScale;
    bool reverseX, reverseY;
    float anchorX, anchorY;
    float px, py, ex, ey;  // local point and where it lands (object at 200, 300)
  };
  // Worked case: at 90 degrees about anchor (50,50), local (100,50) lies 50 right of the anchor
  // and turns to 50 below it, at (50,100). Moving by the position (200,300) gives (250,400).
  const Case cases[] = {
      {"anchor itself stays", 90, 1, 1, false, false, 50, 50, 50, 50, 250, 350},
      {"90 deg turns clockwise", 90, 1, 1, false, false, 50, 50, 100, 50, 250, 400},
      {"180 deg", 180, 1, 1, false, false, 50, 50, 100, 50, 200, 350},
      {"scale about anchor", 0, 2, 3, false, false, 50, 50, 60, 60, 270, 380},
      {"mirror in place", 0, 1, 1, true, false, 50, 0, 0, 10, 300, 310},
      {"mirror left of x", 0, 1, 1, true, false, 0, 0, 100, 10, 100, 310},
      {"mirror vertically", 0, 1, 1, false, true, 0, 50, 10, 0, 210, 400},
  };
  for (const Case& c : cases) {
    CDisplayObject o;
    o.setX(200);
    o.setY(300);
    o.setRotate(c.rotate);
    o.setXScale(c.xScale);
    o.setYScale(c.yScale);
    o.setReverseX(c.reverseX);
    o.setReverseY(c.reverseY);
    o.setAnchorX(c.anchorX);
    o.setAnchorY(c.anchorY);
    CMatrix2D m;
    o.composeLocalTransform(m);
    expectMaps(m, c.px, c.py, c.ex, c.ey, c.name);
  }
  // The cosine of 90 degrees computes to about -4e-8 and is snapped to exactly 0.
  CDisplayObject o;
  o.setRotate(90);
  CMatrix2D m;
  o.composeLocalTransform(m);
  EXPECT_EQ(m.a, 0.0f);
  EXPECT_EQ(m.d, 0.0f);
}

TEST(DisplayObjectTest, SettersCompareFirstAndSetTheirBits) {
  struct Case {
    const char* name;
    void (*set)(CDisplayObject&);
    uint32_t bits;
  };
  // Position, alpha and anchor set one bit; scale, rotation and mirroring also mark the shape;
  // layer mode 3 adds the backdrop bit. Setting a value already held (x 0, rotate 360, which
  // reduces to 0, or the default clip) sets nothing.
  const Case cases[] = {
      {"x", [](CDisplayObject& o) { o.setX(1); }, kDirtyTransform},
      {"y", [](CDisplayObject& o) { o.setY(1); }, kDirtyTransform},
      {"alpha", [](CDisplayObject& o) { o.setAlpha(0.5f); }, kDirtyAlpha},
      {"anchorX", [](CDisplayObject& o) { o.setAnchorX(1); }, kDirtyTransform},
      {"xScale", [](CDisplayObject& o) { o.setXScale(2); }, kDirtyTransform | kDirtyShape},
      {"rotate", [](CDisplayObject& o) { o.setRotate(1); }, kDirtyTransform | kDirtyShape},
      {"reverseY", [](CDisplayObject& o) { o.setReverseY(true); }, kDirtyTransform | kDirtyShape},
      {"clip", [](CDisplayObject& o) { o.setClipRect(TRect<float>(0, 0, 4, 4)); }, kDirtyShape},
      {"layerMode", [](CDisplayObject& o) { o.setLayerMode(1); }, kDirtyBlend},
      {"layerMode 3", [](CDisplayObject& o) { o.setLayerMode(3); },
       kDirtyBlend | kDirtyBlendBackdrop},
      {"negative", [](CDisplayObject& o) { o.setNegative(true); }, kDirtyShape},
      {"colorMultiply", [](CDisplayObject& o) { o.setColorMultiply(0xFF00FF00); }, kDirtyShape},
      {"visible", [](CDisplayObject& o) { o.setVisible(false); }, kDirtyVisibility},
      {"same x", [](CDisplayObject& o) { o.setX(0); }, 0},
      {"same rotate 360", [](CDisplayObject& o) { o.setRotate(360); }, 0},
      {"same clip", [](CDisplayObject& o) { o.setClipRect(TRect<float>()); }, 0},
  };
  for (const Case& c : cases) {
    CDisplayObject o;
    EXPECT_EQ(o.getDirtyFlags(), kDirtyTransform | kDirtyShape);  // a new object
    frame(o);
    // The first frame clears the transform and shape bits every new object starts with.
    ASSERT_EQ(o.getDirtyFlags(), 0u) << c.name;
    c.set(o);
    EXPECT_EQ(o.getDirtyFlags(), c.bits) << c.name;
    frame(o);
    // The colour-key bit waits for a renderer that applies it; the frame step does not.
    EXPECT_EQ(o.getDirtyFlags(), c.bits & kDirtyBlendBackdrop) << c.name << " committed";
  }
}

TEST(DisplayObjectTest, ScaleAlphaAndVisibilityRulesOfTheFrameStep) {
  // Zero scale skips both hooks and the commit, so the starting bits stay pending.
  CProbe zeroScale;
  zeroScale.setXScale(0);
  frame(zeroScale);
  EXPECT_EQ(zeroScale.updates + zeroScale.draws, 0);
  EXPECT_NE(zeroScale.getDirtyFlags(), 0u);  // no flag was touched

  CProbe transparent;
  // At alpha 0, update still runs but draw does not. While alpha stays 0, a lone shape bit is
  // dropped, but a transform change is kept and also marks the shape.
  transparent.setAlpha(0);
  frame(transparent);
  EXPECT_EQ(transparent.updates, 1);
  EXPECT_EQ(transparent.draws, 0);
  transparent.addDirtyFlags(kDirtyShape);
  EXPECT_EQ(transparent.getDirtyFlags(), 0u);  // only shape pending on an invisible alpha
  transparent.setX(5);
  EXPECT_EQ(transparent.getDirtyFlags(), kDirtyTransform | kDirtyShape);
  frame(transparent);
  // Undrawn content stays pending until it is drawn.
  EXPECT_EQ(transparent.getDirtyFlags(), 0u);
  // Raising alpha from 0 marks both alpha and shape, because content skipped at alpha 0 has to be
  // drawn anew.
  transparent.setAlpha(1);
  EXPECT_EQ(transparent.getDirtyFlags(), kDirtyAlpha | kDirtyShape);

  CProbe hidden;
  hidden.setVisible(false);
  frame(hidden);
  EXPECT_EQ(hidden.updates + hidden.draws, 0);
  EXPECT_EQ(hidden.getDirtyFlags(), kDirtyShape);  // visibility and transform handled

  CProbe half;
  half.setAlpha(0.5f);
  // The object's alpha multiplies with the parent's, so 0.5 × 0.5 reaches the hooks as 0.25.
  frame(half, CMatrix2D(), 0.5f);
  EXPECT_FLOAT_EQ(half.lastAlpha, 0.25f);
}

TEST(DisplayObjectTest, ParentChangesReachTheFlagsWithoutDirtyingTheObject) {
  CProbe o;
  frame(o);
  // The hooks see parent changes in their flags without the object being dirtied. Translating the
  // parent gives transform only, scaling it adds shape, and an unchanged parent gives nothing.
  o.update(CMatrix2D(1, 0, 10, 0, 1, 0), 1);
  EXPECT_EQ(o.lastFlags, uint32_t{kDirtyTransform});
  expectMaps(o.getWorldMatrix(), 0, 0, 10, 0, "moved parent");
  o.update(CMatrix2D(2, 0, 10, 0, 2, 0), 1);
  EXPECT_EQ(o.lastFlags, kDirtyTransform | kDirtyShape);
  o.update(CMatrix2D(2, 0, 10, 0, 2, 0), 1);
  EXPECT_EQ(o.lastFlags, 0u);
  EXPECT_EQ(o.getDirtyFlags(), 0u);
}

TEST(DisplayObjectTest, BoundsAndHitPolygonsFollowTheTransform) {
  CProbe o(100, 50);
  o.setX(10);
  o.setY(20);
  TRect<float> r;
  // Bounds grow the rect passed in, which starts at the origin. At (10,20) a 100x50 object reaches
  // 109 and 69, because edges are inclusive, so the width counted from 0 is 110.
  o.expandBounds(r, CMatrix2D(), false);
  EXPECT_EQ(r.getLeft(), 0);  // the seed at the origin stays inside
  EXPECT_EQ(r.getRight(), 109);
  EXPECT_EQ(r.getBottom(), 69);
  EXPECT_EQ(r.getWidth(), 110);

  HitPolygonList polygons;
  o.setRotate(90);
  // The turned box is a closed ring of five points. Its area is 99 × 49 because the corners sit at
  // the inclusive pixel edges 0..99 and 0..49.
  o.collectHitPolygons(polygons, CMatrix2D(), false);
  ASSERT_EQ(polygons.size(), 1u);
  const auto& ring = polygons[0].outer();
  ASSERT_EQ(ring.size(), 5u);
  EXPECT_NEAR(ring[1].x(), 10, 1e-3);  // (99, 0) turned clockwise about (0, 0)
  EXPECT_NEAR(ring[1].y(), 119, 1e-3);
  EXPECT_NEAR(std::fabs(boost::geometry::area(polygons[0])), 99 * 49, 1e-1);

  CDisplayObject empty;  // width 0: nothing
  // Zero width adds no polygon.
  empty.collectHitPolygons(polygons, CMatrix2D(), false);
  empty.expandBounds(r, CMatrix2D(), false);
  EXPECT_EQ(polygons.size(), 1u);
}

TEST(DisplayObjectTest, CloneCopiesStateOnlyWhenAsked) {
  CDisplayObject o;
  o.setX(7);
  o.setLayerMode(2);
  // clone(true) copies position, layer mode and pending flags. clone(false) gives a default object
  // carrying only the two starting bits.
  auto copy = o.clone(true);
  EXPECT_EQ(copy->getX(), 7);
  EXPECT_EQ(copy->getLayerMode(), 2);
  EXPECT_EQ(copy->getDirtyFlags(), o.getDirtyFlags());
  auto fresh = o.clone(false);
  EXPECT_EQ(fresh->getX(), 0);
  EXPECT_EQ(fresh->getDirtyFlags(), kDirtyTransform | kDirtyShape);
}

}  // namespace
}  // namespace velmora
