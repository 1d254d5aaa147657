// Transitions drawn through the screen (crossfade, rule image, flip) and thumbnails.
#include "stage/transition.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "config/dynamic_variables.h"
#include "display/tween/tween_registry.h"
#include "display/velmora_layer.h"
#include "file/file.h"
#include "image/png.h"
#include "render/gdi_renderer.h"
#include "render/memory_surface.h"
#include "stage/screen.h"
#include "stage/thumbnail_scaler.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Fixture with an 8x4 screen over an 8x4 offscreen renderer and a transition driven by the
// fixture's tween registry. After SetUp the blue picture is on the fore page and the red one waits
// on the back page. The flip counter is zero, so each test counts only its own flips.
class TransitionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& config = CDynamicVariables::instance();
    config.setInt("ini.Width", 8);
    config.setInt("ini.Height", 4);
    renderer = std::make_shared<CGdiRenderer>();
    ASSERT_FALSE(renderer->initializeOffscreen(8, 4));
    screen = std::make_unique<CScreen>();
    ASSERT_FALSE(screen->initialize(renderer));
    transition = std::make_unique<CTransition>(*screen, registry);
    transition->setFlipCallback([this]() { ++flips; });
    // The old picture: solid 0x000000FF (blue 255) on the fore page.
    show(0xFF0000FFu);
    transition->flip();
    flips = 0;
    show(0xFFFF0000u);  // the new picture waits on the back page
  }
  void TearDown() override {
    // The transition is destroyed first, while the configuration it was built under still exists.
    transition.reset();
    CDynamicVariables::destroyInstance();
  }
  void show(uint32_t argb) {
    auto surface = renderer->createSurface();
    ASSERT_FALSE(surface->create(8, 4, kSurfaceRgb32, false));
    surface->fill(argb);
    auto layer = renderer->createLayer();
    layer->setSurface(surface);
    screen->getRootLayer()->setChild("bg", CVelmoraLayer::createLayerHolder(renderer, layer));
  }
  // Drops the alpha byte so comparisons are on RGB only.
  uint32_t pixel(int x, int y) { return renderer->getBackBuffer().getPixel({x, y}) & 0xFFFFFF; }
  void frame(uint32_t now) {
    // Tweens advance to now before drawing, so the frame shows the state at that time.
    registry.update(now);
    screen->drawFrame();
  }

  CTweenRegistry registry;
  std::shared_ptr<CGdiRenderer> renderer;
  std::unique_ptr<CScreen> screen;
  std::unique_ptr<CTransition> transition;
  int flips = 0;
};

TEST_F(TransitionTest, CrossfadeMidpointAndEnd) {
  screen->drawFrame();
  EXPECT_EQ(pixel(3, 2), 0x0000FFu);
  transition->transCrossfade(1000);
  EXPECT_TRUE(transition->isRunning());
  // The first update only gives the tween its start time, so at 1000 the picture is still fully
  // old.
  frame(1000);  // the tween starts here
  EXPECT_EQ(pixel(3, 2), 0x0000FFu);
  frame(1500);
  const uint32_t mid = pixel(3, 2);
  // Halfway, red (bits 16 to 23) has risen to about 128 and blue (bits 0 to 7) fallen to about
  // 127.
  EXPECT_NEAR(int(mid >> 16), 128, 2);
  EXPECT_NEAR(int(mid & 0xFF), 127, 2);
  EXPECT_EQ(flips, 0);
  frame(2000);
  EXPECT_FALSE(transition->isRunning());
  EXPECT_EQ(flips, 1);
  screen->drawFrame();
  EXPECT_EQ(pixel(3, 2), 0xFF0000u);
}

TEST_F(TransitionTest, ClickEndsCrossfadeAtOnce) {
  // finish jumps to the end: one flip, the tween removed from the registry and the next frame
  // fully new.
  transition->transCrossfade(1000);
  frame(1000);
  transition->finish();
  EXPECT_FALSE(transition->isRunning());
  EXPECT_EQ(flips, 1);
  EXPECT_EQ(registry.size(), 0u);
  frame(1001);
  EXPECT_EQ(pixel(0, 0), 0xFF0000u);
}

TEST_F(TransitionTest, RuleImageTilesAndRevealsDarkFirst) {
  // A 2x1 rule: column 0 black, column 1 value 200; tiled over the 8x4 screen.
  auto rule = std::make_shared<CSurface>();
  ASSERT_FALSE(rule->create(2, 1, kSurfaceGray8, false));
  rule->getRow(0)[0] = 0;
  rule->getRow(0)[1] = 200;
  std::string message;
  ASSERT_FALSE(transition->transRule(rule, 1000, 0, message));
  // Tiling repeats the rule, so mask column x takes rule column x % 2 and (5, 3) gets 200.
  EXPECT_EQ(transition->getRuleMask()->getWidth(), 8);
  EXPECT_EQ(transition->getRuleMask()->getRow(3)[5], 200);
  EXPECT_EQ(transition->getState(), kTransitionRule);
  frame(1000);
  frame(1400);  // step 102 with vague 0: a hard edge, black revealed, 200 not yet
  // The step is the elapsed fraction times 255: 400 of 1000 ms gives 102, and 900 gives 229.
  EXPECT_EQ(transition->getMaskStep(), 102);
  // A fully revealed pixel is the new picture up to the renderer's rounding of mask 255.
  auto isNew = [this](int x, int y) {
    return pixel(x, y) >= 0xFE0000u && (pixel(x, y) & 0xFF) <= 1;
  };
  // Even columns carry rule value 0 and are revealed; odd columns carry 200 and still show the old
  // blue.
  EXPECT_TRUE(isNew(0, 1));
  EXPECT_EQ(pixel(1, 1), 0x0000FFu);
  EXPECT_TRUE(isNew(6, 3));
  EXPECT_EQ(pixel(7, 3), 0x0000FFu);
  frame(1900);  // step 229: both revealed
  EXPECT_TRUE(isNew(7, 3));
  frame(2000);
  EXPECT_FALSE(transition->isRunning());
  // At the end the mask is taken off the transition layer and its mask transition reset to (-1,
  // 0).
  EXPECT_EQ(screen->getTransitionLayer()->getMask(), nullptr);
  EXPECT_EQ(screen->getTransitionLayer()->getMaskTransition(), std::make_pair(-1, 0));
}

TEST_F(TransitionTest, BadRulesChangeNothing) {
  auto colour = std::make_shared<CSurface>();
  ASSERT_FALSE(colour->create(2, 2, kSurfaceRgb32, false));
  std::string message;
  // Failure returns true with a message. A colour surface is refused as not grey and an unreadable
  // name as unreadable, and neither starts a transition or flips.
  EXPECT_TRUE(transition->transRule(colour, 500, 10, message));
  EXPECT_EQ(message, kRuleNotGreyMessage);
  EXPECT_TRUE(transition->transRule("no_such_rule_file", 500, 10, message));
  EXPECT_EQ(message, kRuleUnreadableMessage);
  EXPECT_FALSE(transition->isRunning());
  EXPECT_EQ(flips, 0);
  screen->drawFrame();
  EXPECT_EQ(pixel(0, 0), 0x0000FFu);  // the old picture stays
}

TEST_F(TransitionTest, WaitKinds) {
  const std::string zero = "0", two = "2", other = "1";
  // With the flag false, "2" is uninterruptible while "1" and a null pointer let input end the
  // wait. With the flag true, "0" is uninterruptible and "2" lets input end it.
  EXPECT_EQ(transitionWaitFor(nullptr, false), TransitionWait::kInputEnds);
  EXPECT_EQ(transitionWaitFor(&other, false), TransitionWait::kInputEnds);
  EXPECT_EQ(transitionWaitFor(&zero, true), TransitionWait::kUninterruptible);
  EXPECT_EQ(transitionWaitFor(&two, true), TransitionWait::kInputEnds);
  EXPECT_EQ(transitionWaitFor(&two, false), TransitionWait::kUninterruptible);
}

TEST_F(TransitionTest, SavessChecksAndWritesPng) {
  std::string message;
  CSurface out;
  // No thumbnail can be made before takeScreenshot captures a frame. After that a zero width is a
  // bad parameter, and a 4x2 thumbnail of the blue screen is blue.
  EXPECT_TRUE(transition->makeThumbnail(4, 2, out, message));
  EXPECT_EQ(message, kNoCaptureMessage);
  screen->drawFrame();
  transition->takeScreenshot();
  EXPECT_TRUE(transition->makeThumbnail(0, 2, out, message));
  EXPECT_EQ(message, kBadParameterMessage);
  ASSERT_FALSE(transition->makeThumbnail(4, 2, out, message));
  EXPECT_EQ(out.getWidth(), 4);
  EXPECT_EQ(out.getPixel({3, 1}) & 0xFFFFFF, 0x0000FFu);

  const fs::path dir = fs::temp_directory_path() / "velmora_savess_test";
  // Removing and recreating the folder keeps a file from an earlier run from passing the
  // read-back.
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The thumbnail is written as thumb.png in the folder and read back as a 4x2 PNG.
  ASSERT_FALSE(transition->saveScreenshot(4, 2, "thumb", dir.string(), 1, message));
  CFile file;
  ASSERT_FALSE(file.open((dir / "thumb.png").string()));
  CPng png;
  CSurface read;
  ASSERT_FALSE(png.load(read, file));
  EXPECT_EQ(read.getWidth(), 4);
  EXPECT_EQ(read.getHeight(), 2);
  // Each name that climbs out of the folder with either slash, an absolute or drive path, and the
  // empty name is refused.
  for (const char* bad : {"..\\x", "../x", "/tmp/x", "C:\\x", "a\\..\\..\\x", ""}) {
    EXPECT_TRUE(transition->saveScreenshot(4, 2, bad, dir.string(), 1, message)) << bad;
  }
  fs::remove_all(dir);
}

TEST(ThumbnailScalerTest, HalvesTwiceThenScales) {
  CSurface source;
  ASSERT_FALSE(source.create(1280, 720, kSurfaceRgb32, false));
  // Byte 0 of each pixel ramps as x / 5, from 0 to 255 across the width, and byte 1 is fixed at
  // 77, so each channel can be checked.
  for (int y = 0; y < 720; ++y) {
    uint8_t* row = source.getRow(y);
    for (int x = 0; x < 1280; ++x) {
      row[x * 4] = uint8_t(x / 5);
      row[x * 4 + 1] = 77;
      row[x * 4 + 2] = 0;
      row[x * 4 + 3] = 255;
    }
  }
  CSurface thumb;
  ASSERT_FALSE(scaleThumbnail(source, 0, 0, 1280, 720, thumb, 160, 90));
  EXPECT_EQ(thumb.getWidth(), 160);
  EXPECT_EQ(thumb.getHeight(), 90);
  EXPECT_EQ(thumb.getFormat(), kSurfaceRgb32);
  // A horizontal ramp stays a ramp: column x of 160 samples near source column 8x.
  for (int x : {0, 40, 100, 159}) {
    // Column x samples near source column 8x: 100 expects 800 / 5 = 160 and 159 expects 1272 / 5 =
    // 254, within 2 for filtering.
    EXPECT_NEAR(int(thumb.getPixel({x, 45}) & 0xFF), 8 * x / 5, 2) << x;
    EXPECT_EQ((thumb.getPixel({x, 45}) >> 8) & 0xFF, 77u);
  }
  // The exact 16.16 arithmetic on one pass: 4 -> 3 columns, step 87380.
  CSurface small, out;
  ASSERT_FALSE(small.create(4, 1, kSurfaceRgb32, false));
  const uint8_t values[4] = {0, 100, 200, 40};
  // Only byte 0 of each pixel is set, so the checks read bytes 0, 4 and 8, the first channel of
  // output pixels 0, 1 and 2.
  for (int x = 0; x < 4; ++x) small.getRow(0)[x * 4] = values[x];
  ASSERT_FALSE(out.create(3, 1, kSurfaceRgb32, false));
  scaleBilinear(small, 0, 0, 4, 1, out);
  // x=1: p=87380 -> i=1, f=(87380>>8)&255=85: 100 + floor(100*85/256) = 133.
  // x=2: p=174760 -> i=2, f=170: 200 + floor(-160*170/256) = 200 - 107 = 93.
  EXPECT_EQ(out.getRow(0)[0], 0);
  EXPECT_EQ(out.getRow(0)[4], 133);
  EXPECT_EQ(out.getRow(0)[8], 93);
  // A source rectangle 5 wide on a 4-wide surface is refused with true.
  EXPECT_TRUE(scaleThumbnail(small, 0, 0, 5, 1, out, 2, 1));  // rectangle outside
}

}  // namespace
}  // namespace velmora
