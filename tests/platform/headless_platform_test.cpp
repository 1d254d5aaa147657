/*
 * Drives the headless platform through its public interface. It has a virtual clock that advances
 * only on endFrame and an input queue fed from a script file. Its window records presented frames,
 * and its null audio device pulls samples in step with the clock and can write them to a WAV file.
 * Helpers write the script into a per-test file, build the platform from HeadlessOptions, and
 * drain pending events.
 */
#include "platform/headless/headless_platform.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/headless/null_audio.h"
#include "support/temp_folder.h"

namespace velmora::platform {
namespace {

namespace fs = std::filesystem;

// The folder is a function-level static, so it is created once and shared by every test in the
// process. Prefixing the running test's name keeps files of different tests apart; outside a test
// no prefix is added.
fs::path tempPath(const std::string& name) {
  static test::TempFolder folder;
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  return folder / ((info ? std::string(info->name()) + "_" : std::string()) + name);
}

fs::path tempFile(const std::string& name) { return tempPath(name); }

// An empty script leaves inputScript unset, so the platform runs with no scripted input. The
// temporary stream is closed at the end of its statement, so the script is on disk before creation
// reads it.
std::unique_ptr<IPlatform> headless(const std::string& script, const std::string& wav = {}) {
  HeadlessOptions options;
  if (!script.empty()) {
    options.inputScript = tempFile("script.txt").string();
    std::ofstream(options.inputScript) << script;
  }
  options.wavOutput = wav;
  std::string error;
  auto platform = createHeadlessPlatform(options, error);
  EXPECT_EQ(error, "");
  return platform;
}

std::vector<EventType> drain(IPlatform& p) {
  std::vector<EventType> types;
  Event e;
  while (p.pollEvent(e)) types.push_back(e.type);
  return types;
}

TEST(HeadlessPlatform, VirtualClockRunsAtSixtyFramesPerSecond) {
  auto p = headless("");
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->isHeadless());
  // Expected times follow 1000 + frame * 1000 / 60, rounded down: frame 1 gives 1016, frame 2
  // gives 1033, and frame 60 gives 2000.
  const std::pair<uint64_t, uint32_t> expected[] = {
      {0, 1000}, {1, 1016}, {2, 1033}, {3, 1050}, {60, 2000}};
  uint64_t frame = 0;
  for (auto [k, ms] : expected) {
    while (frame < k) {
      p->endFrame();
      ++frame;
    }
    EXPECT_EQ(p->frameIndex(), k);
    EXPECT_EQ(p->clock().now(), ms) << "frame " << k;
  }
  p->clock().sleep(500);  // never sleeps and never moves the clock
  EXPECT_EQ(p->clock().now(), 2000u);
}

TEST(HeadlessClock, WrapsAtThirtyTwoBitsWithoutOverflow) {
  // 64-bit arithmetic: frame * 50 would overflow 32 bits long before the clock wraps.
  HeadlessClock clock;
  // 300,000,000 frames at 60 per second is 5,000,000,000 ms. With the 1000 ms start that is
  // 5,000,001,000, which taken modulo 2^32 is 705,033,704.
  clock.setFrame(300'000'000);
  EXPECT_EQ(clock.now(), static_cast<uint32_t>(1000 + 5'000'000'000ull));
}

TEST(HeadlessPlatform, ScriptedEventsArriveInTheirFrame) {
  // Frame 1 has no lines. The key line yields a key down in frame 2 and a key up in frame 3, and
  // that key up waits unpolled until frame 5, where it is returned along with the quit.
  auto p = headless("0 move 3 4\n2 key 13\n2 close\n5 quit\n");
  ASSERT_TRUE(p);
  EXPECT_EQ(drain(*p), std::vector<EventType>{EventType::PointerMove});
  p->endFrame();
  EXPECT_TRUE(drain(*p).empty());
  p->endFrame();
  EXPECT_EQ(drain(*p), (std::vector<EventType>{EventType::KeyDown, EventType::CloseRequest}));
  p->endFrame();
  // An event not polled in its frame stays queued for the next poll.
  p->endFrame();
  p->endFrame();
  EXPECT_EQ(drain(*p), (std::vector<EventType>{EventType::KeyUp, EventType::Quit}));
}

TEST(HeadlessPlatform, InputIsLeftUntilTheLastScriptedEventIsPolled) {
  auto p = headless("0 move 3 4\n2 key 13\n");
  ASSERT_TRUE(p);
  auto& platform = static_cast<HeadlessPlatform&>(*p);
  // Frame 1 has nothing, yet the key of frame 2 and its release in frame 3 are to come.
  const bool leftAfterPolling[] = {true, true, true, false};
  for (const bool left : leftAfterPolling) {
    EXPECT_TRUE(platform.inputLeft()) << p->frameIndex();  // this frame's events, unpolled
    drain(*p);
    EXPECT_EQ(platform.inputLeft(), left) << p->frameIndex();
    p->endFrame();
  }
  EXPECT_FALSE(static_cast<HeadlessPlatform&>(*headless("")).inputLeft());
}

TEST(HeadlessPlatform, MalformedOrMissingScriptFailsCreation) {
  auto path = tempFile("bad_script.txt");
  std::ofstream(path) << "0 move 1 2\n1 fly\n";
  std::string error;
  HeadlessOptions options;
  options.inputScript = path.string();
  EXPECT_EQ(createHeadlessPlatform(options, error), nullptr);
  EXPECT_EQ(error, path.string() + ":2: unknown command 'fly'");
  options.inputScript = tempFile("missing.txt").string();
  EXPECT_EQ(createHeadlessPlatform(options, error), nullptr);
  EXPECT_NE(error.find("missing.txt"), std::string::npos);
}

TEST(HeadlessPlatform, WindowKeepsPresentedFrameAndPlatformState) {
  auto p = headless("");
  auto* platform = dynamic_cast<HeadlessPlatform*>(p.get());
  ASSERT_NE(platform, nullptr);
  EXPECT_EQ(p->desktopSize().width, 1920);
  EXPECT_EQ(p->desktopSize().height, 1080);
  WindowDesc desc;
  desc.clientWidth = -5;
  EXPECT_EQ(p->createWindow(desc), nullptr);
  desc.clientWidth = 4;
  desc.clientHeight = 2;
  auto window = p->createWindow(desc);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->clientSize().width, 4);

  // A 3x2 frame inside a buffer with a pitch of 5 pixels: its pixels are copied only when
  // asked for.
  const uint32_t pixels[10] = {1, 2, 3, 0xdead, 0xdead, 4, 5, 6, 0xdead, 0xdead};
  // With keepFrames off, the present is counted but no pixels are copied.
  window->presentFrame(pixels, 3, 2, 5);
  EXPECT_EQ(platform->lastFrame().presented, 1u);
  EXPECT_TRUE(platform->lastFrame().pixels.empty());
  platform->keepFrames(true);
  // Rows start pitch pixels apart, and only width pixels of each are kept, so the two padding
  // values after each row are skipped.
  window->presentFrame(pixels, 3, 2, 5);
  EXPECT_EQ(platform->lastFrame().width, 3);
  EXPECT_EQ(platform->lastFrame().pixels, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
  // Neither the short pitch nor the null pointer replaces the kept frame, so its six pixels
  // remain.
  window->presentFrame(pixels, 3, 2, 2);  // pitch shorter than a row: refused
  window->presentFrame(nullptr, 3, 2, 3);
  EXPECT_EQ(platform->lastFrame().pixels.size(), 6u);

  window->setFullScreen(true);
  EXPECT_TRUE(window->isFullScreen());
  p->setClipboardText("コピー");
  EXPECT_EQ(p->clipboardText(), "コピー");
}

TEST(NullAudio, PullsEachFramesShareWithoutDrift) {
  auto p = headless("");
  std::vector<int> perFrame;
  int calls = 0;
  // The buffer holds frames stereo pairs, that is frames * 2 samples, all zero on entry.
  // perFrame.back() is the entry pushed just before the endFrame that triggers the pull.
  auto device = p->openAudio(44100, [&](int16_t* samples, int frames) {
    for (int i = 0; i < frames * 2; ++i) EXPECT_EQ(samples[i], 0);  // handed out silent
    perFrame.back() += frames;
    ++calls;
  });
  ASSERT_TRUE(device);
  EXPECT_EQ(device->sampleRate(), 44100);
  int total = 0;
  for (int k = 0; k < 60; ++k) {
    perFrame.push_back(0);
    p->endFrame();
    total += perFrame.back();
  }
  // 16, 17, 17 ms frames: each frame pulls exactly rate * elapsed ms / 1000 in total.
  EXPECT_EQ(perFrame[0], 705);
  EXPECT_EQ(perFrame[1], 750);
  EXPECT_EQ(perFrame[2], 750);
  EXPECT_EQ(total, 44100);
  for (int k = 0; k < 600; ++k) {
    perFrame.push_back(0);
    p->endFrame();
    total += perFrame.back();
  }
  // After 660 frames the clock has moved 11,000 ms, which is exactly eleven seconds of samples.
  EXPECT_EQ(total, 11 * 44100);

  device->close();
  int before = calls;
  p->endFrame();
  EXPECT_EQ(calls, before);  // a closed device pulls nothing
  EXPECT_EQ(p->openAudio(0, {}), nullptr);
}

TEST(NullAudio, RecordsAValidWavFile) {
  auto wav = tempFile("out.wav");
  fs::remove(wav);
  {
    auto p = headless("", wav.string());
    p->endFrame();  // before the device opens: nothing recorded
    auto device = p->openAudio(22050, [](int16_t* samples, int frames) {
      for (int i = 0; i < frames; ++i) {
        samples[2 * i] = -2;
        samples[2 * i + 1] = 0x1234;
      }
    });
    ASSERT_TRUE(device);
    for (int k = 0; k < 3; ++k) p->endFrame();  // 50 ms = 1102 sample pairs
    device->close();
  }
  std::ifstream in(wav, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
  // The header is 44 bytes. 22050 * 50 / 1000 = 1102.5 rounds down to 1102 stereo pairs, 4 bytes
  // each.
  ASSERT_EQ(bytes.size(), 44u + 1102 * 4);
  // Reads little-endian. The top byte is widened to uint32_t before its 24-bit shift, so a byte
  // above 0x7F does not shift into the sign bit of int.
  auto u32 = [&](size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
  };
  auto u16 = [&](size_t at) { return bytes[at] | bytes[at + 1] << 8; };
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  // The RIFF size counts everything after its own 8 bytes: the remaining 36 header bytes plus the
  // data.
  EXPECT_EQ(u32(4), 36u + 1102 * 4);
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(u32(16), 16u);
  EXPECT_EQ(u16(20), 1);           // PCM
  EXPECT_EQ(u16(22), 2);           // stereo
  EXPECT_EQ(u32(24), 22050u);      // rate
  EXPECT_EQ(u32(28), 22050u * 4);  // bytes per second
  EXPECT_EQ(u16(32), 4);
  EXPECT_EQ(u16(34), 16);
  EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
  EXPECT_EQ(u32(40), 1102u * 4);
  EXPECT_EQ(u16(44), 0xfffe);  // little-endian -2
  EXPECT_EQ(u16(46), 0x1234);
}

}  // namespace
}  // namespace velmora::platform
