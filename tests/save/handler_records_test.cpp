// The engine's handler records and mode settings through a save and a load: key, mode,
// direction and window-button handlers, how auto mode stops and waits, and the hide key.
#include <string>
#include <vector>

#include "engine/event_tags/event_handlers.h"
#include "engine/mode_state.h"
#include "save/save_fixture.h"

namespace velmora::test {
namespace {

const FileMap kHandlers = {
    {"main.iet",
     "[save file=none.dat]\n"
     "[setonpush key=13 label=*h][setonpush key=32 keyrepeat=1 label=*h call=1]\n"
     "[setonautomodein label=*h][setonbacklogout handler=var name=f.x data=1]\n"
     "[setondirchg label=*h][setonwindowbutton button=0 label=*h][setonwindowbutton label=*h]\n"
     "[automode stopbyclick=0 stopbystop=0 syncse=voice,bgm][hide allow=1 window=a,b]\n"
     "[save file=set.dat]\n"
     "[stop]\n"
     "*h\n[stop]\n"}};

TEST_F(SaveTest, HandlerRecordsAndModeSettingsRoundTrip) {
  startGame(kHandlers);
  runFrames(2);
  TEventHandlers saved = engine_->events();
  const TModeState savedModes = engine_->modes();
  ASSERT_EQ(saved.push.size(), 1u);
  ASSERT_EQ(saved.repeat.size(), 1u);
  ASSERT_FALSE(saved.mode(ModeEvent::BacklogOut).name.empty());
  ASSERT_FALSE(saved.windowButtonDefault.name.empty());

  // A game saved before any handler was set loads without them.
  ASSERT_FALSE(saveData().readFile(false, "none.dat")) << log_;
  EXPECT_TRUE(engine_->events().push.empty());
  EXPECT_TRUE(engine_->events().windowButtons.empty());
  EXPECT_TRUE(engine_->events().mode(ModeEvent::AutoModeIn).name.empty());
  EXPECT_TRUE(engine_->modes().autoStopsByClick);
  EXPECT_TRUE(engine_->modes().hideLayers.empty());

  ASSERT_FALSE(saveData().readFile(false, "set.dat")) << log_;
  const TEventHandlers& events = engine_->events();
  EXPECT_EQ(events.push, saved.push);
  EXPECT_EQ(events.repeat, saved.repeat);
  for (int i = 0; i < kModeEventCount; ++i) {
    EXPECT_TRUE(events.modes[i] == saved.modes[i]) << i;
  }
  EXPECT_EQ(events.windowButtons, saved.windowButtons);
  EXPECT_TRUE(events.windowButtonDefault == saved.windowButtonDefault);
  const TModeState& modes = engine_->modes();
  EXPECT_FALSE(modes.autoStopsByClick);
  EXPECT_FALSE(modes.autoStopsByStop);
  EXPECT_EQ(modes.syncChannels, savedModes.syncChannels);
  EXPECT_TRUE(modes.hideKeyEnabled);
  EXPECT_EQ(modes.hideLayers, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace velmora::test
