// What only the GPU renderer has to get right: pixels moving between memory and textures,
// the orientation of read-backs, exact render-target sizes, the colour key written into
// the surface, recovery from a lost context, and when the screen chooses it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "config/dynamic_variables.h"
#include "display/layer.h"
#include "gl_window.h"
#include "render/gdi_renderer.h"
#include "render/gl/gpu_surface.h"
#include "render/gpu_renderer_factory.h"
#include "render/memory_surface.h"
#include "stage/screen.h"

namespace velmora::test {
namespace {

class GpuRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    renderer = GlWindow::renderer(why);
    if (!renderer) GTEST_SKIP() << "GPU renderer not available: " << why;
    renderer->beginFrame();
    renderer->clear();
  }
  void TearDown() override {
    if (renderer) renderer->endFrame();
  }
  std::shared_ptr<ISurface> solid(int w, int h, int format, uint32_t value, bool target = false) {
    std::shared_ptr<ISurface> s = renderer->createSurface();
    EXPECT_FALSE(s->create(w, h, format, target));
    s->fill(value);
    return s;
  }
  void draw(std::shared_ptr<ISurface> surface, float x, float y) {
    std::shared_ptr<ILayer> layer = renderer->createLayer();
    layer->setSurface(std::move(surface));
    layer->setX(x);
    layer->setY(y);
    layer->draw(CMatrix2D(), 1.0f);
  }
  uint32_t shotAt(int x, int y) {
    CSurface shot;
    renderer->capture(shot);
    return shot.getPixel({x, y}) & 0xFFFFFF;
  }

  std::shared_ptr<CGpuRenderer> renderer;
};

TEST(GpuRendererChoiceTest, SoftwareRasterisersAreRecognisedByName) {
  const struct {
    const char* name;
    bool software;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer (swrast)", true},
      {"LLVMPIPE", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CGpuRenderer::isSoftwareRasteriserName(c.name), c.software) << c.name;
  }
}

TEST_F(GpuRendererTest, CaptureReadsTheBackBufferTopRowFirst) {
  draw(solid(1, 1, kSurfaceRgb32, 0xFFFF0000u), 0, 0);
  draw(solid(1, 1, kSurfaceRgb32, 0xFF0000FFu), GlWindow::kWidth - 1, GlWindow::kHeight - 1);
  CSurface shot;
  renderer->capture(shot);
  EXPECT_EQ(shot.getWidth(), GlWindow::kWidth);
  EXPECT_EQ(shot.getHeight(), GlWindow::kHeight);
  EXPECT_EQ(shot.getFormat(), kSurfaceRgb32);
  EXPECT_EQ(shot.getPixel({0, 0}) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(shot.getPixel({GlWindow::kWidth - 1, GlWindow::kHeight - 1}) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(shot.getPixel({0, GlWindow::kHeight - 1}) & 0xFFFFFF, 0u);
}

TEST_F(GpuRendererTest, MemoryWritesReachTheTextureAndGpuDrawsReachMemory) {
  std::shared_ptr<ISurface> picture = solid(2, 1, kSurfaceRgb32, 0xFF102030u);
  draw(picture, 0, 0);
  EXPECT_EQ(shotAt(1, 0), 0x102030u);
  // Written in memory after its texture was made: the next draw shows the new pixels.
  reinterpret_cast<uint32_t*>(picture->getRow(0))[1] = 0xFF405060u;
  draw(picture, 0, 0);
  EXPECT_EQ(shotAt(1, 0), 0x405060u);

  // A render target of exactly its size: what the GPU drew there is read back on demand.
  std::shared_ptr<ISurface> target = solid(3, 5, kSurfaceArgb32, 0, true);
  EXPECT_EQ(target->getAllocatedWidth(), 3);
  EXPECT_EQ(target->getAllocatedHeight(), 5);
  renderer->setRenderTarget(target);
  renderer->clear();
  draw(solid(3, 5, kSurfaceArgb32, 0xFF00FF00u), 0, 0);
  draw(solid(1, 1, kSurfaceArgb32, 0xFFFF00FFu), 2, 4);
  renderer->setRenderTarget(nullptr);
  EXPECT_EQ(target->getPixel({0, 0}), 0xFF00FF00u);
  EXPECT_EQ(target->getPixel({2, 4}), 0xFFFF00FFu);
  // And drawn as a layer it shows the same.
  draw(target, 10, 10);
  EXPECT_EQ(shotAt(12, 14), 0xFF00FFu);
}

TEST_F(GpuRendererTest, GreySurfacesAreSingleChannelMasks) {
  std::shared_ptr<ISurface> mask = solid(2, 1, kSurfaceGray8, 0);
  mask->getRow(0)[0] = 255;
  mask->getRow(0)[1] = 64;
  std::shared_ptr<ILayer> layer = renderer->createLayer();
  layer->setSurface(solid(2, 1, kSurfaceRgb32, 0xFFFFFFFFu));
  layer->setMask(mask);
  layer->setMaskTransition(-1, 0);
  layer->draw(CMatrix2D(), 1.0f);
  CSurface shot;
  renderer->capture(shot);
  EXPECT_EQ(shot.getPixel({0, 0}) & 0xFF, 255u);
  EXPECT_NEAR(static_cast<int>(shot.getPixel({1, 0}) & 0xFF), 64, 1);
}

TEST_F(GpuRendererTest, ColourKeyRewritesTheSharedSurface) {
  std::shared_ptr<ISurface> picture = solid(2, 1, kSurfaceArgb32, 0x40123456u);
  reinterpret_cast<uint32_t*>(picture->getRow(0))[0] = 0xFF00FF00u;
  std::shared_ptr<ILayer> layer = renderer->createLayer();
  layer->setSurface(picture);
  layer->setLayerMode(3);
  layer->setColorKey(0x00FF00);
  layer->draw(CMatrix2D(), 1.0f);
  // Key pixels lose their alpha, all others become opaque.
  EXPECT_EQ(picture->getPixel({0, 0}), 0x0000FF00u);
  EXPECT_EQ(picture->getPixel({1, 0}), 0xFF123456u);
  EXPECT_EQ(shotAt(0, 0), 0u);
  EXPECT_EQ(shotAt(1, 0), 0x123456u);
}

TEST_F(GpuRendererTest, ALostContextIsReplacedAndTexturesMadeAgain) {
  std::shared_ptr<ISurface> picture = solid(4, 4, kSurfaceRgb32, 0xFF336699u);
  draw(picture, 5, 5);
  EXPECT_EQ(shotAt(6, 6), 0x336699u);
  renderer->endFrame();

  renderer->loseContext();
  renderer->beginFrame();
  EXPECT_FALSE(renderer->contextLost());
  renderer->clear();
  EXPECT_EQ(shotAt(6, 6), 0u);
  // The surface made in the old context is uploaded again from its memory pixels.
  draw(picture, 5, 5);
  EXPECT_EQ(shotAt(6, 6), 0x336699u);
}

// Textures hold the memory bytes as BGRA where a probe at context creation finds that the
// driver draws them right, else as RGBA with shaders swapping red and blue (as on OpenGL ES):
// both orders must give the same pixels on the screen, in render targets and in read-backs.
TEST(GpuTextureOrderTest, BothTextureOrdersGiveTheSamePixels) {
  std::string why;
  if (!GlWindow::get(why)) GTEST_SKIP() << why;
  std::unique_ptr<platform::IWindow> own = GlWindow::another();
  ASSERT_TRUE(own);
  const struct { int x, y; } points[] = {{0, 0}, {3, 3}, {5, 5}, {7, 7}};
  std::vector<uint32_t> seen[2];
  for (const bool bgra : {true, false}) {
    auto renderer = std::make_shared<CGpuRenderer>();
    renderer->setBgraTexturesAllowed(bgra);
    ASSERT_FALSE(renderer->initialize(own.get())) << renderer->failure();
    if (!bgra) EXPECT_FALSE(renderer->bgraTextures());
    const auto picture = [&](int format, uint32_t value, bool target = false) {
      std::shared_ptr<ISurface> s = renderer->createSurface();
      EXPECT_FALSE(s->create(4, 4, format, target));
      s->fill(value);
      return s;
    };
    const auto draw = [&](std::shared_ptr<ISurface> surface, float at, uint32_t multiply = 0) {
      std::shared_ptr<ILayer> layer = renderer->createLayer();
      layer->setSurface(std::move(surface));
      layer->setColorMultiply(multiply);
      layer->setX(at);
      layer->setY(at);
      layer->draw(CMatrix2D(), 1.0f);
    };
    renderer->beginFrame();
    renderer->clear();
    std::shared_ptr<ISurface> target = picture(kSurfaceArgb32, 0, true);
    renderer->setRenderTarget(target);
    renderer->clear();
    draw(picture(kSurfaceArgb32, 0xFF102030u), 0);
    renderer->setRenderTarget(nullptr);
    EXPECT_EQ(target->getPixel({1, 1}), 0xFF102030u) << "bgra " << bgra;
    draw(target, 0);
    draw(picture(kSurfaceArgb32, 0x80C0A060u), 3);
    // Colour multiply treats red, green and blue apart: a swapped order shows there.
    draw(picture(kSurfaceRgb32, 0xFF4080F0u), 6, 0xFF8000u);
    CSurface shot;
    renderer->capture(shot);
    for (const auto& p : points) seen[bgra ? 0 : 1].push_back(shot.getPixel({p.x, p.y}) & 0xFFFFFF);
    renderer->endFrame();
  }
  EXPECT_EQ(seen[0][0], 0x102030u);
  EXPECT_EQ(seen[0][3] & 0xFF00FFu, 0x400000u);
  EXPECT_NEAR(static_cast<int>(seen[0][3] >> 8 & 0xFF), 0x40, 1);
  for (size_t i = 0; i < seen[0].size(); ++i) {
    EXPECT_EQ(seen[0][i], seen[1][i]) << "at point " << i;
  }
}

// The screen's renderer choice; the variables are the process-wide configuration.
class ScreenRendererChoiceTest : public ::testing::Test {
 protected:
  void TearDown() override {
    CDynamicVariables::instance().setBool("ini.ForceSoftwareRender", false);
    unsetenv(kForceGpuVariable);
  }
};

TEST_F(ScreenRendererChoiceTest, SoftwareWhenForcedOrWhenOpenGlIsACpuRasteriser) {
  std::string why;
  if (!GlWindow::get(why)) GTEST_SKIP() << why;
  // A window of its own: falling back to software takes the window's context away.
  std::unique_ptr<platform::IWindow> own = GlWindow::another();
  ASSERT_TRUE(own);
  platform::IWindow* window = own.get();

  CDynamicVariables::instance().setBool("ini.ForceSoftwareRender", true);
  {
    CScreen screen;
    ASSERT_FALSE(screen.initialize(window));
    EXPECT_NE(dynamic_cast<CGdiRenderer*>(screen.getRenderer().get()), nullptr);
    EXPECT_EQ(screen.takeRendererNote(), "");
  }
  CDynamicVariables::instance().setBool("ini.ForceSoftwareRender", false);

  // The GPU renderer where OpenGL is real; where it is rasterised on the CPU, software with a
  // note saying why, unless the GPU renderer is asked for.
  bool cpuRasteriser = false;
  {
    CScreen screen;
    ASSERT_FALSE(screen.initialize(window));
    auto* gpu = dynamic_cast<CGpuRenderer*>(screen.getRenderer().get());
    const std::string note = screen.takeRendererNote();
    cpuRasteriser = gpu == nullptr;
    if (cpuRasteriser) {
      EXPECT_NE(note.find("rasterised on the CPU"), std::string::npos) << note;
    } else {
      EXPECT_EQ(note, "");
    }
  }
  if (!cpuRasteriser) return;
  setenv(kForceGpuVariable, "1", 1);
  CScreen screen;
  ASSERT_FALSE(screen.initialize(window));
  EXPECT_NE(dynamic_cast<CGpuRenderer*>(screen.getRenderer().get()), nullptr);
}

}  // namespace
}  // namespace velmora::test
