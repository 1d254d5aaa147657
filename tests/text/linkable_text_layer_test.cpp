// Links of a message layer's text: which characters belong to a link, their highlights,
// clicks that run the action once and disable every link, and hovering.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display/layer.h"
#include "display/surface.h"
#include "display/tween/tween_registry.h"
#include "text/text_layer_fixture.h"

namespace velmora {
namespace {

using Char = CLinkableTextLayer::CLinkableOneChar;

// Drives CLinkableTextLayer links on a 200 by 200 UTF-8 fixture whose link action records the
// "label" parameter of each action it receives in actions_. charAt finds a character by index in
// the base and ruby rows of every block, and fire calls one of its sprite's event handlers
// directly. Every fire is followed by updateLinks before actions or highlights are checked.
class LinkTest : public ::testing::Test {
 protected:
  LinkTest() : f_(kCharsetUtf8, 200.0f, 200.0f, true) {
    f_.linkable().setLinkAction([this](const CScriptBlock& action) {
      // An action without a "label" parameter is recorded as an empty string.
      actions_.push_back(action.params.count("label") ? action.params.at("label") : "");
    });
  }
  CLinkableTextLayer& layer() { return f_.linkable(); }
  static CScriptBlock action(const std::string& label) {
    return CScriptBlock("link", {{"label", label}}, 1);
  }
  // The character with that index.
  std::shared_ptr<Char> charAt(int index) {
    // Returns nullptr when no character has the index or the character is not a CLinkableOneChar,
    // since dynamic_pointer_cast yields null then.
    for (const auto& line : layer().getLines())
      for (const auto& block : line->getBlocks())
        for (const auto* row : {&block->getBaseChars(), &block->getRubyChars()})
          for (const auto& c : *row)
            if (c->getIndex() == index) return std::dynamic_pointer_cast<Char>(c);
    return nullptr;
  }
  static void fire(const Char& c, int kind) {
    const LayerEventHandler handler = c.getSprite()->getEventHandler(kind);
    // ASSERT_TRUE only returns from fire, so the calling test goes on after a missing handler.
    ASSERT_TRUE(handler) << "kind " << kind;
    handler();
  }

  test::TextFixture f_;
  std::vector<std::string> actions_;
};

TEST_F(LinkTest, LinkedCharactersGetHighlightsOverTheirRows) {
  CTextProperty p = f_.property();
  p.spaceTop = 2.0f;
  p.spaceMiddle = 3.0f;
  p.spaceBottom = 4.0f;
  p.kerning = 1.5f;
  f_.setProperty(p);
  f_.add("あ");
  layer().beginLink(action("a"));
  ASSERT_GE(layer().addBlock("漢字", "かん"), 0);
  layer().endLink();
  f_.add("い");

  ASSERT_EQ(layer().getLinks().size(), 1u);
  // Base characters 0 and 1 of the block, then its two ruby characters.
  EXPECT_EQ(layer().getLinks()[0]->getChars().size(), 4u);
  EXPECT_FALSE(charAt(0)->getHighlight());
  EXPECT_FALSE(charAt(5)->getHighlight());
  // Base: ceil(20 + 1.5) x (20 + 3 + 4) at -spacemiddle; ruby: 10 x (10 + 2) at -spacetop.
  const auto base = charAt(1)->getHighlight();
  ASSERT_TRUE(base);
  // 22 is 20 + 1.5 = 21.5 rounded up.
  EXPECT_EQ(base->getSurface()->getWidth(), 22);
  // 27 is 20 + 3 + 4.
  EXPECT_EQ(base->getSurface()->getHeight(), 27);
  EXPECT_EQ(base->getY(), -3.0f);
  EXPECT_EQ(base->getAlpha(), 0.0f);
  EXPECT_EQ(base->getLayerMode(), 1);
  // The bottom-right pixel is opaque white, so the highlight fills its whole surface.
  EXPECT_EQ(base->getSurface()->getPixel({21, 26}), 0xFFFFFFFFu);
  const auto ruby = charAt(3)->getHighlight();
  ASSERT_TRUE(ruby);
  EXPECT_EQ(ruby->getSurface()->getWidth(), 10);
  EXPECT_EQ(ruby->getSurface()->getHeight(), 12);
  EXPECT_EQ(ruby->getY(), -2.0f);
}

TEST_F(LinkTest, AClickRunsTheActionOnceAndDisablesEveryLink) {
  layer().beginLink(action("a"));
  f_.add("あい");
  layer().beginLink(action("b"));  // ends the first link
  f_.add("う");
  layer().endLink();
  ASSERT_EQ(layer().getLinks().size(), 2u);
  EXPECT_EQ(layer().getLinks()[0]->getChars().size(), 2u);

  fire(*charAt(1), kEventClick);
  layer().updateLinks();
  // The second updateLinks must not run the action again.
  layer().updateLinks();
  EXPECT_EQ(actions_, std::vector<std::string>{"a"});
  // After the click no character of either link keeps a click handler.
  for (int i : {0, 1, 2}) EXPECT_FALSE(charAt(i)->getSprite()->getEventHandler(kEventClick)) << i;

  // enableLinks restores the handlers of the second link, which then runs its own action.
  layer().enableLinks();
  fire(*charAt(2), kEventClick);
  layer().updateLinks();
  EXPECT_EQ(actions_, (std::vector<std::string>{"a", "b"}));
}

TEST_F(LinkTest, ALinkEndsAtTheLayoutOfAWaitAndAtANewPage) {
  layer().beginLink(action("a"));
  f_.add("あ");
  layer().layoutText();  // the click wait shows the text
  f_.add("い");
  ASSERT_EQ(layer().getLinks().size(), 1u);
  EXPECT_EQ(layer().getLinks()[0]->getChars().size(), 1u);
  EXPECT_FALSE(charAt(1)->getHighlight());

  layer().beginLink(action("b"));
  // Clearing the page drops every link and leaves link mode, although beginLink was just called.
  layer().clearTextNow();
  EXPECT_TRUE(layer().getLinks().empty());
  EXPECT_FALSE(layer().inLinkMode());
}

TEST_F(LinkTest, HoveringPulsesTheHighlightUntilThePointerLeaves) {
  CTweenRegistry& tweens = tweenRegistry();
  layer().beginLink(action("a"));
  f_.add("あい");
  layer().endLink();
  const std::shared_ptr<Char> first = charAt(0);
  const std::shared_ptr<Char> second = charAt(1);

  fire(*second, kEventRollover);
  layer().updateLinks();
  // Hovering the second character also starts a tween on the first, so the whole link pulses.
  ASSERT_GE(first->getHighlightTweenId(), 0);
  tweens.update(10000);
  tweens.update(10250);
  // The first update starts the clock; 250 ms later the alpha has risen to 0.25.
  EXPECT_FLOAT_EQ(first->getHighlight()->getAlpha(), 0.25f);
  tweens.update(10600);  // on its way back down: 0.5 - 0.1 x 0.5
  EXPECT_FLOAT_EQ(second->getHighlight()->getAlpha(), 0.4f);
  tweens.update(11200);  // rising again
  EXPECT_FLOAT_EQ(second->getHighlight()->getAlpha(), 0.2f);

  fire(*second, kEventRollout);
  layer().updateLinks();
  tweens.update(11500);  // the rise ends, then one turn down
  tweens.update(11750);
  EXPECT_FLOAT_EQ(second->getHighlight()->getAlpha(), 0.25f);
  tweens.update(12000);
  EXPECT_EQ(second->getHighlight()->getAlpha(), 0.0f);
  // The tween is removed once the alpha is back at zero.
  EXPECT_EQ(tweens.find(second->getHighlightTweenId()), nullptr);
  // Hovering in and out never runs the link action.
  EXPECT_TRUE(actions_.empty());
}

}  // namespace
}  // namespace velmora
