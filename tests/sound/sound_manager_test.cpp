// The sound manager: ids, the multiplicative gains, tweened fades, pan, pausing and
// the collection of finished sounds.

#include <gtest/gtest.h>

#include "display/tween/tween_registry.h"
#include "sound/sound_fixtures.h"
#include "sound/sound_loaders.h"
#include "sound/sound_manager.h"

namespace velmora {
namespace {

using test::FileMap;

// Members are built in declaration order, so files, mixer, players and loaders all exist before
// manager receives them. The clock lambda reads the fixture's now on each call, so players see
// what frame() sets.
struct ManagerFixture : testing::Test {
  ManagerFixture()
      : files(std::make_shared<test::MemoryFileFactory>(FileMap{
            {"loop.wav", test::waveFile(44100, 16, 2, test::constantPcm16(44100, 2, 1000))},
            {"short.wav", test::waveFile(44100, 16, 2, test::constantPcm16(4410, 2, 1000))}})),
        mixer(std::make_shared<CMixer>()),
        players(std::make_shared<CSoundPlayerFactory>(mixer, [this] { return now; })),
        loaders(CSoundLoaders::makeDefault(files)),
        manager(players, loaders) {
    // The tween registry is global; clearing it before and after each test keeps one test's tweens
    // out of another.
    tweenRegistry().clear();
  }
  ~ManagerFixture() override { tweenRegistry().clear(); }
  // One 1/60 s frame: tweens, the device's share, then the refills.
  void frame() {
    // Order matters. Tweens move the levels first, then the mixer consumes 735 frames, a sixtieth
    // of a second at the files' 44100 Hz. update then refills the streams and handles finished
    // sounds.
    now += 16;
    tweenRegistry().update(now);
    std::vector<int16_t> out(735 * 2);
    mixer->mix(out.data(), 735);
    manager.update();
  }
  int32_t volume(int32_t id) { return manager.channel(id)->getVolume(); }

  std::shared_ptr<test::MemoryFileFactory> files;
  std::shared_ptr<CMixer> mixer;
  std::shared_ptr<CSoundPlayerFactory> players;
  std::shared_ptr<CSoundLoaders> loaders;
  uint32_t now = 1000;
  CSoundManager manager;
};

TEST_F(ManagerFixture, IdsAreNeverReusedAndMissingFilesGiveZero) {
  // A missing file yields 0 without using up an id, so the first real load is 1.
  EXPECT_EQ(manager.load("none.wav"), 0);
  const int32_t a = manager.load("loop.wav");
  const int32_t b = manager.load("loop.wav");
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  manager.play(b, 0, true);
  manager.stop(a, 0);
  // Stopping with no fade removes the sound at once.
  EXPECT_FALSE(manager.contains(a));
  // The extension may be left off, and ids keep counting up to 3 instead of reusing 1.
  EXPECT_EQ(manager.load("loop"), 3);
  EXPECT_TRUE(manager.play(a, 0, false));  // gone
  EXPECT_TRUE(manager.contains(b));        // playing, so not collected
  // For an unknown id getGain reports -1; a fresh sound starts at gain 1000.
  EXPECT_EQ(manager.getGain(a), -1);
  EXPECT_EQ(manager.getGain(b), 1000);
  EXPECT_FALSE(manager.isPlaying(a));
}

TEST_F(ManagerFixture, VolumeIsTheMasterTimesEveryGain) {
  const int32_t id = manager.load("loop.wav");
  ASSERT_FALSE(manager.play(id, 0, true));
  manager.setGain(id, CSoundManager::kTagGain, 500, 0);
  EXPECT_EQ(volume(id), 500);
  manager.setMasterVolume(500);
  // Volume is master × gains on a 0–1000 scale: 1000 × 500 / 1000 = 500, and master 500 then
  // halves it to 250.
  EXPECT_EQ(volume(id), 250);
  manager.setGain(id, CSoundManager::kChannelGain, 333, 0);
  EXPECT_EQ(volume(id), 83);  // 500 × 0.5 × 0.333 = 83.25
  // getGain with only an id still reports 500 after kChannelGain is set to 333.
  EXPECT_EQ(manager.getGain(id), 500);
}

TEST_F(ManagerFixture, FadeInRisesLinearlyAndFadeOutStopsTheChannel) {
  const int32_t id = manager.load("loop.wav");
  // A 160 ms fade-in starts the channel at volume 0.
  ASSERT_FALSE(manager.play(id, 160, true));
  EXPECT_EQ(volume(id), 0);
  std::vector<int32_t> envelope;
  for (int k = 0; k < 12; ++k) {
    frame();
    envelope.push_back(volume(id));
  }
  // The tween starts on its first update and moves 100 per 16 ms frame.
  EXPECT_EQ(envelope,
            (std::vector<int32_t>{0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1000}));
  // The 80 ms fade-out needs 5 steps after the update that starts it, so 7 frames leave it at 0.
  // Stopping by fade keeps the sound, unlike an immediate stop.
  manager.stop(id, 80);
  for (int k = 0; k < 7; ++k) frame();
  EXPECT_EQ(volume(id), 0);
  EXPECT_TRUE(manager.contains(id));  // stopped, kept until a later load
  EXPECT_FALSE(manager.isPlaying(id));
  // This load collects the stopped sound.
  manager.load("short.wav");
  EXPECT_FALSE(manager.contains(id));
}

TEST_F(ManagerFixture, PanTweensAndCancelledFades) {
  const int32_t id = manager.load("loop.wav");
  manager.play(id, 0, true);
  // The pan moves from 0 toward -1000 in steps of -100. After 6 frames, the first of which only
  // starts the tween, it stands at 5 × -100 = -500.
  manager.setPan(id, -1000, 160);
  for (int k = 0; k < 6; ++k) frame();
  EXPECT_EQ(manager.getPan(id), -500);
  manager.setPan(id, 300, 0);  // cancels the tween
  for (int k = 0; k < 10; ++k) frame();
  EXPECT_EQ(manager.getPan(id), 300);
  // A gain tween is left running, so the immediate stop must take it along.
  manager.setGain(id, 0, 0, 160);
  for (int k = 0; k < 3; ++k) frame();
  manager.stop(id, 0);  // the object goes with its tweens
  EXPECT_EQ(tweenRegistry().size(), 0u);
}

TEST_F(ManagerFixture, PauseHoldsEverySoundAndFinishedSoundsAreCollectedByAnyManager) {
  CSoundManager effects(players, loaders);
  const int32_t music = manager.load("loop.wav");
  manager.play(music, 0, true);  // a sound not yet played counts as finished
  const int32_t se = effects.load("short.wav");
  int finished = 0;
  effects.setFinishHandler(se, [&] { ++finished; });
  effects.play(se, 0, false);
  manager.pauseAll(true);
  effects.pauseAll(true);
  // 200 frames is about 3.2 s, far past the 0.1 s of short.wav, yet the paused sound neither
  // finishes nor leaves kPlayingOnce.
  for (int k = 0; k < 200; ++k) {
    frame();
    effects.update();
  }
  EXPECT_EQ(finished, 0);  // held where it was
  EXPECT_EQ(effects.getState(se), ISoundPlayer::kPlayingOnce);
  effects.pauseAll(false);
  // About 2.1 s of unpaused frames let the one-shot finish and call its handler exactly once.
  for (int k = 0; k < 130; ++k) {
    frame();
    effects.update();
  }
  EXPECT_EQ(finished, 1);
  // The finished sound stays even through effects.update; only a load removes it.
  EXPECT_TRUE(effects.contains(se));
  manager.load("loop.wav");  // loading in one manager collects in all
  EXPECT_FALSE(effects.contains(se));
  EXPECT_TRUE(manager.contains(music));
}

}  // namespace
}  // namespace velmora
