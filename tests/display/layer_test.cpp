#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/layer.h"
#include "display/pointer_input.h"
#include "display_test_support.h"

namespace velmora {
namespace {

using test::makeSurface;

class LayerTest : public ::testing::Test {
 protected:
  LayerTest() { layer.setInput(&input); }

  // One frame of input: edges of the last frame end, then the new state is set.
  void step(int x, int y, bool held) {
    input.beginFrame();
    input.setPointerPosition(x, y);
    input.setPrimaryHeld(held);
    layer.update(CMatrix2D(), 1.0f);
    layer.draw(CMatrix2D(), 1.0f);
    layer.commitDirtyFlags();
  }

  void record(int kind, const char* name) {
    layer.setEventHandler(kind, [this, name] { events.push_back(name); });
    layer.setEventEnabled(kind, true);
  }

  CPointerInput input;
  CLayer layer;
  std::vector<std::string> events;
};

TEST_F(LayerTest, ClickableThresholdComparesPixelAlpha) {
  auto surface = makeSurface(4, 1, 2, 0);
  surface->setPixel(0, 0, 0x7F123456);
  surface->setPixel(1, 0, 0x80123456);
  layer.setSurface(surface);
  layer.update(CMatrix2D(), 1);

  struct Case {
    int threshold, x;
    bool hit;
  } cases[] = {{128, 0, false}, {128, 1, true}, {0, 2, true},
               {1, 2, false},   {0, 4, false},  {0, -1, false}};
  for (const Case& c : cases) {
    layer.setClickableThreshold(c.threshold);
    EXPECT_EQ(layer.hitTest(TPoint<int>(c.x, 0)), c.hit) << c.threshold << " at " << c.x;
  }
  // Opaque surfaces ignore their top byte; grey surfaces are their own alpha.
  layer.setSurface(makeSurface(2, 1, 1, 0x00FFFFFF));
  layer.setClickableThreshold(255);
  EXPECT_TRUE(layer.hitTest(TPoint<int>(0, 0)));
  layer.setSurface(makeSurface(2, 1, 0, 0x40));
  layer.setClickableThreshold(0x41);
  EXPECT_FALSE(layer.hitTest(TPoint<int>(0, 0)));
}

TEST_F(LayerTest, HitTestGoesThroughTheInverseWorldMatrix) {
  layer.setSurface(makeSurface(10, 20));
  layer.setX(100);
  layer.setY(50);
  layer.setRotate(90);  // about (0, 0): the layer now covers x 80..99, y 50..59
  layer.update(CMatrix2D(), 1);
  EXPECT_TRUE(layer.hitTest(TPoint<int>(85, 55)));
  EXPECT_FALSE(layer.hitTest(TPoint<int>(105, 55)));
  EXPECT_FALSE(layer.hitTest(TPoint<int>(85, 61)));

  // The clip rectangle picks the part of the surface that is shown and tested.
  auto surface = makeSurface(4, 4, 2, 0);
  surface->setPixel(3, 3, 0xFF000000);
  CLayer clipped;
  clipped.setSurface(surface);
  clipped.setClipRect(TRect<float>(2, 2, 2, 2));
  clipped.setClickableThreshold(1);
  clipped.update(CMatrix2D(), 1);
  EXPECT_EQ(clipped.getWidth(), 2);
  EXPECT_TRUE(clipped.hitTest(TPoint<int>(1, 1)));
  EXPECT_FALSE(clipped.hitTest(TPoint<int>(0, 0)));
  EXPECT_FALSE(clipped.hitTest(TPoint<int>(2, 2)));

  CLayer noSurface;
  noSurface.update(CMatrix2D(), 1);
  EXPECT_FALSE(noSurface.hitTest(TPoint<int>(0, 0)));
}

TEST_F(LayerTest, AMoveTheDrawPassSawFirstStillMovesTheHitArea) {
  layer.setSurface(makeSurface(10, 10));
  record(kEventClick, "click");
  record(kEventRollover, "over");
  step(50, 50, false);  // updated and drawn at the origin
  // A tag or a tween moves the layer after this frame's update, so the draw pass takes the
  // move and clears its dirty flag before the next update sees it.
  input.beginFrame();
  layer.update(CMatrix2D(), 1.0f);
  layer.setX(100);
  layer.draw(CMatrix2D(), 1.0f);
  layer.commitDirtyFlags();

  step(5, 5, false);
  EXPECT_FALSE(layer.hitTest(TPoint<int>(5, 5)));
  step(105, 5, true);
  step(105, 5, false);
  EXPECT_TRUE(layer.hitTest(TPoint<int>(105, 5)));
  EXPECT_EQ(events, (std::vector<std::string>{"over", "click"}));
}

TEST_F(LayerTest, RolloverRolloutAndClickFireOnlyWhenEnabled) {
  layer.setSurface(makeSurface(10, 10));
  record(kEventClick, "click");
  record(kEventRollover, "over");
  record(kEventRollout, "out");
  step(50, 50, false);
  step(5, 5, false);
  step(5, 5, true);
  step(5, 5, false);  // released: a click
  step(50, 5, false);
  EXPECT_EQ(events, (std::vector<std::string>{"over", "click", "out"}));

  events.clear();
  layer.setEventEnabled(kEventRollover, false);
  step(5, 5, false);
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(layer.getEventEnabled(99));
  EXPECT_FALSE(static_cast<bool>(layer.getEventHandler(-1)));
}

TEST_F(LayerTest, DraggingFollowsThePointerWithinTheDragArea) {
  layer.setSurface(makeSurface(10, 10));
  layer.setDraggable(true);
  layer.setX(20);
  layer.setY(20);
  layer.setDragArea(TRect<float>(0, 0, 51, 31));  // x 0..50, y 0..30
  record(kEventDragIn, "in");
  record(kEventDrag, "drag");
  record(kEventDragOut, "out");
  record(kEventClick, "click");  // not fired for draggable layers

  step(25, 25, false);
  step(25, 25, true);  // press on the layer
  EXPECT_TRUE(layer.isDragging());
  step(35, 27, true);
  EXPECT_EQ(layer.getX(), 30);
  EXPECT_EQ(layer.getY(), 22);
  EXPECT_NEAR(layer.getWorldMatrix().tx, 30, 1e-4);  // drawn at the new place this frame
  step(125, 125, true);
  EXPECT_EQ(layer.getX(), 50);  // clamped to the area
  EXPECT_EQ(layer.getY(), 30);
  step(0, -100, false);  // released
  EXPECT_EQ(layer.getX(), 0);
  EXPECT_EQ(layer.getY(), 0);
  EXPECT_FALSE(layer.isDragging());
  EXPECT_EQ(events, (std::vector<std::string>{"in", "drag", "drag", "out"}));

  // Without a drag area the position is free; a press off the layer starts nothing.
  layer.setDragArea(TRect<float>());
  step(500, 500, true);
  EXPECT_FALSE(layer.isDragging());
}

TEST_F(LayerTest, ACopyOfThePageKeepsThePointerState) {
  // A handler that edits its own layer makes the back page a copy, which is shown after
  // the flip: the pointer is still over it, and a drag goes on.
  layer.setSurface(makeSurface(10, 10));
  layer.setDraggable(true);
  record(kEventRollover, "over");
  record(kEventDragOut, "out");
  step(5, 5, false);
  step(5, 5, true);
  ASSERT_TRUE(layer.isDragging());

  auto copy = std::dynamic_pointer_cast<CLayer>(layer.clone(true));
  ASSERT_TRUE(copy);
  input.beginFrame();
  input.setPointerPosition(8, 7);
  input.setPrimaryHeld(true);
  copy->update(CMatrix2D(), 1.0f);
  EXPECT_TRUE(copy->isDragging());
  EXPECT_EQ(copy->getX(), 3);
  EXPECT_EQ(copy->getY(), 2);
  input.beginFrame();
  input.setPrimaryHeld(false);
  copy->update(CMatrix2D(), 1.0f);
  EXPECT_FALSE(copy->isDragging());
  EXPECT_EQ(events, (std::vector<std::string>{"over", "out"}));
}

TEST_F(LayerTest, MaskMustMatchTheSurface) {
  layer.setMask(makeSurface(4, 4, 0));
  EXPECT_EQ(layer.getMask(), nullptr);  // no surface yet
  layer.setSurface(makeSurface(4, 4));
  layer.setMask(makeSurface(4, 5, 0));
  EXPECT_EQ(layer.getMask(), nullptr);
  auto mask = makeSurface(4, 4, 0);
  layer.setMask(mask);
  EXPECT_EQ(layer.getMask(), mask);
  layer.setSurface(makeSurface(4, 4));
  EXPECT_EQ(layer.getMask(), nullptr);  // a new surface drops the mask

  layer.update(CMatrix2D(), 1);
  layer.draw(CMatrix2D(), 1);
  layer.commitDirtyFlags();
  layer.setLayerMode(3);
  layer.commitDirtyFlags();
  layer.setSurface(makeSurface(4, 4));
  EXPECT_EQ(layer.getDirtyFlags() & (kDirtyShape | kDirtyBlendBackdrop),
            kDirtyShape | kDirtyBlendBackdrop);
}

}  // namespace
}  // namespace velmora
