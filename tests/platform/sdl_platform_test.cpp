/*
 * Exercises the SDL platform: first its key and mouse translation, then a platform on SDL's dummy
 * video driver, or on a real X server under Xvfb. Those tests open windows, present software
 * frames, translate SDL events and open audio. SdlDummy selects the dummy driver for each test and
 * clears it afterwards, so the tests need no display. The last test runs its body only under Xvfb.
 */
#include "platform/sdl/sdl_platform.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sdl/sdl_keys.h"
#include "platform/xvfb_child.h"

namespace velmora::platform {
namespace {

WindowDesc windowDesc(int width, int height, WindowStyle style) {
  WindowDesc desc;
  desc.title = "Velmora test";
  desc.clientWidth = width;
  desc.clientHeight = height;
  desc.style = style;
  return desc;
}

// Every pixel has the top byte set, and its low bytes vary with its index.
std::vector<uint32_t> gradient(int w, int h) {
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  for (int i = 0; i < w * h; ++i) pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u);
  return pixels;
}

TEST(SdlKeys, TranslatesToVirtualKeyCodes) {
  const std::pair<SDL_Keycode, int> table[] = {
      {SDLK_RETURN, 13},   {SDLK_KP_ENTER, 13}, {SDLK_ESCAPE, 27}, {SDLK_SPACE, 32},
      {SDLK_BACKSPACE, 8}, {SDLK_TAB, 9},       {SDLK_LEFT, 37},   {SDLK_UP, 38},
      {SDLK_RIGHT, 39},    {SDLK_DOWN, 40},     {SDLK_0, 48},      {SDLK_9, 57},
      {SDLK_a, 65},        {SDLK_z, 90},        {SDLK_F1, 112},    {SDLK_F12, 123},
      {SDLK_LSHIFT, 16},   {SDLK_RSHIFT, 16},   {SDLK_LCTRL, 17},  {SDLK_RALT, 18},
      {SDLK_PAGEUP, 33},   {SDLK_PAGEDOWN, 34}, {SDLK_END, 35},    {SDLK_HOME, 36},
      {SDLK_INSERT, 45},   {SDLK_DELETE, 46},   {SDLK_KP_0, 96},   {SDLK_KP_5, 101},
      {SDLK_KP_9, 105},
  };
  // The scancode is UNKNOWN, so each answer comes from the key symbol alone. Both Enter keys share
  // 13, and left and right modifiers share one code.
  for (auto [sym, vk] : table)
    EXPECT_EQ(virtualKeyFromSdl(sym, SDL_SCANCODE_UNKNOWN), vk) << SDL_GetKeyName(sym);
  // A letter key of a non-Latin layout still answers by its position.
  EXPECT_EQ(virtualKeyFromSdl(0x3b1 /* Greek alpha */, SDL_SCANCODE_A), 65);
  // With neither a known symbol nor a known position the result is 0, and the extra button X1
  // likewise maps to 0.
  EXPECT_EQ(virtualKeyFromSdl(SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN), 0);
  EXPECT_EQ(mouseButtonFromSdl(SDL_BUTTON_LEFT), 1);
  EXPECT_EQ(mouseButtonFromSdl(SDL_BUTTON_RIGHT), 2);
  EXPECT_EQ(mouseButtonFromSdl(SDL_BUTTON_MIDDLE), 4);
  EXPECT_EQ(mouseButtonFromSdl(SDL_BUTTON_X1), 0);
}

class SdlDummy : public testing::Test {
 protected:
  void SetUp() override {
    // Under Xvfb the real X display is used, so the variable is left untouched both here and in
    // TearDown.
    if (!test::underXvfb()) setenv("SDL_VIDEODRIVER", "dummy", 1);
  }
  void TearDown() override {
    if (!test::underXvfb()) unsetenv("SDL_VIDEODRIVER");
  }
};

TEST_F(SdlDummy, SmokeWindowFrameEvents) {
  auto platform = SdlPlatform::create();
  ASSERT_TRUE(platform) << SDL_GetError();
  EXPECT_FALSE(platform->isHeadless());
  uint32_t t = platform->clock().now();
  // The clock starts at 1000 ms or later, and sleep(2) advances it by at least 2 ms of real time.
  EXPECT_GE(t, 1000u);
  platform->clock().sleep(2);
  EXPECT_GE(platform->clock().now() - t, 2u);

  auto window = platform->createWindow(windowDesc(320, 240, WindowStyle::Fixed));
  ASSERT_TRUE(window) << SDL_GetError();
  EXPECT_EQ(window->clientSize().width, 320);
  EXPECT_EQ(window->clientSize().height, 240);
  auto pixels = gradient(160, 120);
  window->presentFrame(pixels.data(), 160, 120, 160);
  // The second frame takes the first 80 pixels of each 160-pixel row, for 60 rows.
  window->presentFrame(pixels.data(), 80, 60, 160);  // another size: a new texture
  window->setTitle("タイトル");
  Event e;
  while (platform->pollEvent(e)) {
  }
  platform->endFrame();
  EXPECT_EQ(platform->frameIndex(), 1u);
  window.reset();
}

TEST_F(SdlDummy, TranslatesPushedEvents) {
  auto platform = SdlPlatform::create();
  ASSERT_TRUE(platform);
  auto window = platform->createWindow(windowDesc(200, 100, WindowStyle::Frameless));
  ASSERT_TRUE(window);
  Event out;
  // Events queued by window creation are drained first.
  while (platform->pollEvent(out)) {
  }

  SDL_Event in{};
  in.type = SDL_KEYDOWN;
  in.key.keysym.sym = SDLK_RETURN;
  in.key.repeat = 1;
  ASSERT_TRUE(platform->translate(in, out));
  EXPECT_EQ(out.type, EventType::KeyDown);
  EXPECT_EQ(out.key, 13);
  EXPECT_TRUE(out.repeat);

  in = {};
  in.type = SDL_MOUSEWHEEL;
  in.wheel.y = -2;
  in.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  // SDL_MOUSEWHEEL_FLIPPED negates y, so -2 becomes a delta of 2.
  ASSERT_TRUE(platform->translate(in, out));
  EXPECT_EQ(out.type, EventType::Wheel);
  EXPECT_EQ(out.delta, 2);

  in = {};
  in.type = SDL_FINGERDOWN;
  in.tfinger.x = 0.5f;
  in.tfinger.y = 0.25f;
  in.tfinger.fingerId = 7;
  // Finger coordinates are fractions of the window, scaled by its 200 by 100 client size: 0.5 *
  // 200 = 100 and 0.25 * 100 = 25.
  ASSERT_TRUE(platform->translate(in, out));
  EXPECT_EQ(out.type, EventType::TouchDown);
  EXPECT_EQ(out.x, 100);
  EXPECT_EQ(out.y, 25);
  EXPECT_EQ(out.touchId, 7);

  in = {};
  in.type = SDL_MOUSEBUTTONDOWN;
  in.button.button = SDL_BUTTON_X2;
  // X2 has no mapping, so translate produces no event.
  EXPECT_FALSE(platform->translate(in, out));

  // Through the real queue: a close request from the window.
  in = {};
  in.type = SDL_WINDOWEVENT;
  in.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&in);
  bool closed = false;
  while (platform->pollEvent(out)) closed |= out.type == EventType::CloseRequest;
  EXPECT_TRUE(closed);
}

TEST_F(SdlDummy, WindowAndAudioMayOutliveThePlatform) {
  // The dummy audio driver is needed only while the device opens.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto platform = SdlPlatform::create();
  ASSERT_TRUE(platform);
  auto window = platform->createWindow(windowDesc(64, 32, WindowStyle::Resizable));
  ASSERT_TRUE(window);
  auto pixels = gradient(64, 32);
  window->presentFrame(pixels.data(), 64, 32, 64);
  std::atomic<int> pulled{0};
  // The callback runs on SDL's audio thread, hence the atomic counter. The loop waits up to 200
  // times 5 ms for a first pull.
  auto audio = platform->openAudio(48000, [&](int16_t*, int frames) { pulled += frames; });
  unsetenv("SDL_AUDIODRIVER");
  ASSERT_TRUE(audio);
  EXPECT_EQ(audio->sampleRate(), 48000);
  for (int i = 0; i < 200 && pulled == 0; ++i) SDL_Delay(5);
  EXPECT_GT(pulled, 0);
  platform.reset();  // SDL_Quit: the objects below must not touch freed SDL state
  audio.reset();
  window.reset();
}

// A real window under a virtual X server.
TEST(SdlRealWindow, UnderXvfb) {
  // Outside Xvfb the test hands its own name to expectPassesUnderXvfb and stops here.
  if (!test::underXvfb()) {
    test::expectPassesUnderXvfb("SdlRealWindow.UnderXvfb");
    return;
  }
  auto platform = SdlPlatform::create();
  ASSERT_TRUE(platform) << SDL_GetError();
  auto window = platform->createWindow(windowDesc(64, 48, WindowStyle::Resizable));
  ASSERT_TRUE(window) << SDL_GetError();
  auto pixels = gradient(64, 48);
  window->presentFrame(pixels.data(), 64, 48, 64);
  EXPECT_GT(platform->desktopSize().width, 0);
  window->reshape(kCentredPosition, kCentredPosition, 80, 60);
  window->setFullScreen(true);
  window->setFullScreen(false);
  window->showCursor(false);
  window->warpCursor(10, 10);
  platform->setClipboardText("クリップ");
  EXPECT_EQ(platform->clipboardText(), "クリップ");
  platform->setTextInput(true, 0, 0, 10, 10);
  platform->setTextInput(false, 0, 0, 0, 0);
  Event e;
  // Ten rounds of polling with short delays let the X server's events arrive after the reshape,
  // full-screen toggles, cursor and text-input changes.
  for (int i = 0; i < 10; ++i) {
    while (platform->pollEvent(e)) {
    }
    SDL_Delay(5);
  }
}

}  // namespace
}  // namespace velmora::platform
