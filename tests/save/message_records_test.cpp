// The message layers and the key configuration through a save and a load: what the file
// holds comes back over whatever the game changed since, and the page of every layer is
// run again on that layer.
#include "engine/save_tags/save_data.h"
#include "input/velmora_key_config.h"
#include "save/save_fixture.h"
#include "text/message_layers.h"

namespace velmora::test {
namespace {

// Two message layers: msg is created layered and side, created last, ends up current, which the
// tests below assert before saving.
const FileMap kTwoLayers = {{"main.iet", "[chgmsg id=msg layered=1][chgmsg id=side][stop]\n"}};

// Only diff is checked after the load, so the fixed time of 300 just gives each tween a full set
// of values.
CTextTween fadeBy(float diff) {
  CTextTween tween;
  tween.diff = diff;
  tween.time = 300;
  return tween;
}

TEST_F(SaveTest, MessageLayerSettingsRoundTrip) {
  startGame(kTwoLayers);
  runFrames(2);
  CMessageLayers& layers = engine_->messageLayers();
  ASSERT_EQ(layers.currentName(), "side");
  ASSERT_TRUE(layers.isLayered("msg"));
  // Taken before the save so the restored stack can be compared with what the file holds, not with
  // the replacement set below.
  const std::vector<std::string> stack = layers.nameStack();
  layers.defaultProperty().size = 31;
  CGlyphInfo glyph;
  glyph.hasLineGlyph = true;
  glyph.lineGlyphLayer = "msg/line";
  layers.glyphInfo("msg") = glyph;
  layers.tweenLists("msg").show = {fadeBy(0.5f)};
  layers.tweenLists("side").out = {fadeBy(-1.0f), fadeBy(2.0f)};
  saveData().writeSaveData(false, false, "msg.dat");

  // Everything changed after the save.
  layers.select("msg", -1);
  layers.setCurrentName("msg");
  layers.nameStack() = {"elsewhere"};
  layers.defaultProperty().size = 12;
  layers.glyphInfo("msg") = {};
  layers.tweenLists("msg").show.clear();
  layers.tweenLists("side").out.clear();
  // Confirms the flag really changed, so the check after the load proves the file restored it.
  ASSERT_FALSE(layers.isLayered("msg"));

  ASSERT_FALSE(saveData().readFile(false, "msg.dat")) << log_;
  EXPECT_EQ(layers.currentName(), "side");
  // The load also mirrors the current layer's name into this variable.
  EXPECT_EQ(var("s.current_message_layer"), "side");
  EXPECT_EQ(layers.nameStack(), stack);
  EXPECT_TRUE(layers.isLayered("msg"));
  // side was never layered, so a load that marked every layer layered would fail here.
  EXPECT_FALSE(layers.isLayered("side"));
  EXPECT_EQ(layers.defaultProperty().size, 31);
  EXPECT_TRUE(layers.glyphInfo("msg").hasLineGlyph);
  EXPECT_EQ(layers.glyphInfo("msg").lineGlyphLayer, "msg/line");
  ASSERT_EQ(layers.tweenLists("msg").show.size(), 1u);
  EXPECT_FLOAT_EQ(layers.tweenLists("msg").show[0].diff, 0.5f);
  ASSERT_EQ(layers.tweenLists("side").out.size(), 2u);
  EXPECT_FLOAT_EQ(layers.tweenLists("side").out[1].diff, 2.0f);
}

// Each layer's page record carries its own font change: a start font of size 18 on msg and a font
// tag of size 40 on side. Both layers are reset to 24 before loading, so the sizes after the load
// show which record ran on which layer; replaying both on the current layer would leave msg at 24.
TEST_F(SaveTest, EachRecordedPageIsReplayedOnItsOwnLayer) {
  startGame(kTwoLayers);
  runFrames(2);
  CMessageLayers& layers = engine_->messageLayers();
  CFontProperty startFont(layers.find("msg")->getProperty());
  startFont.size = 18;
  layers.pageRecord("msg").pageStartFonts = {startFont};
  layers.pageRecord("side").tags = {CScriptBlock("font", {{"size", "40"}}, 0)};
  saveData().writeSaveData(false, false, "page.dat");

  for (const char* name : {"msg", "side"}) {
    CFontProperty plain(layers.find(name)->getProperty());
    plain.size = 24;
    layers.find(name)->setProperty(plain);
  }
  ASSERT_FALSE(saveData().readFile(false, "page.dat")) << log_;
  EXPECT_EQ(layers.find("msg")->getProperty().size, 18);
  EXPECT_EQ(layers.find("side")->getProperty().size, 40);
  // The layer current when the game was saved is current again.
  EXPECT_EQ(layers.currentName(), "side");
  // The current layer must be the very object found under side, not only a matching name.
  EXPECT_EQ(&layers.current(), layers.find("side").get());
}

TEST_F(SaveTest, KeyConfigurationRoundTrips) {
  startGame(kTwoLayers);
  runFrames(1);
  CVelmoraKeyConfig& keys = engine_->keyConfig();
  const CKeyConfig::KeyMap defaults = keys.keys();
  keys.clearRole(CVelmoraKeyConfig::kRoleProceed);
  keys.addKey(CVelmoraKeyConfig::kRoleProceed, 90);
  keys.addKey(CVelmoraKeyConfig::kRoleSkipStart, 83);
  const CKeyConfig::KeyMap saved = keys.keys();
  // Guards the test: if the changes matched the defaults, the round trip would prove nothing.
  ASSERT_NE(saved, defaults);
  saveData().writeSaveData(false, false, "keys.dat");

  keys.clearRole(CVelmoraKeyConfig::kRoleProceed);
  // Backlog was not touched before the save, so restoring it shows the load replaces the whole key
  // map, not only the roles that differ from the defaults.
  keys.clearRole(CVelmoraKeyConfig::kRoleBacklog);
  ASSERT_FALSE(saveData().readFile(false, "keys.dat")) << log_;
  EXPECT_EQ(engine_->keyConfig().keys(), saved);
  // The loaded configuration must still be bound to the engine's own input object.
  EXPECT_EQ(engine_->keyConfig().input(), &engine_->input());
}

}  // namespace
}  // namespace velmora::test
