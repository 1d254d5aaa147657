// Software frames shown through the window surface: what lands in the window, when a frame
// is sent again, and (under a virtual X server) what another X client reads back.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/sdl_window.h"
#include "platform/xvfb_child.h"

#if VELMORA_TEST_X11
#include <SDL_syswm.h>
#include <X11/Xutil.h>
#endif

namespace velmora::platform {
namespace {

constexpr uint32_t kRgb = 0x00FFFFFFu;

WindowDesc windowDesc(int width, int height) {
  WindowDesc desc;
  desc.title = "Velmora present test";
  desc.clientWidth = width;
  desc.clientHeight = height;
  desc.style = WindowStyle::Resizable;
  return desc;
}

// Every pixel different; every fifth one has a fourth byte of 0, which the screen ignores.
std::vector<uint32_t> pattern(int w, int h, uint32_t seed) {
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  for (int i = 0; i < w * h; ++i) {
    const uint32_t rgb = (static_cast<uint32_t>(i) * 2654435761u + seed) & kRgb;
    pixels[i] = (i % 5 == 0 ? 0u : 0xFF000000u) | rgb;
  }
  return pixels;
}

SdlWindow& sdlWindow(std::unique_ptr<IWindow>& window) { return static_cast<SdlWindow&>(*window); }

// The RGB of the window surface SDL shows, row by row.
std::vector<uint32_t> surfacePixels(SdlWindow& window, int& width, int& height) {
  SDL_Surface* surface = SDL_GetWindowSurface(SDL_GetWindowFromID(window.id()));
  width = surface ? surface->w : 0;
  height = surface ? surface->h : 0;
  std::vector<uint32_t> out;
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(
        static_cast<const uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch);
    for (int x = 0; x < width; ++x) out.push_back(row[x] & kRgb);
  }
  return out;
}

class SdlPresentDummy : public testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    platform_ = SdlPlatform::create();
    ASSERT_TRUE(platform_) << SDL_GetError();
    window_ = platform_->createWindow(windowDesc(64, 32));
    ASSERT_TRUE(window_) << SDL_GetError();
  }
  void TearDown() override {
    window_.reset();
    platform_.reset();
    unsetenv("SDL_VIDEODRIVER");
  }

  std::unique_ptr<SdlPlatform> platform_;
  std::unique_ptr<IWindow> window_;
};

TEST_F(SdlPresentDummy, FramesLandInTheWindowSurfaceOpaqueAndStretched) {
  const auto frame = pattern(64, 32, 7);
  window_->presentFrame(frame.data(), 64, 32, 64);
  EXPECT_EQ(sdlWindow(window_).presenter(), SdlWindow::Presenter::Surface);
  int w = 0, h = 0;
  std::vector<uint32_t> shown = surfacePixels(sdlWindow(window_), w, h);
  ASSERT_EQ(w, 64);
  ASSERT_EQ(h, 32);
  for (int i = 0; i < w * h; ++i) ASSERT_EQ(shown[i], frame[i] & kRgb) << "pixel " << i;

  // A frame of another size fills the whole client area: red on the left edge, blue on the
  // right, and no bars.
  const uint32_t twoPixels[2] = {0x00FF0000u, 0xFF0000FFu};
  window_->presentFrame(twoPixels, 2, 1, 2);
  shown = surfacePixels(sdlWindow(window_), w, h);
  for (int y = 0; y < h; ++y) {
    EXPECT_EQ(shown[y * w], 0xFF0000u) << "row " << y;
    EXPECT_EQ(shown[y * w + w - 1], 0x0000FFu) << "row " << y;
    for (int x = 0; x < w; ++x) ASSERT_NE(shown[y * w + x], 0u) << x << "," << y;
  }

  // Back at the window's size the frame is shown as it is again, also where it equals the
  // frame shown before the stretched one.
  window_->presentFrame(frame.data(), 64, 32, 64);
  shown = surfacePixels(sdlWindow(window_), w, h);
  for (int i = 0; i < w * h; ++i) ASSERT_EQ(shown[i], frame[i] & kRgb) << "pixel " << i;
}

TEST_F(SdlPresentDummy, AWindowOfNewSizeGetsTheUnchangedFrameWhole) {
  // After each change the same frame is presented again: SDL has made a new, empty surface
  // for the new size, so the frame must not be skipped as unchanged.
  const std::vector<uint32_t> grey(16 * 8, 0xFF808080u);
  const std::pair<const char*, std::function<void(IWindow&)>> changes[] = {
      {"reshape", [](IWindow& w) { w.reshape(0, 0, 80, 50); }},
      {"full screen", [](IWindow& w) { w.setFullScreen(true); }},
      {"windowed", [](IWindow& w) { w.setFullScreen(false); }},
  };
  window_->presentFrame(grey.data(), 16, 8, 16);
  for (const auto& [name, change] : changes) {
    change(*window_);
    Event e;
    while (platform_->pollEvent(e)) {
    }
    window_->presentFrame(grey.data(), 16, 8, 16);
    int w = 0, h = 0;
    const std::vector<uint32_t> shown = surfacePixels(sdlWindow(window_), w, h);
    ASSERT_GT(w * h, 0) << name;
    EXPECT_EQ(w, window_->clientSize().width) << name;
    for (int i = 0; i < w * h; ++i) ASSERT_EQ(shown[i], 0x808080u) << name << ", pixel " << i;
  }
}

#if VELMORA_TEST_X11

// The window's pixels as another X client (a screenshot tool) reads them.
class XReader {
 public:
  explicit XReader(SdlWindow& window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(SDL_GetWindowFromID(window.id()), &info) &&
        info.subsystem == SDL_SYSWM_X11) {
      window_ = info.info.x11.window;
      display_ = XOpenDisplay(nullptr);
    }
  }
  ~XReader() {
    if (display_) XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }

  std::vector<uint32_t> read(int& width, int& height) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window_, &attributes);
    width = attributes.width;
    height = attributes.height;
    std::vector<uint32_t> out;
    XImage* image = XGetImage(display_, window_, 0, 0, width, height, AllPlanes, ZPixmap);
    if (image == nullptr) return out;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) out.push_back(XGetPixel(image, x, y) & kRgb);
    XDestroyImage(image);
    return out;
  }

  // Paints over the window behind the program's back.
  void fill(uint32_t rgb) {
    GC gc = XCreateGC(display_, window_, 0, nullptr);
    XSetForeground(display_, gc, rgb);
    XFillRectangle(display_, window_, gc, 0, 0, 16384, 16384);
    XFreeGC(display_, gc);
    XSync(display_, False);
  }

 private:
  Display* display_ = nullptr;
  Window window_ = 0;
};

bool graphicsDriverLoaded() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    for (const char* name : {"libGL.so", "libGLX", "libEGL", "_dri.so"})
      if (line.find(name) != std::string::npos) return true;
  }
  return false;
}

TEST(SdlPresentX11, FirstFrameReachesTheScreenWithoutAGraphicsDriver) {
  if (!test::underXvfb()) {
    test::expectPassesUnderXvfb("SdlPresentX11.FirstFrameReachesTheScreenWithoutAGraphicsDriver");
    return;
  }
  auto platform = SdlPlatform::create();
  ASSERT_TRUE(platform) << SDL_GetError();
  auto window = platform->createWindow(windowDesc(96, 64));
  ASSERT_TRUE(window) << SDL_GetError();
  XReader screen(sdlWindow(window));
  ASSERT_TRUE(screen.ok()) << "no X11 window: " << SDL_GetCurrentVideoDriver();
  const auto first = pattern(96, 64, 1);
  window->presentFrame(first.data(), 96, 64, 96);
  EXPECT_FALSE(graphicsDriverLoaded());

  int w = 0, h = 0;
  std::vector<uint32_t> shown = screen.read(w, h);
  ASSERT_EQ(w, 96);
  ASSERT_EQ(h, 64);
  for (int i = 0; i < w * h; ++i) ASSERT_EQ(shown[i], first[i] & kRgb) << "pixel " << i;

  // Let the window system's first exposes arrive and be answered.
  Event e;
  for (int i = 0; i < 10; ++i) {
    while (platform->pollEvent(e)) {
    }
    SDL_Delay(5);
    window->presentFrame(first.data(), 96, 64, 96);
  }

  // An unchanged frame is not sent again: the paint stays.
  constexpr uint32_t kGreen = 0x00FF00u;
  screen.fill(kGreen);
  window->presentFrame(first.data(), 96, 64, 96);
  shown = screen.read(w, h);
  for (int i = 0; i < w * h; ++i) ASSERT_EQ(shown[i], kGreen) << "pixel " << i;

  // A changed frame sends the band of rows that changed, and only that.
  auto second = first;
  for (int x = 0; x < 96; ++x) {
    second[20 * 96 + x] ^= 0x0000FFu;
    second[29 * 96 + x] ^= 0x00FF00u;
  }
  window->presentFrame(second.data(), 96, 64, 96);
  shown = screen.read(w, h);
  for (int i = 0; i < w * h; ++i) {
    const int y = i / 96;
    ASSERT_EQ(shown[i], y >= 20 && y <= 29 ? second[i] & kRgb : kGreen) << "pixel " << i;
  }

  // An expose means the picture is gone: the same frame is sent whole.
  SDL_Event expose{};
  expose.type = SDL_WINDOWEVENT;
  expose.window.event = SDL_WINDOWEVENT_EXPOSED;
  expose.window.windowID = sdlWindow(window).id();
  SDL_PushEvent(&expose);
  while (platform->pollEvent(e)) {
  }
  window->presentFrame(second.data(), 96, 64, 96);
  shown = screen.read(w, h);
  for (int i = 0; i < w * h; ++i) ASSERT_EQ(shown[i], second[i] & kRgb) << "pixel " << i;

  // Full screen and back: each time SDL makes a new surface, which gets the unchanged frame
  // whole. (With no window manager to obey, the X window itself keeps its size.)
  constexpr uint32_t kOrange = 0xFF8000u;
  const std::vector<uint32_t> orange(96 * 64, 0xFF000000u | kOrange);
  window->presentFrame(orange.data(), 96, 64, 96);
  for (bool full : {true, false}) {
    screen.fill(kGreen);
    window->setFullScreen(full);
    for (int i = 0; i < 10; ++i) {
      while (platform->pollEvent(e)) {
      }
      SDL_Delay(5);
    }
    window->presentFrame(orange.data(), 96, 64, 96);
    shown = screen.read(w, h);
    for (int i = 0; i < w * h; ++i) ASSERT_EQ(shown[i], kOrange) << full << ", pixel " << i;
  }
  EXPECT_FALSE(graphicsDriverLoaded());
}

#else

TEST(SdlPresentX11, FirstFrameReachesTheScreenWithoutAGraphicsDriver) {
  GTEST_SKIP() << "built without the X11 client library: the window cannot be read back";
}

#endif

}  // namespace
}  // namespace velmora::platform
