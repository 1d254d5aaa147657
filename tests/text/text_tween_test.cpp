// Text animations: the step order over base and ruby characters, entering animations of
// new text only, block mode, layout during an animation, and the leaving page.
#include <gtest/gtest.h>

#include "display/tween/tween_registry.h"
#include "display/tween/typed_tween.h"
#include "text/text_layer_fixture.h"

namespace velmora {
namespace {

CTextTween fadeIn(int32_t delay, const char* param = "alpha") {
  CTextTween tween;
  EXPECT_FALSE(CTextTween::fromTag(param, 0, -255.0f, delay, 100, false, true, tween));
  return tween;
}

int32_t delayOf(int id) {
  const auto tween = std::dynamic_pointer_cast<TTween<float>>(tweenRegistry().find(id));
  return tween ? tween->getDelay() : -1;
}

TEST(TextTween, OrderSpreadsRubyOverItsBase) {
  test::TextFixture f(kCharsetSjis, 200.0f);
  f.layer().addText(f.text("あい"));
  f.layer().addBlock(f.text("漢字"), f.text("あいう"));
  f.layer().addText(f.text("か"));
  const CTextTweenOrder all = f.layer().collectTweenOrder(0);
  EXPECT_EQ(all.base, (std::vector<double>{0, 1, 2, 3, 4}));
  ASSERT_EQ(all.ruby.size(), 3u);
  EXPECT_DOUBLE_EQ(all.ruby[1], 2.0 + 2.0 / 3.0);
  EXPECT_DOUBLE_EQ(all.ruby[2], 2.0 + 4.0 / 3.0);
  EXPECT_EQ(all.blocks, (std::vector<int>{0, 1, 2, 4}));
  // From the ruby block on: steps count from there.
  const CTextTweenOrder later = f.layer().collectTweenOrder(2);
  EXPECT_EQ(later.base, (std::vector<double>{0, 1, 2}));
  EXPECT_EQ(later.blocks, (std::vector<int>{0, 2}));
}

TEST(TextTween, EnteringAnimationsTakeNewTextOnly) {
  tweenRegistry().clear();
  test::TextFixture f;
  f.add("あいう");
  f.layer().runTextTweens({fadeIn(10)}, true);
  const auto& blocks = f.layer().getLines()[0]->getBlocks();
  // The start value shows at once; delays step per character.
  EXPECT_EQ(blocks[2]->getBaseChars()[0]->getAlpha(), 0.0f);
  EXPECT_EQ(tweenRegistry().size(), 3u);
  std::vector<int32_t> delays;
  for (const auto& [id, tween] : tweenRegistry().getMap(0)) delays.push_back(delayOf(id));
  EXPECT_EQ(delays, (std::vector<int32_t>{0, 10, 20}));

  // More text, a new layout: the running fades keep their values.
  f.add("え");
  f.layer().layoutText();
  EXPECT_EQ(blocks[2]->getBaseChars()[0]->getAlpha(), 0.0f);
  f.layer().runTextTweens({fadeIn(10)}, true);
  EXPECT_EQ(tweenRegistry().size(), 4u);
  EXPECT_EQ(delayOf(tweenRegistry().getNextId() - 1), 0);  // え is the first step of its run

  EXPECT_FALSE(f.layer().areTextTweensDone());
  f.layer().stopTextTweens();
  EXPECT_TRUE(f.layer().areTextTweensDone());
  EXPECT_EQ(blocks[2]->getBaseChars()[0]->getAlpha(), 1.0f);
  EXPECT_EQ(tweenRegistry().size(), 0u);
}

TEST(TextTween, BlockModeDelaysByCharactersBefore) {
  tweenRegistry().clear();
  test::TextFixture f(kCharsetSjis, 200.0f);
  f.add("ab");
  f.add("あ");
  f.add("cde");
  CTextTween slide;
  ASSERT_FALSE(CTextTween::fromTag("entireleft", 0, 30.0f, 5, 100, false, true, slide));
  EXPECT_TRUE(slide.blockMode);
  f.layer().runTextTweens({slide}, false);
  std::vector<int32_t> delays;
  for (const auto& [id, tween] : tweenRegistry().getMap(0)) delays.push_back(delayOf(id));
  EXPECT_EQ(delays, (std::vector<int32_t>{0, 10, 15}));
  const auto& blocks = f.layer().getLines()[0]->getBlocks();
  EXPECT_EQ(blocks[1]->getX(), 20.0f + 30.0f);
  tweenRegistry().update(1000);
  tweenRegistry().update(2000);
  EXPECT_EQ(blocks[1]->getX(), 20.0f);
  EXPECT_TRUE(f.layer().areTextTweensDone());
}

TEST(TextTween, ClearedPageLeavesWhileTheNewOneStarts) {
  tweenRegistry().clear();
  test::TextFixture f;
  f.add("あいうえおか");
  CTextTween fadeOut;
  ASSERT_FALSE(CTextTween::fromTag("alpha", 0, -255.0f, 0, 100, false, false, fadeOut));
  f.layer().runTextTweens({fadeIn(0)}, false);
  f.layer().clearText({fadeOut});
  // The entering fades were stopped and forgotten, the leaving ones run on the old lines.
  EXPECT_TRUE(f.layer().areTextTweensDone());
  EXPECT_FALSE(f.layer().areClearTweensDone());
  ASSERT_EQ(f.layer().getLeavingLines().size(), 2u);
  EXPECT_EQ(f.layer().getLines().size(), 1u);
  EXPECT_EQ(f.layer().getCharCount(), 0);
  const auto& leaving = f.layer().getLeavingLines()[0]->getBlocks()[0]->getBaseChars()[0];
  EXPECT_EQ(leaving->getAlpha(), 1.0f);
  tweenRegistry().update(1000);
  tweenRegistry().update(1200);
  EXPECT_EQ(leaving->getAlpha(), 0.0f);
  EXPECT_TRUE(f.layer().areClearTweensDone());
  // The next clear drops the old page.
  f.layer().clearText({});
  EXPECT_TRUE(f.layer().getLeavingLines().empty());
}

}  // namespace
}  // namespace velmora
