// Sound heard through a headless run's -audio-out recording: fades, a cross-fade, gain and
// pan, and a one-shot sound's end, measured on constant-level fixtures.
#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

void putLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// 16-bit stereo at 44.1 kHz holding `left` and `right` in every frame.
std::string constantWave(int frames, int16_t left, int16_t right) {
  std::string pcm;
  for (int i = 0; i < frames; ++i) {
    putLe(pcm, static_cast<uint16_t>(left), 2);
    putLe(pcm, static_cast<uint16_t>(right), 2);
  }
  std::string out = "RIFF";
  putLe(out, static_cast<uint32_t>(36 + pcm.size()), 4);
  out += "WAVEfmt ";
  for (uint32_t v : {16u, 1u | (2u << 16), 44100u, 176400u, 4u | (16u << 16)}) putLe(out, v, 4);
  out += "data";
  putLe(out, static_cast<uint32_t>(pcm.size()), 4);
  return out + pcm;
}

struct Recording {
  int status = -1;
  int rate = 0;
  std::vector<int16_t> left, right;
};

// The game's clock: frame k runs at 1000 + floor(k × 50 / 3) ms; sample i belongs to
// 1000 + i / 44.1 ms.
uint32_t frameTime(int k) { return 1000 + static_cast<uint32_t>(k * 50 / 3); }
size_t sampleAt(uint32_t ms) { return static_cast<size_t>((ms - 1000) * 44.1); }

class SoundE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.write("system.ini", "[WINDOWS]\nWIDTH=320\nHEIGHT=240\nCHARSET=UTF-8\n");
    // Scripted input left far ahead keeps a stopped game running for the whole recording.
    game_.write("input.txt", "100000 move 1 1\n");
  }
  Recording run(const std::string& scenario, int frames) {
    game_.write("main.iet", scenario);
    const fs::path wav = out_.path() / "out.wav";
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME='" + out_.str() +
                                "' '" VELMORA_EXE "' '" + game_.str() + "' -headless -frames " +
                                std::to_string(frames) + " -input '" +
                                (game_.path() / "input.txt").string() + "' -audio-out '" +
                                wav.string() + "' 2>'" + (out_.path() / "err.txt").string() + "'";
    const int raw = std::system(command.c_str());
    Recording r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(wav, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 44) return r;
    auto le = [&](size_t at, int n) {
      uint32_t v = 0;
      for (int i = 0; i < n; ++i)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
      return v;
    };
    r.rate = static_cast<int>(le(24, 4));
    const size_t frameCount = le(40, 4) / 4;
    for (size_t i = 0; i < frameCount && 44 + 4 * i + 3 < bytes.size(); ++i) {
      r.left.push_back(static_cast<int16_t>(le(44 + 4 * i, 2)));
      r.right.push_back(static_cast<int16_t>(le(46 + 4 * i, 2)));
    }
    return r;
  }

  TempFolder game_;
  TempFolder out_;
};

TEST_F(SoundE2eTest, RecordingCoversTheRunFromItsFirstFrame) {
  const Recording r = run("[stop]\n", 60);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.rate, 44100);
  // 60 frames: 1000 ms of game time, give or take one frame.
  EXPECT_NEAR(static_cast<double>(r.left.size()), 44100.0, 740.0);
  for (size_t i = 0; i < r.left.size(); ++i) ASSERT_EQ(r.left[i] | r.right[i], 0) << i;
}

TEST_F(SoundE2eTest, FadeInRisesLinearlyOverItsTime) {
  game_.write("bgm/tone.wav", constantWave(44100 * 2, 16000, 16000));
  const Recording r = run("[splay file=bgm/tone time=1000]\n[stop]\n", 90);
  ASSERT_EQ(r.status, 0);
  ASSERT_GE(r.left.size(), sampleAt(frameTime(89)));
  // The fade's tween starts at the next frame (1016 ms) and sets the volume once a
  // frame; the samples of frame k play at the volume set in frame k. Volumes become whole
  // hundredths of a decibel, so a level may be off by up to 0.058 %.
  for (int k : {1, 2, 10, 30, 31, 45, 60, 61, 62, 70, 88}) {
    SCOPED_TRACE(k);
    const double volume = std::clamp<int>(static_cast<int>(frameTime(k)) - 1016, 0, 1000);
    const size_t i = sampleAt(frameTime(k)) + 100;
    EXPECT_NEAR(r.left[i], 16000 * volume / 1000, 10);
    EXPECT_EQ(r.left[i], r.right[i]);
  }
  EXPECT_EQ(r.left[50], 0);  // frame 0: the fade starts from silence
}

TEST_F(SoundE2eTest, CrossFadeLowersTheOldMusicAsTheNewRises) {
  // The old music on the left only, the new on the right only.
  game_.write("a.wav", constantWave(44100 * 3, 12000, 0));
  game_.write("b.wav", constantWave(44100 * 3, 0, 12000));
  const Recording r = run("[splay file=a.wav]\n[sxfade file=b.wav time=1000]\n[stop]\n", 100);
  ASSERT_EQ(r.status, 0);
  ASSERT_GE(r.left.size(), sampleAt(frameTime(99)));
  for (int k : {1, 2, 15, 30, 45, 60, 61, 62, 80, 98}) {
    SCOPED_TRACE(k);
    const double rising = std::clamp<int>(static_cast<int>(frameTime(k)) - 1016, 0, 1000);
    const size_t i = sampleAt(frameTime(k)) + 100;
    EXPECT_NEAR(r.left[i], 12000 * (1000 - rising) / 1000, 7);
    EXPECT_NEAR(r.right[i], 12000 * rising / 1000, 7);
  }
}

TEST_F(SoundE2eTest, GainAndPanAttenuateInDecibels) {
  game_.write("se/tone.wav", constantWave(44100, 16000, 16000));
  // Gain 500 is −6.02 dB on both sides; pan 500 takes another 6.02 dB off the left.
  const Recording r =
      run("[seplay id=a file=se/tone gain=500 loop=1]\n[seplay id=b file=se/tone gain=500 pan=500 "
          "loop=1]\n[sepan id=a pan=-1000]\n[stop]\n",
          30);
  ASSERT_EQ(r.status, 0);
  ASSERT_GT(r.left.size(), 20000u);
  // a: 8000.55 on the left and nothing on the right; b: 4000.55 left, 8000.55 right.
  for (size_t i : {0ul, 5000ul, 20000ul}) {
    EXPECT_EQ(r.left[i], 12001) << i;
    EXPECT_EQ(r.right[i], 8001) << i;
  }
}

TEST_F(SoundE2eTest, OneShotSoundEndsWithItsData) {
  game_.write("se/short.wav", constantWave(13230, 16000, -16000));  // 0.3 s
  const Recording r = run("[seplay id=s file=se/short.wav]\n[stop]\n", 90);
  ASSERT_EQ(r.status, 0);
  ASSERT_GT(r.left.size(), 60000u);
  size_t heard = 0;
  for (size_t i = 0; i < r.left.size(); ++i) {
    if (r.left[i] == 16000 && r.right[i] == -16000) {
      ASSERT_EQ(i, heard) << "the sound plays at once and without a gap";
      ++heard;
    } else {
      ASSERT_EQ(r.left[i] | r.right[i], 0) << i;
    }
  }
  EXPECT_EQ(heard, 13230u);
}

}  // namespace
}  // namespace velmora
