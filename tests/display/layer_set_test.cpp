/*
 * Checks CVelmoraLayer trees. Child names are ordered by layerNameLess, dotted paths create
 * containers, and edits go to a back page that is shown only after flip. Container properties
 * reach their children, intermediate render targets are built and reused, event and drag switches
 * spread down the tree, attachments advance each frame, tween ids are tracked, and handlers can
 * edit the tree mid-update. The fixture drives each frame as update, then draw, then
 * commitDirtyFlags, and it counts draws through CCountingLayer content.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/pointer_input.h"
#include "display/tween/tween_registry.h"
#include "display/tween/typed_tween.h"
#include "display/velmora_layer.h"
#include "display_test_support.h"
#include "file/process_state.h"

namespace velmora {
namespace {

using test::CCountingLayer;
using test::CTestRenderer;
using test::makeSurface;

// Each test gets a root container tied to a CTestRenderer. The tests read that renderer's created
// layers and its current target.
class LayerSetTest : public ::testing::Test {
 protected:
  LayerSetTest() : renderer(std::make_shared<CTestRenderer>()) {
    root = CVelmoraLayer::createContainer(renderer);
  }

  // Wraps a CCountingLayer holding a w x h surface in a layer holder, so tests can count its draws
  // through content().
  std::shared_ptr<CVelmoraLayer> bitmap(int w = 10, int h = 10) {
    auto layer = std::make_shared<CCountingLayer>();
    layer->setSurface(makeSurface(w, h));
    return CVelmoraLayer::createLayerHolder(renderer, layer);
  }

  // The static_cast assumes the node was built by bitmap(); getForeContent returns the content of
  // the page that is shown.
  static CCountingLayer& content(const std::shared_ptr<CVelmoraLayer>& node) {
    return static_cast<CCountingLayer&>(*node->getForeContent());
  }

  // The order matters: update sets world matrices and runs handlers, draw uses them, and
  // commitDirtyFlags clears what the frame consumed.
  void frame() {
    root->update(CMatrix2D(), 1);
    root->draw(CMatrix2D(), 1);
    root->commitDirtyFlags();
  }

  std::shared_ptr<CTestRenderer> renderer;
  std::shared_ptr<CVelmoraLayer> root;
};

TEST_F(LayerSetTest, ChildrenAreOrderedNumericallyThenBytewise) {
  // Names that parse as integers sort first by value (-1, 2, 10). The rest sort bytewise, so "B"
  // (0x42) comes before "a" (0x61).
  for (const char* name : {"10", "2", "-1", "a", "B"}) root->setChild(name, bitmap());
  std::vector<std::string> order;
  for (const auto& [name, child] : root->getBackChildren()) order.push_back(name);
  EXPECT_EQ(order, (std::vector<std::string>{"-1", "2", "10", "B", "a"}));

  // Numerically equal names are one key.
  root->setChild("01", nullptr);
  EXPECT_EQ(root->find("1"), nullptr);
  // "01" is stored and then found by "1", because both parse to the integer 1.
  root->setChild("01", bitmap());
  EXPECT_NE(root->find("1"), nullptr);
  EXPECT_TRUE(layerNameLess("99999999999999", "a"));  // saturates, no overflow
  // After saturating, the 14-digit name is not less than "2147483647".
  EXPECT_FALSE(layerNameLess("99999999999999", "2147483647"));
  EXPECT_TRUE(layerNameLess("a", "\xE3"));  // unsigned bytes
}

TEST_F(LayerSetTest, SetChildCreatesContainersAndFindSeesTheBackPage) {
  auto leaf = bitmap();
  // The missing containers "a" and "a.b" are created on the way to placing the leaf.
  root->setChild("a.b.c", leaf);
  auto b = root->find("a.b");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->getKind(), kLayerContainer);
  EXPECT_EQ(root->find("a.b.c"), leaf);
  EXPECT_EQ(root->find("a.x"), nullptr);
  EXPECT_EQ(root->find("a.b.c.d"), nullptr);  // through a bitmap layer

  // Nothing is made below a layer holder, and a null node creates no containers.
  root->setChild("a.b.c.d", bitmap());
  EXPECT_EQ(root->find("a.b.c.d"), nullptr);
  root->setChild("p.q", nullptr);
  EXPECT_EQ(root->find("p"), nullptr);

  // A node cannot be placed below itself.
  auto a = root->find("a");
  a->setChild("x.y", a);
  // The rejection also stops the intermediate container "x" from being created.
  EXPECT_EQ(a->find("x"), nullptr);

  // With an empty prefix the map keys are dotted paths of every descendant, in sorted order. The
  // rejected and under-bitmap entries never appear.
  CVelmoraLayer::PathMap paths;
  root->collectDescendants("", paths);
  std::vector<std::string> names;
  for (const auto& [path, node] : paths) names.push_back(path);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "a.b", "a.b.c"}));
}

TEST_F(LayerSetTest, MultibyteNamesDoNotSplitAtTrailBytes) {
  // The charset is program-wide state, so it is saved here and restored at the end of the test.
  const int saved = programCharset();
  setProgramCharset(kCharsetSjis);
  // 0x81 0x2E is one Shift_JIS character whose second byte is '.'.
  const std::string name = "\x81\x2E";
  // The path splitter steps over the trail byte, so the two-byte name is one segment and "x" is
  // placed beneath it.
  root->setChild(name + ".x", bitmap());
  EXPECT_EQ(root->getBackChildren().count(name), 1u);
  EXPECT_NE(root->find(name + ".x"), nullptr);
  setProgramCharset(saved);
}

TEST_F(LayerSetTest, BackPageIsShownOnlyAfterFlip) {
  auto first = bitmap();
  root->setChild("bg", first);
  root->flip();
  auto second = bitmap();
  root->setChild("chara", second);
  EXPECT_EQ(root->find("chara"), second);
  // Adding "chara" unshares the child pages; the flip below shares them again.
  EXPECT_FALSE(root->childrenShared());
  frame();
  // Only the shown page is drawn: "bg" once, and "chara" not yet.
  EXPECT_EQ(content(first).draws, 1);
  EXPECT_EQ(content(second).draws, 0);
  EXPECT_TRUE(root->isChanged(true));

  root->flip();
  EXPECT_TRUE(root->childrenShared());
  frame();
  EXPECT_EQ(content(first).draws, 2);
  EXPECT_EQ(content(second).draws, 1);
  EXPECT_FALSE(root->isChanged(false));

  // Removing works on the back page too.
  root->setChild("bg", nullptr);
  EXPECT_EQ(root->find("bg"), nullptr);
  // The shown page still holds "bg" until the next flip.
  EXPECT_EQ(root->getForeChildren().count("bg"), 1u);
}

TEST_F(LayerSetTest, ForkedPagesShareSettersButNotEdits) {
  auto node = bitmap();
  root->setChild("bg", node);
  root->flip();
  // forkBack gives the holder a separate back-page node, so the two pages stop sharing.
  auto back = node->forkBack();
  EXPECT_FALSE(node->pagesShared());
  back->setX(40);  // an edit on the back page only
  EXPECT_EQ(node->getX(), 0);
  node->setAlpha(0.5f);  // a tween writes both pages
  EXPECT_EQ(node->getAlpha(), 0.5f);
  EXPECT_EQ(back->getAlpha(), 0.5f);
  node->setDraggable(true);
  EXPECT_TRUE(node->getBackContent()->getDraggable());
  // Forking copies the node but keeps one surface for both pages.
  EXPECT_EQ(node->getForeContent()->getSurface(), node->getBackContent()->getSurface());

  root->flip();
  // The flip shows the back edits (x 40) and the pages are shared again.
  EXPECT_TRUE(node->pagesShared());
  EXPECT_EQ(node->getX(), 40);
  EXPECT_EQ(node->getAlpha(), 0.5f);
  // The next edit forks a fresh copy of what is now shown.
  auto again = node->forkBack();
  // A fork after a flip is a fresh copy, and calling forkBack again before the next flip returns
  // the same copy.
  EXPECT_NE(again, back);
  EXPECT_EQ(again->getX(), 40);
  EXPECT_EQ(node->forkBack(), again);
}

TEST_F(LayerSetTest, ContainerPropertiesTransformTheChildren) {
  auto node = bitmap();
  root->setChild("a.b", node);
  root->flip();
  auto a = root->find("a");
  a->setX(100);
  a->setAlpha(0.5f);
  frame();
  // The child's world matrix includes the container's x of 100.
  EXPECT_NEAR(content(node).lastWorld.tx, 100, 1e-4);
  a->setVisible(false);
  frame();
  // An invisible container skips its children, so the draw count stays at 1.
  EXPECT_EQ(content(node).draws, 1);

  a->setVisible(true);
  TRect<float> bounds;
  root->expandBounds(bounds, CMatrix2D(), false);
  // The inclusive right edge is 100 + 10 - 1 = 109, from the container's x and the 10-pixel-wide
  // child.
  EXPECT_EQ(bounds.getRight(), 109);
  HitPolygonList polygons;
  root->collectHitPolygons(polygons, CMatrix2D(), false);
  EXPECT_EQ(polygons.size(), 1u);
}

TEST_F(LayerSetTest, IntermediateTargetTakesChildBoundsAndIsReused) {
  auto a = CVelmoraLayer::createContainer(renderer);
  root->setChild("a", a);
  auto child = bitmap(30, 20);
  child->setX(5);
  a->setChild("c", child);
  a->setIntermediateRender(true);
  root->flip();
  // By the time of the flip, the intermediate render has made exactly one target layer in the
  // renderer.
  ASSERT_EQ(renderer->layers.size(), 1u);
  frame();
  auto target = renderer->layers[0];
  ASSERT_NE(target->getSurface(), nullptr);
  EXPECT_EQ(target->getSurface()->getWidth(), 35);  // from the origin to the child's edge
  EXPECT_EQ(target->getSurface()->getHeight(), 20);
  EXPECT_EQ(content(child).draws, 1);
  EXPECT_EQ(target->draws, 1);
  EXPECT_EQ(renderer->target, nullptr);  // back to the screen

  frame();  // nothing changed: the stored image is drawn again
  EXPECT_EQ(content(child).draws, 1);
  EXPECT_EQ(target->draws, 2);

  child->setX(6);
  frame();
  // Moving the child redraws it into the target, which grows to 6 + 30 = 36 pixels wide.
  EXPECT_EQ(content(child).draws, 2);
  EXPECT_EQ(target->getSurface()->getWidth(), 36);

  a->setClipRect(TRect<float>(0, 0, 8, 9));
  frame();
  // The clip rect limits the target's width to 8.
  EXPECT_EQ(target->getSurface()->getWidth(), 8);

  a->setIntermediateRender(false);
  frame();
  // The clip change caused one redraw into the target (count 3). With the target off, the child is
  // drawn directly (count 4).
  EXPECT_EQ(content(child).draws, 4);
}

TEST_F(LayerSetTest, EventSwitchesAndDraggingReachEveryLayer) {
  auto one = bitmap();
  auto two = bitmap();
  root->setChild("g.one", one);
  root->setChild("two", two);
  one->setDraggable(true);
  two->setDraggable(true);
  root->flip();  // dragging is suspended on what is shown
  // Enabling the event on the root reaches "one", which is nested inside "g".
  root->setEventEnabled(kEventClick, true);
  EXPECT_TRUE(one->getEventEnabled(kEventClick));

  root->suspendDragging(true);
  EXPECT_FALSE(one->getDraggable());
  EXPECT_FALSE(two->getDraggable());
  // This setDraggable(false) made during suspension is overridden when dragging resumes.
  two->setDraggable(false);
  root->suspendDragging(false);
  EXPECT_TRUE(one->getDraggable());
  EXPECT_TRUE(two->getDraggable());  // restored from its held byte
}

// Reports that it is playing until it has been advanced twice, which lets the test see when the
// layer stops reporting playback.
class FakeAttachment final : public ILayerAttachment {
 public:
  void advance() override { ++advances; }
  bool isPlaying() const override { return advances < 2; }
  int advances = 0;
};

TEST_F(LayerSetTest, AttachmentAdvancesBeforeDrawing) {
  auto node = bitmap();
  root->setChild("v", node);
  root->flip();
  EXPECT_FALSE(node->isAttachmentPlaying());
  auto video = std::make_shared<FakeAttachment>();
  node->setAttachment(video);
  EXPECT_TRUE(node->isAttachmentPlaying());
  frame();
  frame();
  // Each frame advances the attachment once before drawing.
  EXPECT_EQ(video->advances, 2);
  EXPECT_FALSE(node->isAttachmentPlaying());
}

TEST_F(LayerSetTest, StopAndFinishTweensLookInBothRegistryMaps) {
  // The registry is program-wide, so the test ends with it empty.
  CTweenRegistry& registry = tweenRegistry();
  auto node = bitmap();
  // Each tween runs for 1000 ms from 0 to `to` and writes node's x.
  auto make = [&](double to) {
    return std::make_shared<TTween<float>>([node](float v) { node->setX(v); }, 0, to, 1000);
  };
  // One id goes in map 0 and one in map 1. finishTweens finds both even though only map 0 is
  // selected.
  registry.selectMap(0);
  node->addTweenId(registry.add(make(50)));
  registry.selectMap(1);
  const int second = registry.add(make(80));
  node->addTweenId(second);
  registry.selectMap(0);
  node->finishTweens();
  EXPECT_EQ(node->getX(), 80);  // finished in id order: the later one wins
  EXPECT_TRUE(node->getTweenIds().empty());

  node->addTweenId(registry.add(make(10)));
  node->stopTweens();
  // The update comes well past any end time, so a surviving tween would have written 10.
  registry.update(5000);
  EXPECT_EQ(node->getX(), 80);  // stopped: no end value
  EXPECT_EQ(registry.size(), 0u);
  (void)second;
}

TEST_F(LayerSetTest, HandlersMayEditTheTreeDuringTheUpdate) {
  CPointerInput input;
  auto node = bitmap();
  content(node).setInput(&input);
  root->setChild("1", node);
  root->setChild("2", bitmap());
  root->flip();
  // The handler removes both children and flips while the root's update is walking them. The test
  // checks that the update completes and the shown page ends empty.
  content(node).setEventHandler(kEventRollover, [this] {
    root->setChild("1", nullptr);
    root->setChild("2", nullptr);
    root->flip();
  });
  content(node).setEventEnabled(kEventRollover, true);
  // The point (1, 1) lies inside the 10 x 10 bitmap at the origin, so rollover fires during the
  // next frame.
  input.setPointerPosition(1, 1);
  frame();
  EXPECT_TRUE(root->getForeChildren().empty());
}

}  // namespace
}  // namespace velmora
