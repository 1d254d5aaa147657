// Drawing layers with the software renderer: transforms, sampling, masks, colour key,
// colour adjustments, clip rectangles and intermediate render targets.
#include <gtest/gtest.h>

#include <memory>

#include "display/velmora_layer.h"
#include "render/gdi_layer.h"
#include "render/gdi_renderer.h"
#include "render/memory_surface.h"

namespace velmora {
namespace {

class SoftwareRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    renderer = std::make_shared<CGdiRenderer>();
    ASSERT_FALSE(renderer->initializeOffscreen(8, 8));
  }
  std::shared_ptr<CSurface> image(int w, int h, int format, std::initializer_list<uint32_t> px) {
    auto s = std::make_shared<CSurface>();
    EXPECT_FALSE(s->create(w, h, format, false));
    auto it = px.begin();
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (format == kSurfaceGray8) {
          s->getRow(y)[x] = static_cast<uint8_t>(*it++);
        } else {
          reinterpret_cast<uint32_t*>(s->getRow(y))[x] = *it++;
        }
      }
    }
    return s;
  }
  std::shared_ptr<CGdiLayer> layer(std::shared_ptr<ISurface> surface) {
    auto l = std::static_pointer_cast<CGdiLayer>(renderer->createLayer());
    l->setSurface(std::move(surface));
    return l;
  }
  uint32_t at(int x, int y) { return renderer->getPixel(TPoint<int>(x, y)) & 0xFFFFFF; }

  std::shared_ptr<CGdiRenderer> renderer;
};

TEST_F(SoftwareRendererTest, TranslationDrawsTheSurfaceItselfClippedToTheTarget) {
  auto l = layer(image(2, 2, kSurfaceRgb32, {1, 2, 3, 4}));
  l->setX(7);
  l->setY(6);
  l->draw(CMatrix2D(), 1.0f);
  EXPECT_EQ(l->getTransformedImage(), l->getSurface());
  EXPECT_EQ(at(7, 6), 1u);
  EXPECT_EQ(at(7, 7), 3u);
  EXPECT_EQ(at(6, 6), 0u);
}

TEST_F(SoftwareRendererTest, RotationByNinetyDegreesUsesTheRotatedBoundingBox) {
  // 3 x 2 image; rotated 90 degrees clockwise about the origin, then moved into view.
  auto l = layer(image(3, 2, kSurfaceRgb32, {1, 2, 3, 4, 5, 6}));
  l->setX(4);
  l->setRotate(90);
  l->draw(CMatrix2D(), 1.0f);
  ASSERT_TRUE(l->getTransformedImage());
  EXPECT_EQ(l->getTransformedImage()->getWidth(), 2);
  EXPECT_EQ(l->getTransformedImage()->getHeight(), 3);
  // Source (x, y) lands at (4 - 1 - y, x): the first column of the result is the last row.
  EXPECT_EQ(at(2, 0), 4u);
  EXPECT_EQ(at(3, 0), 1u);
  EXPECT_EQ(at(2, 2), 6u);
  EXPECT_EQ(at(3, 2), 3u);
  EXPECT_EQ(at(4, 0), 0u);
}

TEST_F(SoftwareRendererTest, MirroringAndNearestScaling) {
  auto mirrored = layer(image(3, 1, kSurfaceRgb32, {1, 2, 3}));
  mirrored->setAnchorX(1.5f);
  mirrored->setReverseX(true);
  mirrored->draw(CMatrix2D(), 1.0f);
  EXPECT_EQ(at(0, 0), 3u);
  EXPECT_EQ(at(1, 0), 2u);
  EXPECT_EQ(at(2, 0), 1u);

  renderer->clear();
  auto scaled = layer(image(2, 1, kSurfaceRgb32, {10, 20}));
  scaled->setXScale(2);
  scaled->setYScale(2);
  scaled->draw(CMatrix2D(), 1.0f);
  EXPECT_EQ(at(0, 0), 10u);
  EXPECT_EQ(at(1, 1), 10u);
  EXPECT_EQ(at(2, 0), 20u);
  EXPECT_EQ(at(3, 1), 20u);
  EXPECT_EQ(at(4, 0), 0u);
}

TEST_F(SoftwareRendererTest, BilinearScalingBlendsNeighboursAndClampsAtEdges) {
  auto l = layer(image(2, 1, kSurfaceRgb32, {0, 200}));
  l->setSmooth(true);
  l->setXScale(2);
  l->draw(CMatrix2D(), 1.0f);
  // Centres map to source x 0.25, 0.75, 1.25, 1.75; samples at -0.25, 0.25, 0.75, 1.25.
  EXPECT_EQ(at(0, 0), 0u);    // clamped to the first pixel
  EXPECT_EQ(at(1, 0), 50u);   // 0.25 of the way: 200 * 64 / 256
  EXPECT_EQ(at(2, 0), 150u);  // 0.75
  EXPECT_EQ(at(3, 0), 200u);  // clamped to the last pixel
}

TEST_F(SoftwareRendererTest, ClipRectangleDrawsOnlyThatPart) {
  auto l = layer(image(3, 2, kSurfaceRgb32, {1, 2, 3, 4, 5, 6}));
  l->setClipRect(TRect<float>(1, 1, 2, 1));
  l->draw(CMatrix2D(), 1.0f);
  EXPECT_EQ(at(0, 0), 5u);
  EXPECT_EQ(at(1, 0), 6u);
  EXPECT_EQ(at(2, 0), 0u);
  EXPECT_EQ(at(0, 1), 0u);
}

TEST_F(SoftwareRendererTest, ClippedTranslationDrawsFromTheSurfaceItself) {
  // A 4 x 3 sheet; the clip (1, 1, 3, 2) moved to (-1, 5): the part left of the target
  // is cut and the rest starts at the clip's origin, not the sheet's.
  auto l = layer(image(4, 3, kSurfaceRgb32, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  l->setClipRect(TRect<float>(1, 1, 3, 2));
  l->setX(-1);
  l->setY(5);
  l->draw(CMatrix2D(), 1.0f);
  EXPECT_EQ(l->getTransformedImage(), l->getSurface());
  EXPECT_EQ(at(0, 5), 7u);
  EXPECT_EQ(at(1, 5), 8u);
  EXPECT_EQ(at(2, 5), 0u);
  EXPECT_EQ(at(0, 6), 11u);
  EXPECT_EQ(at(1, 6), 12u);
  EXPECT_EQ(at(0, 7), 0u);
}

TEST_F(SoftwareRendererTest, EffectiveMaskOfMaskTransitions) {
  EXPECT_EQ(CGdiLayer::effectiveMaskValue(80, 20, 100), 255);
  EXPECT_EQ(CGdiLayer::effectiveMaskValue(100, 20, 100), 128);
  EXPECT_EQ(CGdiLayer::effectiveMaskValue(120, 20, 100), 0);
  // Vague 0 is a hard threshold at step.
  EXPECT_EQ(CGdiLayer::effectiveMaskValue(100, 0, 100), 255);
  EXPECT_EQ(CGdiLayer::effectiveMaskValue(101, 0, 100), 0);
}

TEST_F(SoftwareRendererTest, MasksScaleTheSourceAlpha) {
  auto surface = image(3, 1, kSurfaceRgb32, {0xFF, 0xFF, 0xFF});
  auto mask = image(3, 1, kSurfaceGray8, {80, 100, 120});
  // Plain mask (vague < 0): alpha = (mask + 1) x 255 >> 8.
  auto plain = layer(surface);
  plain->setMask(mask);
  plain->setMaskTransition(-1, 0);
  plain->draw(CMatrix2D(), 1.0f);
  auto image0 = plain->getTransformedImage();
  ASSERT_TRUE(image0);
  EXPECT_EQ(image0->getPixel(TPoint<int>(0, 0)) >> 24, 80u);
  EXPECT_EQ(image0->getPixel(TPoint<int>(2, 0)) >> 24, 120u);
  // Destination 0, source 255 at sa: d = sa x 255 >> 8.
  EXPECT_EQ(at(0, 0), (80u * 255 >> 8));

  renderer->clear();
  auto transition = layer(surface);
  transition->setMask(mask);
  transition->setMaskTransition(20, 100);
  transition->draw(CMatrix2D(), 1.0f);
  auto image1 = transition->getTransformedImage();
  EXPECT_EQ(image1->getPixel(TPoint<int>(0, 0)) >> 24, 255u);  // (255 + 1) x 255 >> 8
  EXPECT_EQ(image1->getPixel(TPoint<int>(1, 0)) >> 24, 128u);  // (128 + 1) x 255 >> 8
  EXPECT_EQ(image1->getPixel(TPoint<int>(2, 0)) >> 24, 0u);
}

TEST_F(SoftwareRendererTest, ColourAdjustmentsApplyNegativeThenGreyThenMultiply) {
  auto l = layer(image(1, 1, kSurfaceRgb32, {0xFF0000FFu}));  // pure blue
  l->setNegative(true);                                       // -> (255, 255, 0)
  l->setGrayscale(true);  // -> 0.298912 x 255 + 0.586611 x 255 = 225.7 -> 226
  l->setColorMultiply(0xFF80FF40u);
  l->draw(CMatrix2D(), 1.0f);
  // 226 x 129 >> 8 = 113, 226 x 256 >> 8 = 226, 226 x 65 >> 8 = 57.
  EXPECT_EQ(at(0, 0), (113u << 16) | (226u << 8) | 57u);
}

TEST_F(SoftwareRendererTest, ColourKeyLayerSkipsKeyPixels) {
  renderer->fill(0xFF111111u);
  auto l = layer(image(2, 1, kSurfaceRgb32, {0xFF00FF00u, 0xFF123456u}));
  l->setLayerMode(3);
  l->setColorKey(0x00FF00);
  l->draw(CMatrix2D(), 1.0f);
  EXPECT_EQ(at(0, 0), 0x111111u);
  EXPECT_EQ(at(1, 0), 0x123456u);
}

TEST_F(SoftwareRendererTest, FreshRenderTargetCopiesTheFirstLayer) {
  auto target = std::make_shared<CSurface>();
  ASSERT_FALSE(target->create(2, 1, kSurfaceArgb32, true));
  target->fill(0x80FFFFFFu);
  renderer->setRenderTarget(target);
  renderer->setOption(1);
  auto l = layer(image(1, 1, kSurfaceArgb32, {0x40102030u}));
  l->draw(CMatrix2D(), 1.0f);
  EXPECT_EQ(renderer->getOption(), 0);
  // Copied, not blended; the rest of the target was cleared because the layer is smaller.
  EXPECT_EQ(target->getPixel(TPoint<int>(0, 0)), 0x40102030u);
  EXPECT_EQ(target->getPixel(TPoint<int>(1, 0)), 0u);
}

TEST_F(SoftwareRendererTest, IntermediateRenderTargetComposesChildrenFirst) {
  auto root = CVelmoraLayer::createContainer(renderer);
  auto group = CVelmoraLayer::createContainer(renderer);
  // Two rows: the group's bounds of one-row content come out empty in the layer tree.
  auto a = layer(image(2, 2, kSurfaceArgb32, {0xFF0000FFu, 0x80FF0000u, 0, 0}));
  auto b = layer(image(1, 2, kSurfaceArgb32, {0x80FF0000u, 0}));
  b->setX(1);
  group->setChild("a", CVelmoraLayer::createLayerHolder(renderer, a));
  group->setChild("b", CVelmoraLayer::createLayerHolder(renderer, b));
  group->setIntermediateRender(true);
  group->setAlpha(0.5f);
  root->setChild("g", group);
  root->flip();
  renderer->fill(0xFF000000u);
  root->draw(CMatrix2D(), 1.0f);
  std::shared_ptr<ISurface> composed = group->getSurface();
  ASSERT_TRUE(composed);
  EXPECT_EQ(composed->getFormat(), kSurfaceArgb32);
  // In the target: red at 0x80 onto transparent, then red at 0x80 again (normal, a = 255,
  // single-precision floating point): 255 x (128/255) / (128/255) truncates to 254; then
  // m = 128 x 127/255 + 128 = 191.75 -> alpha 191, and the red stays 254.
  EXPECT_EQ(composed->getPixel(TPoint<int>(1, 0)), 0xBFFE0000u);
  // Onto the black back buffer at half alpha (a = 128): blue sa 255 -> 255 x (128 x 255 >> 8)
  // >> 8 = 255 x 127 >> 8 = 126.
  EXPECT_EQ(at(0, 0), 126u);
  // Red: sa 191, a 128: 0 + 191 x (128 x 254 >> 8) >> 8 = 191 x 127 >> 8 = 94.
  EXPECT_EQ(at(1, 0), 94u << 16);
}

TEST_F(SoftwareRendererTest, ClearEmptiesEverythingWrittenSinceTheLastClear) {
  // Clearing touches only the box around what was written; every way of writing must
  // count, or an old picture would stay on screen.
  auto allBlack = [&] {
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        if (at(x, y) != 0) return false;
    return true;
  };
  auto a = layer(image(2, 2, kSurfaceRgb32, {1, 2, 3, 4}));
  a->setX(1);
  a->setY(1);
  auto b = layer(image(1, 1, kSurfaceRgb32, {5}));
  b->setX(6);
  b->setY(6);
  a->draw(CMatrix2D(), 1.0f);
  b->draw(CMatrix2D(), 1.0f);
  renderer->clear();
  EXPECT_TRUE(allBlack());
  b->draw(CMatrix2D(), 1.0f);  // the box of this frame alone
  renderer->clear();
  EXPECT_TRUE(allBlack());
  renderer->fill(0xFF010101u);
  renderer->clear();
  EXPECT_TRUE(allBlack());
  reinterpret_cast<uint32_t*>(renderer->getRow(7))[7] = 9;
  renderer->clear();
  EXPECT_TRUE(allBlack());
}

TEST_F(SoftwareRendererTest, ScaledDrawsKeepTheirCacheWhileUpdatesUseGamePixels) {
  // A scaled window draws through a scaling matrix while the update pass works in game
  // pixels: the layer's scaled image is built once, not again on every frame.
  auto root = CVelmoraLayer::createContainer(renderer);
  auto l = layer(image(2, 2, kSurfaceRgb32, {1, 2, 3, 4}));
  root->setChild("a", CVelmoraLayer::createLayerHolder(renderer, l));
  root->flip();
  const CMatrix2D scaled(2.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f);
  std::shared_ptr<ISurface> built;
  for (int frame = 0; frame < 3; ++frame) {
    root->update(CMatrix2D(), 1.0f);
    root->draw(scaled, 1.0f);
    root->commitDirtyFlags();
    if (frame == 0) built = l->getTransformedImage();
    ASSERT_TRUE(built);
    EXPECT_EQ(l->getTransformedImage(), built) << "frame " << frame;
  }
  EXPECT_EQ(at(3, 3), 4u);
  // A change of the layer's own shape still rebuilds it.
  l->setClipRect(TRect<float>(0, 0, 1, 1));
  root->update(CMatrix2D(), 1.0f);
  root->draw(scaled, 1.0f);
  EXPECT_NE(l->getTransformedImage(), built);
  EXPECT_EQ(l->getTransformedImage()->getWidth(), 2);
}

TEST_F(SoftwareRendererTest, CaptureCopiesTheBackBuffer) {
  renderer->fill(0xFF123456u);
  CSurface shot;
  renderer->capture(shot);
  EXPECT_EQ(shot.getWidth(), 8);
  EXPECT_EQ(shot.getFormat(), kSurfaceRgb32);
  EXPECT_EQ(shot.getPixel(TPoint<int>(7, 7)), 0xFF123456u);
}

}  // namespace
}  // namespace velmora
