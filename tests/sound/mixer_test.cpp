// Levels in hundredths of a decibel and the mixer: resampling, gain, pan, sum and clip.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "sound/mixer.h"
#include "sound/sound_levels.h"

namespace velmora {
namespace {

// Volume runs 0–1000, with 1000 as 0 dB. 500 gives 20·log10(0.5) ≈ -6.02 dB, that is -602, and 999
// gives -0.87 hundredths, rounded to -1. Zero or less floors at -10000, and more than 1000 clamps
// to 0. Pan keeps its sign and uses 1000 − |pan| as a volume, so -500 gives -602 and ±999 gives
// ±6000.
TEST(SoundLevels, VolumeAndPanInHundredthsOfADecibel) {
  const std::pair<int32_t, int32_t> volumes[] = {{1000, 0},    {5000, 0},  {500, -602},
                                                 {100, -2000}, {1, -6000}, {0, -10000},
                                                 {-5, -10000}, {999, -1},  {250, -1204}};
  for (auto [volume, expected] : volumes)
    EXPECT_EQ(volumeToHundredthsDb(volume), expected) << volume;
  const std::pair<int32_t, int32_t> pans[] = {
      {-1000, -10000}, {-2000, -10000}, {-999, -6000}, {-500, -602},  {-1, -1},     {0, 0},
      {1, 1},          {500, 602},      {999, 6000},   {1000, 10000}, {3000, 10000}};
  for (auto [pan, expected] : pans) EXPECT_EQ(panToHundredthsDb(pan), expected) << pan;
  EXPECT_EQ(hundredthsDbToAmplitude(0), 1.0f);
  EXPECT_EQ(hundredthsDbToAmplitude(-10000), 0.0f);
  EXPECT_NEAR(hundredthsDbToAmplitude(-602), 0.5, 0.001);
}

// Copies the samples' native bytes, which on a little-endian host is the 16-bit PCM layout.
std::vector<uint8_t> pcm16(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out(samples.size() * 2);
  std::memcpy(out.data(), samples.data(), out.size());
  return out;
}

// The buffer starts filled with 1234, so any output sample the mixer leaves unwritten shows up.
// Frames are stereo, two int16 values each.
std::vector<int16_t> mix(CMixer& mixer, int frames) {
  std::vector<int16_t> out(static_cast<size_t>(frames) * 2, 1234);
  mixer.mix(out.data(), frames);
  return out;
}

// 16 bytes hold 4 stereo frames. The fifth frame mixed is silence, the one-shot voice then stops,
// and its cursor rests at the end, byte 16.
TEST(Mixer, SameRateVoicePassesThroughExactly) {
  CMixer mixer(44100);
  auto voice = mixer.createVoice({44100, 16, 2}, 16);
  auto data = pcm16({100, -100, 200, -200, 300, -300, 32767, -32768});
  voice->write(0, data.data(), data.size());
  EXPECT_EQ(mix(mixer, 2), (std::vector<int16_t>{0, 0, 0, 0}));  // stopped: silence
  voice->play(false);
  EXPECT_EQ(mix(mixer, 5),
            (std::vector<int16_t>{100, -100, 200, -200, 300, -300, 32767, -32768, 0, 0}));
  EXPECT_FALSE(voice->isPlaying());
  EXPECT_EQ(voice->cursor(), 16u);
}

TEST(Mixer, ResamplesMonoAndEightBitToTheOutputRate) {
  CMixer mixer(44100);
  // 8-bit mono at half the rate: each source frame covers two output frames, the second
  // halfway to the next sample; a mono sample feeds both sides.
  auto voice = mixer.createVoice({22050, 8, 1}, 3);
  const uint8_t data[] = {128 + 10, 128 + 20, 128 - 40};
  voice->write(0, data, 3);
  voice->play(true);
  const auto out = mix(mixer, 7);
  // An 8-bit sample s maps to (s − 128) × 256, so 10 → 2560, 20 → 5120 and -40 → -10240. The
  // frames in between are the averages 3840 and -2560. After the third sample the looping voice
  // interpolates back toward the first, (-10240 + 2560) / 2 = -3840, and then repeats 2560.
  const int16_t expected[] = {2560, 3840, 5120, -2560, -10240, -3840, 2560};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(out[2 * i], expected[i]) << i;
    EXPECT_EQ(out[2 * i + 1], expected[i]) << i;
  }
  EXPECT_TRUE(voice->isPlaying());  // looping round the ring
}

TEST(Mixer, GainPanSumAndClip) {
  CMixer mixer(44100);
  // Each voice holds one stereo frame of 20000 on both sides.
  auto a = mixer.createVoice({44100, 16, 2}, 4);
  auto b = mixer.createVoice({44100, 16, 2}, 4);
  auto full = pcm16({20000, 20000});
  a->write(0, full.data(), 4);
  b->write(0, full.data(), 4);
  a->play(true);
  b->play(true);
  EXPECT_EQ(mix(mixer, 1), (std::vector<int16_t>{32767, 32767}));  // 40000 clips
  struct Case {
    int32_t volume, pan;
    int16_t left, right;
  };
  // Voice b silent; a alone at each setting. The side away from the pan is attenuated.
  b->setLevels(kSilentHundredthsDb, 0);
  // A side's gain is the volume plus that side's pan attenuation, in hundredths of a dB. -602 is a
  // factor of 0.50003, so 20000 gives 10001. Volume -602 with pan 602 puts the left side at -1204,
  // a factor of 0.25003, giving 5001. Pan 10000 silences the left side entirely.
  for (Case c :
       {Case{-602, 0, 10001, 10001}, Case{0, 602, 10001, 20000}, Case{0, -602, 20000, 10001},
        Case{-602, 602, 5001, 10001}, Case{0, 10000, 0, 20000}, Case{-10000, 0, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << c.volume << " " << c.pan);
    a->setLevels(c.volume, c.pan);
    EXPECT_EQ(mix(mixer, 1), (std::vector<int16_t>{c.left, c.right}));
  }
}

TEST(Mixer, PausedVoiceKeepsItsPlaceAndDroppedVoiceLeaves) {
  CMixer mixer(44100);
  auto voice = mixer.createVoice({44100, 16, 1}, 8);
  auto data = pcm16({1, 2, 3, 4});
  voice->write(0, data.data(), 8);
  voice->play(true);
  mix(mixer, 1);
  voice->setPaused(true);
  // One mono 16-bit frame has moved the cursor 2 bytes. While paused, the output is silence and
  // the cursor stays at 2; resuming plays the second sample, 2, on both sides.
  EXPECT_EQ(mix(mixer, 2), (std::vector<int16_t>{0, 0, 0, 0}));
  EXPECT_EQ(voice->cursor(), 2u);
  voice->setPaused(false);
  EXPECT_EQ(mix(mixer, 1), (std::vector<int16_t>{2, 2}));
  EXPECT_EQ(mixer.voiceCount(), 1u);
  // Dropping the test's only handle takes the voice out of the mixer's count.
  voice.reset();
  EXPECT_EQ(mixer.voiceCount(), 0u);
  // With no voice left the output is silence, whatever the buffer held.
  std::vector<int16_t> out(4, 7);
  mixer.mix(out.data(), 2);
  EXPECT_EQ(out, (std::vector<int16_t>{0, 0, 0, 0}));
  // A zero rate or 24-bit samples are refused with null.
  EXPECT_EQ(mixer.createVoice({0, 16, 2}, 100), nullptr);
  EXPECT_EQ(mixer.createVoice({44100, 24, 2}, 100), nullptr);
}

}  // namespace
}  // namespace velmora
