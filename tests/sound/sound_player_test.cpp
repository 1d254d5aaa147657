// Channels: the two-half stream with its refills and end countdown, loops through the
// intro and loop body, static buffers, and the silence source.

#include <gtest/gtest.h>

#include <vector>

#include "sound/sound_fixtures.h"
#include "sound/sound_player.h"
#include "sound/wave.h"

namespace velmora {
namespace {

using test::FileMap;

std::shared_ptr<ISound> wave(const FileMap& files, const std::string& path) {
  auto sound = std::make_shared<CWave>();
  EXPECT_FALSE(sound->open(test::memoryFile(files, path)));
  return sound;
}

struct PlayerFixture {
  explicit PlayerFixture(int rate = 44100) : mixer(std::make_shared<CMixer>(rate)) {}
  // One frame: the device takes `frames`, then the frame update refills.
  std::vector<int16_t> frame(CSoundPlayer& player, int frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    mixer->mix(out.data(), frames);
    player.update();
    return out;
  }
  std::shared_ptr<CMixer> mixer;
  uint32_t now = 5000;
  CSoundPlayer::Clock clock = [this] { return now; };
};

TEST(SoundPlayer, OneShotStreamEndsTwoRefillsAfterItsData) {
  // 0.3 s of 16-bit stereo at 1000 in a stream of one-second halves.
  FileMap files{{"se.wav", test::waveFile(44100, 16, 2, test::constantPcm16(13230, 2, 1000))}};
  PlayerFixture f;
  CSoundPlayer player(f.mixer, f.clock);
  ASSERT_FALSE(player.open(wave(files, "se.wav"), false));
  EXPECT_EQ(player.halfSize(), 176400);
  EXPECT_EQ(player.bufferSize(), 352800u);
  int finishes = 0;
  player.setFinishHandler([&] { ++finishes; });
  ASSERT_FALSE(player.play(false));
  EXPECT_EQ(player.getState(), ISoundPlayer::kPlayingOnce);
  EXPECT_EQ(player.getStartTime(), 5000u);
  EXPECT_FALSE(player.play(true));  // already playing: nothing changes
  EXPECT_EQ(player.getState(), ISoundPlayer::kPlayingOnce);

  int heard = 0, silent = 0, endFrame = -1;
  for (int k = 0; k < 120 && endFrame < 0; ++k) {
    for (int16_t v : f.frame(player, 735)) (v == 1000 ? heard : silent) += 1;
    if (player.getState() == ISoundPlayer::kStopped) endFrame = k;
  }
  EXPECT_EQ(heard, 13230 * 2);
  EXPECT_EQ(silent, (60 * 735 - 13230) * 2);
  // The cursor leaves the first half after one second, 60 frames of 735 samples.
  EXPECT_EQ(endFrame, 59);
  EXPECT_EQ(finishes, 1);
  EXPECT_EQ(player.getStartTime(), 0u);
  for (int k = 0; k < 70; ++k) f.frame(player, 735);
  EXPECT_EQ(finishes, 1);
}

TEST(SoundPlayer, LoopPlaysTheIntroOnceThenRepeatsTheBody) {
  // Halves of ten samples at 1000 Hz, so reads cross both files and the ring many times.
  FileMap files{{"m_a.wav", test::waveFile(1000, 16, 1, test::rampPcm16(3, 100))},
                {"m_b.wav", test::waveFile(1000, 16, 1, test::rampPcm16(2, 200))},
                {"n_a.wav", test::waveFile(1000, 16, 1, test::rampPcm16(3, 100))}};
  for (const char* name : {"m_a.wav", "n_a.wav"}) {
    SCOPED_TRACE(name);
    PlayerFixture f(1000);
    CSoundPlayer player(f.mixer, f.clock);
    ASSERT_FALSE(player.openBuffered(wave(files, name), false, 10));
    ASSERT_FALSE(player.play(true));
    std::vector<int16_t> heard;
    for (int k = 0; k < 40; ++k) {
      const std::vector<int16_t> out = f.frame(player, 3);
      for (size_t i = 0; i < out.size(); i += 2) heard.push_back(out[i]);
    }
    const bool body = name[0] == 'm';
    for (size_t i = 0; i < heard.size(); ++i) {
      const int expected = i < 3 || !body ? 100 + static_cast<int>(i % 3) : 200 + int((i - 3) % 2);
      ASSERT_EQ(heard[i], expected) << "sample " << i;
    }
    EXPECT_EQ(player.getState(), ISoundPlayer::kPlayingLooped);
  }
}

TEST(SoundPlayer, StaticBufferOnceEndsWithItsData) {
  FileMap files{{"a.wav", test::waveFile(44100, 16, 1, test::constantPcm16(1000, 1, 7))}};
  PlayerFixture f;
  CSoundPlayer player(f.mixer, f.clock);
  ASSERT_FALSE(player.open(wave(files, "a.wav"), true));
  EXPECT_EQ(player.bufferSize(), 2000u);
  int finishes = 0;
  player.setFinishHandler([&] { ++finishes; });
  ASSERT_FALSE(player.play(false));
  f.frame(player, 735);
  EXPECT_EQ(player.getState(), ISoundPlayer::kPlayingOnce);
  f.frame(player, 735);
  EXPECT_EQ(player.getState(), ISoundPlayer::kStopped);
  EXPECT_EQ(finishes, 1);
}

TEST(SoundPlayer, EmptyDataFailsToPlayAndReleases) {
  FileMap files{{"e.wav", test::waveFile(22050, 16, 2, "")}};
  PlayerFixture f;
  CSoundPlayer player(f.mixer, f.clock);
  player.setVolume(500);
  ASSERT_FALSE(player.open(wave(files, "e.wav"), false));
  EXPECT_TRUE(player.play(false));
  EXPECT_EQ(player.bufferSize(), 0u);
  EXPECT_EQ(player.getState(), ISoundPlayer::kStopped);
  EXPECT_EQ(player.getVolume(), 500);  // kept by release
  EXPECT_TRUE(player.play(false));
  EXPECT_EQ(f.mixer->voiceCount(), 0u);
}

TEST(SoundPlayer, SilenceIsEndless) {
  CSoundPlayer::CSilence silence;
  EXPECT_TRUE(silence.open(nullptr));
  EXPECT_EQ(silence.getDataSize(), 176400);
  std::vector<uint8_t> buffer(300, 0xAA);
  EXPECT_EQ(silence.read(buffer.data(), 300), 300);
  EXPECT_EQ(buffer, std::vector<uint8_t>(300, 0));
  PlayerFixture f;
  CSoundPlayerFactory factory(f.mixer, f.clock);
  auto channel = factory.create();
  ASSERT_TRUE(channel);
  // The first channel brings the silent looping channel that keeps the output running.
  EXPECT_EQ(f.mixer->voiceCount(), 1u);
  factory.create();
  EXPECT_EQ(f.mixer->voiceCount(), 1u);
}

}  // namespace
}  // namespace velmora
