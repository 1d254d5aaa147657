// lytween parameters, the lyprop recorded with the final value, and tweenset queues.
#include <gtest/gtest.h>

#include "display/display_object.h"
#include "display/tween/tween_registry.h"
#include "engine/tween_tags/tween_commands.h"
#include "script/script_block.h"

namespace velmora {
namespace {

// parseLayerTween returns true on failure: here for a param it does not accept (width) and for no
// parameters at all.
TEST(LayerTweenTagTest, ParsesWithPrecedences) {
  TLayerTweenSettings settings;
  EXPECT_TRUE(parseLayerTween({{"param", "width"}}, settings));
  EXPECT_TRUE(parseLayerTween({}, settings));
  // repeat sets loops, so the given yoyo is not read. With sync on, delete is not applied and
  // deleteLayer stays false. The label "*x" leaves the label empty.
  ASSERT_FALSE(parseLayerTween({{"param", "alpha"},
                                {"from", "0"},
                                {"to", "255"},
                                {"msec", "300"},
                                {"repeat", "2"},
                                {"yoyo", "3"},
                                {"ease", "easeout_bounce"},
                                {"sync", "1"},
                                {"delete", "1"},
                                {"label", "*x"}},
                               settings));
  EXPECT_EQ(settings.duration, 300);
  EXPECT_EQ(settings.loops, 2);
  EXPECT_EQ(settings.yoyos, 0);  // read only without loop and repeat
  // The test expects ease index 29 for "easeout_bounce".
  EXPECT_EQ(settings.ease, 29);
  EXPECT_TRUE(settings.sync);
  EXPECT_FALSE(settings.deleteLayer);
  EXPECT_TRUE(settings.label.empty());
  // time wins over msec (10, not 300), and loop wins over repeat (1, not 5). Without sync,
  // delete=1 takes effect.
  ASSERT_FALSE(parseLayerTween({{"param", "left"},
                                {"time", "10"},
                                {"msec", "300"},
                                {"loop", "1"},
                                {"repeat", "5"},
                                {"delete", "1"}},
                               settings));
  EXPECT_EQ(settings.duration, 10);
  EXPECT_EQ(settings.loops, 1);
  EXPECT_TRUE(settings.deleteLayer);
}

TEST(LayerTweenTagTest, YoyoEndsAtFromAndIsRecordedSo) {
  auto object = std::make_shared<CDisplayObject>();
  TLayerTweenSettings settings;
  ASSERT_FALSE(parseLayerTween(
      {{"param", "xscale"}, {"from", "0"}, {"to", "100"}, {"time", "100"}, {"yoyo", "1"}},
      settings));
  auto tween = makeLayerTween(object, settings);
  // The first update fixes the start time at 1000 and reports that the tween is not done. update
  // returns true once the tween has finished.
  EXPECT_FALSE(tween->update(1000));
  tween->update(1050);
  // At 50 ms into the 100 ms leg, 0 to 100 percent gives 0.5.
  EXPECT_FLOAT_EQ(object->getXScale(), 0.5f);
  tween->update(1100);
  tween->update(1150);
  EXPECT_FLOAT_EQ(object->getXScale(), 0.5f);  // on the way back
  EXPECT_TRUE(tween->update(1200));
  EXPECT_FLOAT_EQ(object->getXScale(), 0.0f);
  // With one yoyo the tween ends at from, so the recorded lyprop writes xscale 0.
  EXPECT_EQ(layerTweenFinalValue(settings), 0.0);
  const CScriptBlock lyprop = finalValueLyprop("a.b", settings);
  EXPECT_EQ(lyprop.name, "lyprop");
  EXPECT_EQ(lyprop.params, (CScriptBlock::Params{{"id", "a.b"}, {"xscale", "0"}}));
  settings.yoyos = 2;
  settings.to = 12.5;
  // With two yoyos the end value is to, written as "12.5".
  EXPECT_EQ(finalValueLyprop("a", settings).params.at("xscale"), "12.5");
}

TEST(LayerTweenTagTest, TweenSetRunsOneAfterAnother) {
  CTweenRegistry registry;
  CTweenSetBlock block;
  std::vector<std::string> ids;
  // Closing without an open block returns -1 and registers nothing.
  EXPECT_EQ(block.close(registry, ids), -1);  // /tweenset without tweenset
  EXPECT_EQ(registry.size(), 0u);
  auto object = std::make_shared<CDisplayObject>();
  block.open();
  block.open();  // a second tweenset does nothing
  TLayerTweenSettings settings;
  for (const char* to : {"10", "20", "30"}) {
    ASSERT_FALSE(
        parseLayerTween({{"param", "left"}, {"from", "0"}, {"to", to}, {"time", "100"}}, settings));
    // The three tweens target the same object and id, so close reports "a" only once.
    block.push(makeLayerTween(object, settings), "a");
  }
  // close returns the registry id of one entry that runs the queued tweens in order.
  const int id = block.close(registry, ids);
  EXPECT_EQ(ids, std::vector<std::string>{"a"});
  EXPECT_FALSE(block.isOpen());
  ASSERT_NE(registry.find(id), nullptr);
  registry.update(1000);
  registry.update(1100);  // first ends, second starts at once
  // The second tween (0 to 20) is halfway at 1150, which gives X = 10.
  registry.update(1150);
  EXPECT_FLOAT_EQ(object->getX(), 10.0f);
  registry.update(1200);  // second ends, third starts
  registry.update(1250);
  // The third tween (0 to 30) is halfway at 1250, which gives 15.
  EXPECT_FLOAT_EQ(object->getX(), 15.0f);
  registry.update(1300);
  // Once the last tween ends, the set leaves the registry with X at the third tween's end value.
  EXPECT_EQ(registry.size(), 0u);
  EXPECT_FLOAT_EQ(object->getX(), 30.0f);
}

}  // namespace
}  // namespace velmora
