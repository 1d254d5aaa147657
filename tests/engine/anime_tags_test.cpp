/*
 * Drives the anime tag through a context with a fixed clock, a stub image loader and a layer-tag
 * history. It builds an animation with init, two adds and end, then feeds failing calls and checks
 * their messages. It then checks the recorded history, the frames and loop count, lyedit on the
 * animation and a plain layer rejected as an animation. It ends by checking that deleting the
 * parent layer drops both the animation and its history.
 */
#include "engine/anime_tags/anime_commands.h"

#include <gtest/gtest.h>

#include "display/animation_layer.h"
#include "display/display_test_support.h"
#include "display/velmora_layer.h"
#include "engine/layer_tags/layer_edit.h"
#include "engine/layer_tags/layer_tag_history.h"
#include "engine/layer_tags/layer_tag_messages.h"
#include "engine/layer_tags/layer_tree_edit.h"
#include "script/script_block.h"

namespace velmora {
namespace {

using test::CTestRenderer;
using test::makeSurface;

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
  // A null surface for "missing" is what makes both a missing file and a missing mask fail with
  // the file-not-loaded message.
  context.loadImage = [](const std::string& file) -> std::shared_ptr<ISurface> {
    if (file == "missing") return nullptr;
    return makeSurface(4, 4, 2, 0xFF112233u);
  };
  std::string message;
  auto tag = [&](CScriptBlock::Params params) {
    // emplace leaves any id already in params untouched, so every call targets a.anim.
    params.emplace("id", "a.anim");
    return animeTag(context, CScriptBlock("anime", std::move(params), 1), message);
  };
  // The tag returns false on success; true means failure, with message set.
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
  // Only the four successful tags are recorded; the three failing ones add nothing.
  ASSERT_EQ(history.find("a.anim")->size(), 4u);

  auto animation = findAnimationLayer(*root, "a.anim");
  ASSERT_NE(animation, nullptr);
  EXPECT_EQ(animation->getFrames().size(), 3u);
  EXPECT_EQ(animation->getLoops(), 0);
  // The left=7 given with the first add becomes frame 0's x.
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
