// Every kind of scene the software renderer draws, drawn by both renderers and compared
// pixel by pixel, the largest difference printed for each. The GPU follows the composition
// effect's floating-point formulas (checked within one step in composition_reference_test);
// the software renderer's integer arithmetic shifts by 8 where those divide by 255 and
// truncates each step, which leaves it a few steps below: each scene allows what its
// chain of steps explains. Where sampling differs by design (the GPU samples layers
// bilinearly, the software renderer by nearest pixel unless smoothing is asked for) the
// difference is only reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/velmora_layer.h"
#include "gl_window.h"
#include "render/gdi_layer.h"
#include "render/gdi_renderer.h"
#include "render/memory_surface.h"

namespace velmora::test {
namespace {

constexpr int kWidth = GlWindow::kWidth;
constexpr int kHeight = GlWindow::kHeight;

// A deterministic picture with every colour channel and, for format 2, every alpha value
// from 0 to 255 somewhere in it.
std::shared_ptr<ISurface> pattern(IGraphicsRenderer& r, int w, int h, int format, uint32_t seed) {
  std::shared_ptr<ISurface> s = r.createSurface();
  if (s->create(w, h, format, false)) return nullptr;
  for (int y = 0; y < h; ++y) {
    uint8_t* row = s->getRow(y);
    for (int x = 0; x < w; ++x) {
      const uint32_t b = (x * 7 + seed) & 0xFF, g = (y * 5 + seed * 3) & 0xFF;
      const uint32_t red = ((x + y) * 3 + seed * 11) & 0xFF;
      if (format == kSurfaceGray8) {
        row[x] = static_cast<uint8_t>((x * 3 + y * 2 + seed) & 0xFF);
        continue;
      }
      const uint32_t a = format == kSurfaceArgb32 ? ((x * 11 + y * 13 + seed) & 0xFF) : 0xFF;
      reinterpret_cast<uint32_t*>(row)[x] = (a << 24) | (red << 16) | (g << 8) | b;
    }
  }
  return s;
}

std::shared_ptr<ILayer> layerOf(IGraphicsRenderer& r, std::shared_ptr<ISurface> surface, float x,
                                float y) {
  std::shared_ptr<ILayer> layer = r.createLayer();
  layer->setSurface(std::move(surface));
  layer->setX(x);
  layer->setY(y);
  return layer;
}

// The software renderer's bilinear sampling, which is how the GPU samples every layer.
void smooth(ILayer& layer) {
  if (auto* gdi = dynamic_cast<CGdiLayer*>(&layer)) gdi->setSmooth(true);
}

// Layer sets keep a shared pointer to their renderer; the scene's renderer outlives them.
std::shared_ptr<IDisplayRenderer> unowned(IGraphicsRenderer& r) {
  return std::shared_ptr<IDisplayRenderer>(std::shared_ptr<IDisplayRenderer>(), &r);
}

void background(IGraphicsRenderer& r) {
  layerOf(r, pattern(r, kWidth, kHeight, kSurfaceRgb32, 5), 0, 0)->draw(CMatrix2D(), 1.0f);
}

struct Scene {
  const char* name;
  std::function<void(IGraphicsRenderer&)> draw;
  // Largest allowed difference per channel; -1: reported only.
  int tolerance;
};

// The scene drawn into the renderer's back buffer and read back.
void render(IGraphicsRenderer& r, const Scene& scene, CSurface& out) {
  r.beginFrame();
  r.setRenderTarget(nullptr);
  r.clear();
  scene.draw(r);
  r.capture(out);
  r.endFrame();
}

void blendModes(IGraphicsRenderer& r) {
  background(r);
  const int modes[] = {0, 1, 2, 4, 3};
  const float alphas[] = {1.0f, 0.5f, 0.25f};
  int i = 0;
  for (int mode : modes) {
    for (int format : {kSurfaceRgb32, kSurfaceArgb32}) {
      for (float alpha : alphas) {
        auto layer =
            layerOf(r, pattern(r, 24, 24, format, 40 + i), 4 + (i % 10) * 31, 4 + (i / 10) * 31);
        layer->setLayerMode(mode);
        if (mode == 3) layer->setColorKey(0x8C4B28);
        layer->setAlpha(alpha);
        layer->draw(CMatrix2D(), 1.0f);
        ++i;
      }
    }
  }
}

void transformed(IGraphicsRenderer& r, bool smoothed, float scale, float degrees) {
  background(r);
  auto opaque = layerOf(r, pattern(r, 40, 30, kSurfaceRgb32, 9), 30, 30);
  auto alpha = layerOf(r, pattern(r, 40, 30, kSurfaceArgb32, 17), 180, 40);
  for (auto* layer : {opaque.get(), alpha.get()}) {
    if (smoothed) smooth(*layer);
    layer->setXScale(scale);
    layer->setYScale(scale);
    layer->setRotate(degrees);
    layer->draw(CMatrix2D(), 1.0f);
  }
}

void masked(IGraphicsRenderer& r, int vague, int step) {
  background(r);
  auto surface = pattern(r, 120, 90, kSurfaceArgb32, 21);
  auto mask = pattern(r, 120, 90, kSurfaceGray8, 3);
  auto layer = layerOf(r, surface, 20, 20);
  layer->setMask(mask);
  layer->setMaskTransition(vague, step);
  layer->draw(CMatrix2D(), 1.0f);
  auto opaque = layerOf(r, pattern(r, 120, 90, kSurfaceRgb32, 23), 170, 120);
  opaque->setMask(pattern(r, 120, 90, kSurfaceGray8, 7));
  opaque->setMaskTransition(vague, step);
  opaque->setAlpha(0.75f);
  opaque->draw(CMatrix2D(), 1.0f);
}

void colourAdjusted(IGraphicsRenderer& r) {
  background(r);
  struct Adjust {
    bool negative, grayscale;
    uint32_t multiply;
  };
  const Adjust adjusts[] = {{true, false, 0}, {false, true, 0},         {false, false, 0xFF80FF40},
                            {true, true, 0},  {true, true, 0xFFC08020}, {false, true, 0xFF2040FF}};
  int i = 0;
  for (const Adjust& a : adjusts) {
    for (int format : {kSurfaceRgb32, kSurfaceArgb32}) {
      auto layer =
          layerOf(r, pattern(r, 40, 40, format, 60 + i), 4 + (i % 6) * 52, 10 + (i / 6) * 60);
      layer->setNegative(a.negative);
      layer->setGrayscale(a.grayscale);
      layer->setColorMultiply(a.multiply);
      layer->draw(CMatrix2D(), 1.0f);
      ++i;
    }
  }
}

void colourKeyed(IGraphicsRenderer& r) {
  background(r);
  for (int format : {kSurfaceRgb32, kSurfaceArgb32}) {
    std::shared_ptr<ISurface> s = pattern(r, 64, 64, format, 11);
    // Every fourth pixel in the key colour.
    for (int y = 0; y < 64; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(s->getRow(y));
      for (int x = 0; x < 64; x += 4) row[x] = (row[x] & 0xFF000000u) | 0x00FF00u;
    }
    auto layer = layerOf(r, s, format == kSurfaceRgb32 ? 20 : 140, 40);
    layer->setLayerMode(3);
    layer->setColorKey(0x00FF00);
    layer->setAlpha(format == kSurfaceRgb32 ? 1.0f : 0.6f);
    layer->draw(CMatrix2D(), 1.0f);
  }
}

// Children of each mode composed in an intermediate target with alpha, then drawn at half
// opacity: the composited pass families.
void intermediate(IGraphicsRenderer& r) {
  background(r);
  auto root = CVelmoraLayer::createContainer(unowned(r));
  const int modes[] = {0, 1, 4, 2};
  int i = 0;
  for (int mode : modes) {
    auto group = CVelmoraLayer::createContainer(unowned(r));
    auto below = layerOf(r, pattern(r, 60, 60, kSurfaceArgb32, 70 + i), 0, 0);
    auto above = layerOf(r, pattern(r, 60, 60, kSurfaceArgb32, 90 + i), 20, 15);
    above->setLayerMode(mode);
    above->setAlpha(i % 2 == 0 ? 1.0f : 0.7f);
    group->setChild("a", CVelmoraLayer::createLayerHolder(unowned(r), below));
    group->setChild("b", CVelmoraLayer::createLayerHolder(unowned(r), above));
    group->setIntermediateRender(true);
    group->setAlpha(0.5f);
    group->setX(10.0f + 78.0f * i);
    group->setY(60.0f);
    root->setChild("g" + std::to_string(i), group);
    ++i;
  }
  root->flip();
  root->draw(CMatrix2D(), 1.0f);
}

// The back page drawn into the screen-sized transition surface, then shown over the old
// picture by the layer's opacity (crossfade) or through a rule (mask transition).
void transition(IGraphicsRenderer& r, float alpha, int vague, int step) {
  background(r);
  std::shared_ptr<ISurface> page = r.createSurface();
  ASSERT_FALSE(page->create(kWidth, kHeight, kSurfaceRgb32, true));
  r.setRenderTarget(page);
  r.clear();
  layerOf(r, pattern(r, kWidth, kHeight, kSurfaceRgb32, 77), 0, 0)->draw(CMatrix2D(), 1.0f);
  layerOf(r, pattern(r, 100, 80, kSurfaceArgb32, 31), 50, 50)->draw(CMatrix2D(), 1.0f);
  r.setRenderTarget(nullptr);
  std::shared_ptr<ILayer> layer = r.createLayer();
  layer->setSurface(page);
  if (vague >= 0) {
    layer->setMask(pattern(r, kWidth, kHeight, kSurfaceGray8, 0));
    layer->setMaskTransition(vague, step);
  }
  layer->setAlpha(alpha);
  layer->draw(CMatrix2D(), 1.0f);
}

// A 160 x 120 game screen scaled into the back buffer with bars, as the screen fit does.
void screenFit(IGraphicsRenderer& r) {
  auto game = layerOf(r, pattern(r, 160, 90, kSurfaceRgb32, 13), 0, 0);
  smooth(*game);
  game->draw(CMatrix2D(2.0f, 0.0f, 0.0f, 0.0f, 2.0f, 30.0f), 1.0f);
}

const std::vector<Scene>& scenes() {
  static const std::vector<Scene> all = {
      {"translated opaque and alpha layers",
       [](IGraphicsRenderer& r) {
         background(r);
         layerOf(r, pattern(r, 64, 48, kSurfaceRgb32, 1), 10, 20)->draw(CMatrix2D(), 1.0f);
         layerOf(r, pattern(r, 64, 48, kSurfaceArgb32, 2), 100, 30)->draw(CMatrix2D(), 1.0f);
         // Partly outside the target.
         layerOf(r, pattern(r, 64, 48, kSurfaceArgb32, 3), 290, 220)->draw(CMatrix2D(), 1.0f);
       },
       2},
      {"layer modes at three opacities", blendModes, 3},
      {"rotation by 90 degrees", [](IGraphicsRenderer& r) { transformed(r, false, 1.0f, 90.0f); },
       2},
      {"mirrored layers",
       [](IGraphicsRenderer& r) {
         background(r);
         auto layer = layerOf(r, pattern(r, 50, 40, kSurfaceArgb32, 4), 60, 60);
         layer->setAnchorX(25.0f);
         layer->setReverseX(true);
         layer->draw(CMatrix2D(), 1.0f);
         auto flipped = layerOf(r, pattern(r, 50, 40, kSurfaceRgb32, 5), 160, 60);
         flipped->setAnchorY(20.0f);
         flipped->setReverseY(true);
         flipped->draw(CMatrix2D(), 1.0f);
       },
       2},
      {"clip rectangle",
       [](IGraphicsRenderer& r) {
         background(r);
         auto layer = layerOf(r, pattern(r, 80, 60, kSurfaceArgb32, 6), 30, 30);
         layer->setClipRect(TRect<float>(10, 5, 40, 30));
         layer->draw(CMatrix2D(), 1.0f);
       },
       2},
      {"plain masks", [](IGraphicsRenderer& r) { masked(r, -1, 0); }, 4},
      {"mask transition, soft edge", [](IGraphicsRenderer& r) { masked(r, 20, 100); }, 4},
      {"mask transition, hard edge", [](IGraphicsRenderer& r) { masked(r, 0, 128); }, 4},
      {"negative, grayscale and colour multiply", colourAdjusted, 3},
      {"colour key", colourKeyed, 1},
      {"intermediate targets with alpha, each mode", intermediate, 6},
      {"crossfade", [](IGraphicsRenderer& r) { transition(r, 0.4f, -1, 0); }, 2},
      {"rule transition, soft edge", [](IGraphicsRenderer& r) { transition(r, 1.0f, 32, 100); }, 4},
      {"rule transition, hard edge", [](IGraphicsRenderer& r) { transition(r, 1.0f, 0, 60); }, 4},
      {"bilinear scaling", [](IGraphicsRenderer& r) { transformed(r, true, 1.7f, 0.0f); }, 4},
      {"nearest scaling and rotation",
       [](IGraphicsRenderer& r) { transformed(r, false, 1.3f, 30.0f); }, -1},
      {"screen fit with bars", screenFit, 2},
  };
  return all;
}

struct Difference {
  int largest = 0;
  int x = -1;
  int y = -1;
};

Difference compare(const CSurface& a, const CSurface& b) {
  Difference d;
  for (int y = 0; y < kHeight; ++y) {
    const uint8_t* pa = a.getRowConst(y);
    const uint8_t* pb = b.getRowConst(y);
    for (int x = 0; x < kWidth; ++x) {
      for (int c = 0; c < 3; ++c) {  // B, G, R: the fourth byte of an opaque target is unused
        const int diff = std::abs(int(pa[x * 4 + c]) - int(pb[x * 4 + c]));
        if (diff > d.largest) d = {diff, x, y};
      }
    }
  }
  return d;
}

class RendererComparisonTest : public ::testing::TestWithParam<size_t> {};

TEST_P(RendererComparisonTest, BothRenderersDrawTheSameScene) {
  const Scene& scene = scenes()[GetParam()];
  std::string why;
  std::shared_ptr<CGpuRenderer> gpu = GlWindow::renderer(why);
  if (!gpu) GTEST_SKIP() << "GPU renderer not available: " << why;
  auto software = std::make_shared<CGdiRenderer>();
  ASSERT_FALSE(software->initializeOffscreen(kWidth, kHeight));

  CSurface expected, got;
  render(*software, scene, expected);
  render(*gpu, scene, got);
  ASSERT_EQ(got.getWidth(), kWidth);
  ASSERT_EQ(got.getHeight(), kHeight);
  const Difference d = compare(expected, got);
  std::printf("[ compare  ] %-45s largest difference %3d at (%d, %d) on %s\n", scene.name,
              d.largest, d.x, d.y, gpu->rendererName().c_str());
  RecordProperty("largest_difference", d.largest);
  if (scene.tolerance >= 0) {
    EXPECT_LE(d.largest, scene.tolerance)
        << scene.name << ": software " << std::hex << expected.getPixel({d.x, d.y}) << ", GPU "
        << got.getPixel({d.x, d.y}) << std::dec << " at (" << d.x << ", " << d.y << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, RendererComparisonTest,
                         ::testing::Range<size_t>(0, scenes().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           std::string name = scenes()[info.param].name;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace velmora::test
