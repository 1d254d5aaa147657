/*
 * Tests CVelmoraKeyConfig, which maps numbered roles to sets of key codes plus wheel-up and
 * wheel-down flags and answers role queries through a CVelmoraInput. The tests cover the default
 * table, reassignment, which role takes a wheel notch, exclusion of Alt+Enter, skipping while a
 * key is held, and saving and loading. They also cover the per-key overrides of CVelmoraInput,
 * which last until the next update.
 */
#include "input/velmora_key_config.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "input/fake_input_devices.h"
#include "input/velmora_input.h"
#include "stream/serializer.h"

namespace velmora {
namespace {

using Keys = std::set<int32_t>;

TEST(KeyConfig, DefaultRoles) {
  CVelmoraInput input(nullptr);
  CVelmoraKeyConfig config(&input);
  // Seventeen keys shared by roles 4, 10 and 13.
  const Keys any = {1, 2, 13, 16, 17, 27, 32, 38, 40, 65, 139, 140, 143, 151, 152, 153, 154};
  struct Role {
    int32_t role;
    Keys keys;
    bool up;
    bool down;
  };
  const Role roles[] = {
      {0, {1, 13}, false, true},
      {1, {2, 27, 139}, false, false},
      {2, {2, 27, 139}, false, false},
      {3, {32, 154}, false, false},
      {4, any, true, true},
      {5, {38, 151}, true, false},
      {6, {2, 27, 139}, false, false},
      {7, {38, 151}, true, false},
      {8, {40, 153}, false, true},
      {9, {65, 143}, false, false},
      {10, any, true, true},
      {11, {2, 16, 17, 27, 32, 38, 40, 65, 139, 140, 143, 151, 152, 153, 154}, true, false},
      {12, {16, 152}, false, false},
      // Besides its row, stopping a skip takes 143, 152 and 140: the same keys as role 4.
      {13, any, true, true},
      {14, {17, 140}, false, false},
      {15, {}, false, false},
      {16, {}, false, false},
  };
  for (const Role& r : roles) {
    const auto found = config.keys().find(r.role);
    EXPECT_EQ(found == config.keys().end() ? Keys{} : found->second, r.keys) << r.role;
    EXPECT_EQ(config.hasWheelUp(r.role), r.up) << r.role;
    EXPECT_EQ(config.hasWheelDown(r.role), r.down) << r.role;
  }
  // Roles 15 and 16 have no entry at all, which leaves 15 entries in the map.
  EXPECT_EQ(config.keys().count(15), 0u);
  EXPECT_EQ(config.keys().size(), 15u);
}

// clearRole empties a role's keys and wheel flags; addKey with 136 sets the wheel-up flag instead
// of adding a key.
TEST(KeyConfig, ReassigningARoleReplacesKeysAndWheel) {
  CVelmoraInput input(nullptr);
  CVelmoraKeyConfig config(&input);
  config.clearRole(4);
  for (int32_t key : {136, 13}) config.addKey(4, key);
  EXPECT_EQ(config.keys().at(4), Keys{13});
  EXPECT_TRUE(config.hasWheelUp(4));
  EXPECT_FALSE(config.hasWheelDown(4));
  config.clearRole(0);
  EXPECT_TRUE(config.keys().at(0).empty());
  EXPECT_FALSE(config.hasWheelDown(0));
  // The role is decided at the second update, when the queued release is taken.
  input.tap(13);  // an injected key decides on its release
  input.update(1000);
  input.update(1017);
  EXPECT_FALSE(config.roleDecided(0)) << "a role without keys never answers";
  EXPECT_TRUE(config.roleDecided(4));
}

// A notch is consumed by the first role query that holds its direction, so later roles with the
// same wheel flag miss it.
TEST(KeyConfig, WheelNotchGoesToTheFirstRoleAsked) {
  CVelmoraInput input(nullptr);
  CVelmoraKeyConfig config(&input);
  input.wheel(-1);  // towards the reader: roles 0, 4, 8, 10 and 13 hold it
  EXPECT_TRUE(config.roleDecided(8));
  EXPECT_FALSE(config.roleDecided(0));
  EXPECT_FALSE(config.roleDecided(4));
  // Both directions are consumed by one role that holds both.
  input.wheel(1);
  input.wheel(-1);
  EXPECT_TRUE(config.roleDecided(4));
  EXPECT_FALSE(config.roleDecided(5));
  EXPECT_FALSE(config.roleDecided(8));
  // A role that only holds a key does not take the notch.
  input.wheel(1);
  EXPECT_FALSE(config.roleDecided(9));
  EXPECT_TRUE(config.roleDecided(7));
}

// Enter pressed while Alt is held decides role 0 at the key level but triggers no role. Role 3,
// which holds both keys, still triggers when Alt comes second.
TEST(KeyConfig, AltEnterNeverCountsAsARole) {
  test::FakeInputDevices devices;
  CVelmoraInput input(&devices);
  CVelmoraKeyConfig config(&input);
  devices.keys[18] = 1;
  input.update(1000);
  devices.keys[13] = 1;
  input.update(1017);
  EXPECT_TRUE(config.roleDecided(0));
  EXPECT_FALSE(config.roleTriggered(0));
  EXPECT_FALSE(config.roleTriggered(4));
  devices.keys[13] = devices.keys[18] = 0;
  input.update(1034);
  devices.keys[13] = 1;
  input.update(1051);
  EXPECT_TRUE(config.roleTriggered(0));
  // With Enter held, Alt pressed later is not Alt+Enter for a role that decides on Alt.
  config.clearRole(3);
  config.addKey(3, 13);
  config.addKey(3, 18);
  devices.keys[18] = 1;
  input.update(1068);
  EXPECT_TRUE(config.roleTriggered(3));
}

// roleHeld follows key 17: true on the pressed and held frames, false from the release frame on.
TEST(KeyConfig, ControlSkipFollowsTheHeldKey) {
  CVelmoraInput input(nullptr);
  CVelmoraKeyConfig config(&input);
  std::vector<bool> held;
  input.keyEvent(17, true);
  for (int frame = 0; frame < 3; ++frame) {
    input.update(1000 + 17 * frame);
    held.push_back(config.roleHeld(14));
  }
  input.keyEvent(17, false);
  for (int frame = 3; frame < 5; ++frame) {
    input.update(1000 + 17 * frame);
    held.push_back(config.roleHeld(14));
  }
  EXPECT_EQ(held, (std::vector<bool>{true, true, true, false, false}));
}

// Only key sets are saved. The 137 (wheel down) added to role 0 is not restored, and the loaded
// config keeps its default wheel flags. Role 20, outside the tag's range, is saved and loaded like
// any other.
TEST(KeyConfig, SavedKeysComeBackWithDefaultWheels) {
  CVelmoraInput input(nullptr);
  CVelmoraKeyConfig saved(&input);
  saved.clearRole(0);
  saved.addKey(0, 32);
  saved.addKey(0, 137);  // wheel flags are not saved
  saved.addKey(20, 300);
  CSerializer writer;
  writer.write(saved, 0);
  CSerializer reader;
  reader.beginRead(0, writer.finish());
  CVelmoraKeyConfig loaded(&input);
  // read returns false on success.
  ASSERT_FALSE(reader.read(loaded, 0));
  EXPECT_EQ(loaded.keys(), saved.keys());
  EXPECT_EQ(loaded.keys().at(20), Keys{300});
  EXPECT_TRUE(loaded.hasWheelDown(0)) << "the default, not the save";
  EXPECT_TRUE(loaded.hasWheelUp(5));
}

// An override replaces the key's answers until the next update. overrideKey returns true when it
// refuses the key, as for -2 and 320, and key -1 applies the status to every key.
TEST(VelmoraInput, OverridesAnswerUntilTheNextUpdate) {
  CVelmoraInput input(nullptr);
  input.keyEvent(13, true);
  input.update(1000);
  ASSERT_TRUE(input.isPush(13));
  EXPECT_FALSE(input.overrideKey(13, 4));  // down only
  EXPECT_TRUE(input.isDown(13));
  EXPECT_FALSE(input.isPush(13));
  EXPECT_FALSE(input.isDownEdge(13));
  EXPECT_FALSE(input.isDecide(13));
  EXPECT_EQ(input.overrideWord(13), 5u);
  // Joystick indexes and the wheel can be overridden; a wheel override takes no notch.
  input.wheel(1);
  EXPECT_FALSE(input.overrideKey(136, 8 | 32));
  EXPECT_TRUE(input.isDownEdge(136));
  EXPECT_TRUE(input.isDecide(136));
  EXPECT_FALSE(input.overrideKey(319, 2 | 64));
  EXPECT_EQ(input.overrideWord(319), 3u) << "only six status bits are kept";
  // Status -1 for every key clears them all.
  EXPECT_FALSE(input.overrideKey(-1, -1));
  EXPECT_TRUE(input.isPush(13));
  EXPECT_TRUE(input.isDownEdge(136)) << "the notch was still there";
  for (int key : {-2, 320}) EXPECT_TRUE(input.overrideKey(key, 2)) << key;
  EXPECT_FALSE(input.overrideKey(-1, 2));
  // Key 200 answers push only because of the blanket override; the update at 1017 removes it.
  EXPECT_TRUE(input.isPush(200));
  input.update(1017);
  EXPECT_FALSE(input.isPush(200));
  EXPECT_EQ(input.overrideWord(13), 0u);
}

}  // namespace
}  // namespace velmora
