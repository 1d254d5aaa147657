// Animation layers: frame timing, loops, the end marker, and the anime tag operations.
#include "display/animation_layer.h"

#include <gtest/gtest.h>

#include "display/layer_tags/anime_tags.h"
#include "display/layer_tags/layer_edit.h"
#include "display/layer_tags/layer_tag_history.h"
#include "display/layer_tags/layer_tag_messages.h"
#include "display/layer_tags/layer_tree_edit.h"
#include "display/velmora_layer.h"
#include "display_test_support.h"
#include "script/script_block.h"

namespace velmora {
namespace {

using test::CTestRenderer;
using test::makeSurface;

struct Fixture {
  uint32_t now = 1000;
  CAnimationLayer animation{[this]() { return now; }};
  std::shared_ptr<ILayer> frames[3];
  Fixture(int32_t loops, bool endMarker) {
    for (int i = 0; i < 3; ++i) {
      auto layer = std::make_shared<CLayer>();
      layer->setSurface(makeSurface(10 + i, 5));
      frames[i] = layer;
    }
    animation.reset(frames[0]);
    animation.addFrame(100, frames[1]);
    animation.addFrame(200, frames[2]);
    if (endMarker) animation.addFrame(300, nullptr);
    animation.setLoops(loops);
  }
  int shown(uint32_t at) {
    now = at;
    animation.advance();
    for (int i = 0; i < 3; ++i) {
      if (animation.getCurrentFrame() == frames[i]) return i;
    }
    return -1;
  }
};

TEST(AnimationLayerTest, LoopOnceThenStayOnLastFrame) {
  Fixture f(1, true);
  const std::pair<uint32_t, int> timeline[] = {{1000, 0}, {1099, 0}, {1100, 1}, {1250, 2},
                                               {1299, 2}, {1300, 0}, {1450, 1}, {1599, 2},
                                               {1600, 2}, {5000, 2}};
  for (const auto& [t, frame] : timeline) EXPECT_EQ(f.shown(t), frame) << t;
  EXPECT_EQ(f.animation.getLoops(), 0);
  EXPECT_FLOAT_EQ(f.animation.getWidth(), 12.0f);
}

TEST(AnimationLayerTest, ForeverAndWithoutEndMarker) {
  Fixture forever(-1, true);
  EXPECT_EQ(forever.shown(1000), 0);
  EXPECT_EQ(forever.shown(1000 + 300 * 1000 + 150), 1);  // a long pause skips whole cycles
  EXPECT_EQ(forever.shown(1000 + 300 * 1000 + 299), 2);
  EXPECT_EQ(forever.shown(1000 + 300 * 1001 + 10), 0);
  Fixture open(-1, false);
  EXPECT_EQ(open.shown(1000), 0);
  EXPECT_EQ(open.shown(100000), 2);
  // An end marker at 0 must not spin.
  Fixture zero(-1, false);
  zero.animation.reset(nullptr);
  zero.animation.addFrame(0, nullptr);
  EXPECT_EQ(zero.shown(2000), -1);
  EXPECT_FALSE(zero.animation.hasCurrentFrame());
  EXPECT_FLOAT_EQ(zero.animation.getRight(), zero.animation.getX());
}

TEST(AnimationLayerTest, FrameChangeMakesItDirty) {
  Fixture f(-1, true);
  f.shown(1000);
  f.animation.draw(CMatrix2D(), 1.0f);
  f.animation.commitDirtyFlags();
  f.now = 1050;
  EXPECT_EQ(f.animation.getDirtyFlags() & kDirtyShape, 0u);
  f.now = 1120;
  EXPECT_NE(f.animation.getDirtyFlags() & kDirtyShape, 0u);
  EXPECT_EQ(f.animation.getCurrentFrame(), f.frames[1]);
}

TEST(AnimeTagTest, InitAddEndAndErrors) {
  auto renderer = std::make_shared<CTestRenderer>();
  auto root = CVelmoraLayer::createContainer(renderer);
  CLayerTagHistory history;
  uint32_t now = 500;
  TAnimeContext context;
  context.root = root;
  context.renderer = renderer;
  context.clock = [&now]() { return now; };
  context.history = &history;
  context.loadImage = [](const std::string& file) -> std::shared_ptr<ISurface> {
    if (file == "missing") return nullptr;
    return makeSurface(4, 4, 2, 0xFF112233u);
  };
  std::string message;
  auto tag = [&](CScriptBlock::Params params) {
    params.emplace("id", "a.anim");
    return animeTag(context, CScriptBlock("anime", std::move(params), 1), message);
  };
  ASSERT_FALSE(tag({{"mode", "init"}, {"loop", "0"}}));
  ASSERT_FALSE(tag({{"mode", "add"}, {"file", "f0"}, {"left", "7"}}));
  ASSERT_FALSE(tag({{"mode", "add"}, {"file", "f1"}, {"time", "100"}}));
  ASSERT_FALSE(tag({{"mode", "end"}, {"time", "200"}}));
  EXPECT_TRUE(tag({{"mode", "add"}, {"file", "missing"}}));
  EXPECT_EQ(message, kFileNotLoadedMessage);
  EXPECT_TRUE(tag({{"mode", "add"}, {"file", "f"}, {"mask", "missing"}}));
  EXPECT_EQ(message, kFileNotLoadedMessage);
  EXPECT_TRUE(tag({{"mode", "spin"}}));
  EXPECT_EQ(message, kAnimeModeMessage);
  ASSERT_EQ(history.find("a.anim")->size(), 4u);

  auto animation = findAnimationLayer(*root, "a.anim");
  ASSERT_NE(animation, nullptr);
  EXPECT_EQ(animation->getFrames().size(), 3u);
  EXPECT_EQ(animation->getLoops(), 0);
  EXPECT_FLOAT_EQ(animation->getFrames().at(0)->getX(), 7.0f);

  // lyedit edits every frame; a plain bitmap layer is not an animation.
  TEditServices services;
  ASSERT_FALSE(
      editAnimationLayer(*animation, {{"mode", "negative"}}, *renderer, services, message));
  EXPECT_EQ(animation->getFrames().at(100)->getSurface()->getPixel({0, 0}), 0xFFEEDDCCu);
  root->setChild("bmp", CVelmoraLayer::createLayerHolder(renderer, std::make_shared<CLayer>()));
  context.history = nullptr;
  EXPECT_TRUE(animeAdd(context, {{"id", "bmp"}, {"file", "f"}}, message));
  EXPECT_EQ(message, kAnimationNotFoundMessage);

  // animedel removes the layer and its history.
  deleteLayer(*root, "a", &history, false);
  EXPECT_EQ(root->find("a.anim"), nullptr);
  EXPECT_EQ(history.find("a.anim"), nullptr);
}

}  // namespace
}  // namespace velmora
