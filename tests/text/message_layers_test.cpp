// The message-layer registry: layers made on first use, in and out of the layer tree,
// renamed with their tree node, and the click-wait glyph at a fixed place or after the text.
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "display/velmora_layer.h"
#include "render/gdi_renderer.h"
#include "text/message_layers.h"
#include "text/text_layer_fixture.h"

namespace velmora {
namespace {

class MessageLayersTest : public ::testing::Test {
 protected:
  MessageLayersTest() {
    EXPECT_FALSE(gdi_->initializeOffscreen(320, 240));
    root_ = CVelmoraLayer::createContainer(gdi_);
    CMessageLayers::TStage stage;
    stage.root = [this] { return root_; };
    stage.drawnAbove = &above_;
    stage.renderer = [this]() -> std::shared_ptr<IDisplayRenderer> { return gdi_; };
    layers_.setStage(std::move(stage));
    layers_.setLayerFactory([this] {
      return text_.layerPtr() && !made_++
                 ? std::dynamic_pointer_cast<CLinkableTextLayer>(text_.layerPtr())
                 : nullptr;
    });
    fixtureProperty_ = text_.property();
    layers_.reset();
  }
  // The tree node at path, as the shown page has it after a flip.
  std::shared_ptr<CVelmoraLayer> node(const std::string& path) {
    root_->flip();
    return root_->find(path);
  }
  // The tree node at path on the page shown now, without a flip.
  std::shared_ptr<CVelmoraLayer> shown(const std::string& path) {
    std::shared_ptr<CVelmoraLayer> at = root_;
    std::string rest = path;
    while (at) {
      const std::size_t dot = rest.find('.');
      const auto& children = at->getForeChildren();
      const auto found = children.find(rest.substr(0, dot));
      at = found == children.end() ? nullptr : found->second;
      if (dot == std::string::npos) break;
      rest = rest.substr(dot + 1);
    }
    return at;
  }
  // A glyph layer in the tree, hidden, as a scenario makes one.
  std::shared_ptr<CVelmoraLayer> addGlyphLayer(const std::string& name) {
    auto glyph = CVelmoraLayer::createContainer(gdi_);
    glyph->setVisible(false);
    root_->setChild(name, glyph);
    root_->flip();
    return glyph;
  }

  std::shared_ptr<CGdiRenderer> gdi_ = std::make_shared<CGdiRenderer>();
  std::shared_ptr<CVelmoraLayer> root_;
  CMessageLayers::ObjectMap above_;
  // The first layer made (backlog) gets the fixture's fonts; the others have none.
  test::TextFixture text_{kCharsetUtf8, 100.0f, 200.0f, true};
  int made_ = 0;
  CTextProperty fixtureProperty_;  // the box font, before the registry's default replaced it
  CMessageLayers layers_;
};

TEST_F(MessageLayersTest, ResetMakesTheBacklogAndTheDefaultLayerAboveTheTree) {
  EXPECT_EQ(layers_.getLayers().size(), 2u);
  EXPECT_EQ(layers_.currentName(), "");
  EXPECT_EQ(&layers_.current(), layers_.find("").get());
  EXPECT_EQ(above_.size(), 2u);
  EXPECT_EQ(above_.at("backlog"), layers_.find("backlog"));
  EXPECT_FALSE(layers_.isLayered(""));
}

TEST_F(MessageLayersTest, ModesMoveALayerInAndOutOfTheTree) {
  CLinkableTextLayer& a = layers_.select("a", 1);
  EXPECT_TRUE(layers_.isLayered("a"));
  EXPECT_EQ(above_.count("a"), 0u);
  ASSERT_TRUE(node("a"));
  EXPECT_EQ(node("a")->getKind(), kLayerObjectHolder);

  layers_.select("", 0);
  EXPECT_EQ(&layers_.select("a", 0), &a);  // mode 0 keeps it in the tree
  EXPECT_TRUE(layers_.isLayered("a"));

  layers_.select("a", -1);
  EXPECT_FALSE(layers_.isLayered("a"));
  EXPECT_FALSE(node("a"));
  EXPECT_EQ(above_.at("a").get(), &a);

  layers_.select("a", 1);
  EXPECT_TRUE(node("a"));
  layers_.reset();
  EXPECT_FALSE(node("a"));
  EXPECT_EQ(above_.count("a"), 0u);
}

TEST_F(MessageLayersTest, RenamedTreeNodesKeepTheirLayersAndSettings) {
  root_->setChild("box", CVelmoraLayer::createContainer(gdi_));
  layers_.select("box.msg", 1);
  layers_.setCurrentName("box.msg");
  layers_.fontStack("box.msg").emplace_back();
  layers_.glyphInfo("box.msg").lineGlyphLayer = "g";
  const auto layer = layers_.find("box.msg");

  layers_.renameLayered("box", "frame", {"box", "box.msg"});
  EXPECT_EQ(layers_.find("frame.msg"), layer);
  EXPECT_FALSE(layers_.find("box.msg"));
  EXPECT_EQ(layers_.currentName(), "frame.msg");
  EXPECT_EQ(layers_.fontStack("frame.msg").size(), 1u);
  EXPECT_EQ(layers_.glyphInfo("frame.msg").lineGlyphLayer, "g");
}

TEST_F(MessageLayersTest, GlyphAtAFixedPlaceIsShownAndHidden) {
  const auto line = addGlyphLayer("line");
  const auto page = addGlyphLayer("page");
  CGlyphInfo& g = layers_.glyphInfo("");
  g.hasLineGlyph = g.hasPageGlyph = true;
  g.lineGlyphLayer = "line";
  g.lineGlyphX = 5;
  g.lineGlyphY = 6;
  g.pageGlyphLayer = "page";
  g.pageGlyphX = 7;
  g.pageGlyphY = 8;

  layers_.showClickGlyph(false);
  EXPECT_EQ(layers_.getShownGlyph(), "line");
  EXPECT_TRUE(line->getVisible());
  EXPECT_EQ(line->getX(), 5.0f);
  EXPECT_EQ(line->getY(), 6.0f);
  layers_.showClickGlyph(true);  // one glyph at a time
  EXPECT_FALSE(page->getVisible());
  layers_.hideClickGlyph();
  EXPECT_FALSE(line->getVisible());
  EXPECT_EQ(layers_.getShownGlyph(), "");

  layers_.showClickGlyph(true);
  EXPECT_TRUE(page->getVisible());
  EXPECT_EQ(page->getX(), 7.0f);
  layers_.hideClickGlyph();

  // A name the tree does not have shows nothing.
  g.lineGlyphLayer = g.pageGlyphLayer = "missing";
  layers_.showClickGlyph(false);
  EXPECT_EQ(layers_.getShownGlyph(), "");
}

TEST_F(MessageLayersTest, HomingGlyphFollowsTheTextAndGoesBackIntoTheTree) {
  CGlyphInfo& g = layers_.glyphInfo("backlog");
  g.homing = true;
  g.hasLineGlyph = true;
  g.lineGlyphX = 2;
  g.lineGlyphY = 3;
  layers_.setCurrentName("backlog");
  CLinkableTextLayer& layer = layers_.select("backlog", 0);
  layer.setProperty(fixtureProperty_);
  ASSERT_GE(layer.addText("あい"), 0);  // 40 wide on a line 30 high

  // At the top of the tree and inside a container. Both pages lose the glyph while it
  // follows the text: the page shown would draw it at its offset.
  for (const std::string name : {"g", "ui.g"}) {
    const auto glyph = addGlyphLayer(name);
    g.lineGlyphLayer = name;
    layers_.showClickGlyph(false);
    const auto holder = layers_.getGlyphHolder();
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->find("glyph"), glyph) << name;
    EXPECT_FALSE(shown(name)) << name;
    EXPECT_FALSE(node(name)) << name;
    EXPECT_TRUE(glyph->getVisible());
    const auto& last = layer.getLines()[0]->getBlocks().back();
    EXPECT_EQ(last->getAttached(), holder);
    EXPECT_EQ(holder->getX(), 20.0f);  // after the last block
    EXPECT_EQ(glyph->getX(), 2.0f);

    layers_.hideClickGlyph();
    EXPECT_FALSE(last->getAttached());
    EXPECT_FALSE(holder->find("glyph"));
    EXPECT_EQ(shown(name), glyph) << name;
    EXPECT_EQ(node(name), glyph) << name;
    EXPECT_FALSE(glyph->getVisible());
  }
}

}  // namespace
}  // namespace velmora
