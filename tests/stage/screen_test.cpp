// The screen fit, its pointer mapping, power saving and screenshots.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "config/dynamic_variables.h"
#include "display/velmora_layer.h"
#include "render/gdi_renderer.h"
#include "render/memory_surface.h"
#include "stage/screen.h"
#include "stage/screenshot.h"

namespace velmora {
namespace {

// Fixture that builds a screen over an offscreen GDI renderer. TearDown destroys the configuration
// singleton so one test's width, height and side-cut settings never reach the next.
class ScreenTest : public ::testing::Test {
 protected:
  void TearDown() override { CDynamicVariables::destroyInstance(); }
  // bw and bh size the renderer's back buffer, while w, h and sideCut become the logical screen in
  // the configuration before initialize runs. Both initialize calls report success by returning
  // false.
  std::unique_ptr<CScreen> make(int bw, int bh, int w, int h, bool sideCut) {
    auto& config = CDynamicVariables::instance();
    config.setInt("ini.Width", w);
    config.setInt("ini.Height", h);
    config.setBool("ini.SideCut", sideCut);
    auto renderer = std::make_shared<CGdiRenderer>();
    EXPECT_FALSE(renderer->initializeOffscreen(bw, bh));
    auto screen = std::make_unique<CScreen>();
    EXPECT_FALSE(screen->initialize(renderer));
    return screen;
  }
};

TEST_F(ScreenTest, FitWithBarsAndWithSideCut) {
  // Without side cut the scale is the smaller ratio and the picture is centred: 1600x1000 over
  // 800x600 gives min(2, 1.6667) = 1.6667, a width of 1333.33 and an x offset of 133.33. With side
  // cut the larger ratio is used: 1000x600 gives 1.25, a height of 750 and a y offset of -75.
  struct Case {
    int bw, bh, w, h;
    bool cut;
    float scale, offX, offY;
    bool bars;
  } cases[] = {
      {800, 600, 800, 600, false, 1.0f, 0.0f, 0.0f, false},
      {1000, 600, 800, 600, false, 1.0f, 100.0f, 0.0f, true},  // bars left and right
      {800, 800, 800, 600, false, 1.0f, 0.0f, 100.0f, true},   // bars above and below
      {1600, 1000, 800, 600, false, 1.6666666f, 133.33333f, 0.0f, true},
      {1000, 600, 800, 600, true, 1.25f, 0.0f, -75.0f, false},  // cropped top and bottom
  };
  for (const auto& c : cases) {
    auto screen = make(c.bw, c.bh, c.w, c.h, c.cut);
    const CMatrix2D& m = screen->getScreenMatrix();
    EXPECT_NEAR(m.a, c.scale, 1e-4) << c.bw << "x" << c.bh;
    EXPECT_NEAR(m.tx, c.offX, 1e-3) << c.bw << "x" << c.bh;
    EXPECT_NEAR(m.ty, c.offY, 1e-3) << c.bw << "x" << c.bh;
    EXPECT_EQ(screen->sideBarsShown(), c.bars) << c.bw << "x" << c.bh;
    // The pointer mapping undoes the fit.
    const float sx = 10 * c.scale + c.offX, sy = 20 * c.scale + c.offY;
    // Logical point (10, 20) goes through the expected fit and is rounded to a whole pixel, so the
    // mapped point may be off by one.
    const TPoint<int> back(static_cast<int>(std::lround(sx)), static_cast<int>(std::lround(sy)));
    const TPoint<int> mapped = screen->mapPointer(back);
    EXPECT_NEAR(mapped.getX(), 10, 1) << c.bw << "x" << c.bh;
    EXPECT_NEAR(mapped.getY(), 20, 1) << c.bw << "x" << c.bh;
  }
}

TEST_F(ScreenTest, SideBarsAreDrawnOpaqueBlack) {
  // A 10x4 back buffer over an 8x4 screen fits at scale 1 with a one-pixel x offset. Columns 0 and
  // 9 become bars and columns 1 to 8 hold the white picture.
  auto screen = make(10, 4, 8, 4, false);
  auto& back = std::static_pointer_cast<CGdiRenderer>(screen->getRenderer())->getBackBuffer();
  auto layer = screen->getRenderer()->createLayer();
  auto white = screen->getRenderer()->createSurface();
  white->create(8, 4, 1, false);
  white->fill(0xFFFFFFFFu);
  layer->setSurface(white);
  screen->getRootLayer()->setChild("bg",
                                   CVelmoraLayer::createLayerHolder(screen->getRenderer(), layer));
  // The child set above waits on the back page and is drawn only after the root layer is flipped.
  screen->getRootLayer()->flip();
  screen->drawFrame();
  EXPECT_EQ(back.getPixel(TPoint<int>(0, 0)), 0xFF000000u);
  EXPECT_EQ(back.getPixel(TPoint<int>(9, 3)), 0xFF000000u);
  EXPECT_EQ(back.getPixel(TPoint<int>(1, 0)) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(back.getPixel(TPoint<int>(8, 3)) & 0xFFFFFF, 0xFFFFFFu);
}

// In mode 1 an unchanged frame is skipped. screen->flip raises the mode to 2, the next drawn frame
// drops it back to 1, a changed alpha forces a draw, and mode 0 draws every frame.
TEST_F(ScreenTest, PowerSavingSkipsUnchangedFramesAndFlipForcesOne) {
  auto screen = make(8, 8, 8, 8, false);
  screen->setPowerSaving(1);
  screen->drawFrame();
  screen->drawFrame();
  EXPECT_TRUE(screen->lastFrameDrawn());  // the first two frames always draw
  screen->drawFrame();
  EXPECT_FALSE(screen->lastFrameDrawn());
  screen->flip();
  EXPECT_EQ(screen->getPowerSaving(), 2);
  screen->drawFrame();
  EXPECT_TRUE(screen->lastFrameDrawn());
  EXPECT_EQ(screen->getPowerSaving(), 1);
  screen->getRootLayer()->setAlpha(0.5f);
  screen->drawFrame();
  EXPECT_TRUE(screen->lastFrameDrawn());
  screen->setPowerSaving(0);
  screen->drawFrame();
  EXPECT_TRUE(screen->lastFrameDrawn());
}

TEST_F(ScreenTest, DefaultMessageLayerSlotAndScreenshot) {
  auto screen = make(4, 2, 4, 2, false);
  EXPECT_EQ(screen->getMessageLayers().count(""), 1u);
  std::static_pointer_cast<CGdiRenderer>(screen->getRenderer())->fill(0xFF102030u);
  const auto path = std::filesystem::temp_directory_path() / "velmora_render_shot.png";
  // Returns false on success and true when the file cannot be written.
  ASSERT_FALSE(saveScreenshot(*screen, path.string()));
  EXPECT_GT(std::filesystem::file_size(path), 8u);
  std::filesystem::remove(path);
  EXPECT_TRUE(saveScreenshot(*screen, "/nonexistent-folder/shot.png"));
}

}  // namespace
}  // namespace velmora
