// The GPU renderer against the composition effect's formulas, evaluated on the CPU in
// floating point: every pass family, with and without masks, colour adjustments and layer
// opacity, into an opaque target (fixed-function blending) and into a target with alpha
// (composited against a copy of the target). Same formulas, so within one step per channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "display/layer.h"
#include "gl_window.h"
#include "render/composition.h"
#include "render/gl/gpu_surface.h"

namespace velmora::test {
namespace {

// Each draw gets its own 12×12 tile. The loops make 4 × 2 × 2 × 4 × 3 = 192 draws, which fit in
// the 24 × 12 = 288 tiles of the target.
constexpr int kTile = 12;

// The pattern is fixed by the seed, so the GPU surface and the reference read the same pixels. The
// channels use different multipliers so that they differ, and Rgb32 surfaces get varying fourth
// bytes too.
void paint(ISurface& s, uint32_t seed) {
  for (int y = 0; y < s.getHeight(); ++y) {
    uint8_t* row = s.getRow(y);
    for (int x = 0; x < s.getWidth(); ++x) {
      if (s.getFormat() == kSurfaceGray8) {
        row[x] = static_cast<uint8_t>((x * 23 + y * 7 + seed * 5) & 0xFF);
        continue;
      }
      const uint32_t a = (x * 21 + y * 3 + seed * 13) & 0xFF;
      const uint32_t r = (x * 19 + seed * 7) & 0xFF, g = (y * 17 + seed) & 0xFF;
      const uint32_t b = ((x + y) * 11 + seed * 3) & 0xFF;
      reinterpret_cast<uint32_t*>(row)[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
}

// Extracts the byte at `shift` as a value from 0 to 1, for example 0xFF → 1.0.
float unit(uint32_t px, int shift) { return static_cast<float>((px >> shift) & 0xFF) / 255.0f; }

// Clamps the value, then rounds to nearest. For example, 0.5 → 127.5 → 128.
uint32_t byte(float v) {
  return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// The effect's result for one draw at (ox, oy), rounded to 8 bits per channel.
void referenceDraw(CSurface& target, const CSurface& fore, const CSurface* mask, int ox, int oy,
                   const CompositionInput& in) {
  // An Rgb32 foreground counts as fully opaque, whatever its stored fourth byte holds.
  const bool foreOpaque = fore.getFormat() == kSurfaceRgb32;
  for (int y = 0; y < fore.getHeight(); ++y) {
    for (int x = 0; x < fore.getWidth(); ++x) {
      const uint32_t fp = fore.getPixel({x, y});
      const CompositionColor f{unit(fp, 16), unit(fp, 8), unit(fp, 0),
                               foreOpaque ? 1.0f : unit(fp, 24)};
      // With no mask, coverage is 1.
      const float m = mask ? static_cast<float>(mask->getPixel({x, y})) / 255.0f : 1.0f;
      auto* row = reinterpret_cast<uint32_t*>(target.getRow(oy + y));
      // The destination is read from the surface being built, so each draw composes onto the
      // painted background exactly as the GPU target does.
      const uint32_t dp = row[ox + x];
      const CompositionColor d{unit(dp, 16), unit(dp, 8), unit(dp, 0), unit(dp, 24)};
      const CompositionColor o = CComposition::compose(in, f, m, d);
      // The fourth byte is written even for an opaque target; the comparison below ignores it
      // there.
      row[ox + x] = (byte(o.a) << 24) | (byte(o.r) << 16) | (byte(o.g) << 8) | byte(o.b);
    }
  }
}

class CompositionReferenceTest : public ::testing::TestWithParam<int> {};

TEST_P(CompositionReferenceTest, EveryPassMatchesTheFormulas) {
  const int targetFormat = GetParam();
  const bool targetHasAlpha = targetFormat == kSurfaceArgb32;
  std::string why;
  std::shared_ptr<CGpuRenderer> renderer = GlWindow::renderer(why);
  if (!renderer) GTEST_SKIP() << "GPU renderer not available: " << why;

  constexpr int kColumns = 24, kRows = 12;
  std::shared_ptr<ISurface> target = renderer->createSurface();
  // Success is asserted as a false result from create, as in every create call in these tests.
  ASSERT_FALSE(target->create(kColumns * kTile, kRows * kTile, targetFormat, true));
  paint(*target, 99);
  // An opaque target gets 0xFF in every fourth byte, so the reference composes onto d.a = 1.
  if (!targetHasAlpha) {
    for (int y = 0; y < target->getHeight(); ++y) {
      auto* row = reinterpret_cast<uint32_t*>(target->getRow(y));
      for (int x = 0; x < target->getWidth(); ++x) row[x] |= 0xFF000000u;
    }
  }
  // `expected` starts as a byte-for-byte copy of the target, taken one pitch per row before any
  // draw.
  CSurface expected;
  ASSERT_FALSE(expected.create(target->getWidth(), target->getHeight(), targetFormat, false));
  for (int y = 0; y < target->getHeight(); ++y) {
    std::copy_n(target->getRow(y), target->getPitch(), expected.getRow(y));
  }

  renderer->beginFrame();
  renderer->setRenderTarget(target);
  int tile = 0;
  for (int mode : {0, 1, 2, 4}) {
    for (int foreFormat : {kSurfaceRgb32, kSurfaceArgb32}) {
      for (float alpha : {1.0f, 0.6f}) {
        for (int maskKind = 0; maskKind < 4; ++maskKind) {
          // `tile` advances with the innermost loop, so each combination lands in its own tile.
          // For example, tile 25 sits at (12, 12).
          for (int adjust = 0; adjust < 3; ++adjust, ++tile) {
            const int ox = (tile % kColumns) * kTile, oy = (tile / kColumns) * kTile;
            std::shared_ptr<ISurface> fore = renderer->createSurface();
            ASSERT_FALSE(fore->create(kTile, kTile, foreFormat, false));
            paint(*fore, tile);
            std::shared_ptr<ISurface> mask;
            CompositionInput in;
            in.layerMode = mode;
            in.alpha = alpha;
            in.targetHasAlpha = targetHasAlpha;
            // Seeding the mask with tile + 1 makes its pattern differ from the foreground's.
            if (maskKind != 0) {
              mask = renderer->createSurface();
              ASSERT_FALSE(mask->create(kTile, kTile, kSurfaceGray8, false));
              paint(*mask, tile + 1);
              in.hasMask = true;
              // Plain; soft edge; hard edge.
              in.maskVague = maskKind == 1 ? -1 : (maskKind == 2 ? 40 : 0);
              in.maskStep = 120;
            }
            // Adjust 0 changes nothing, 1 turns on negative and grayscale together, and 2 applies
            // a colour multiply.
            in.negative = adjust == 1;
            in.grayscale = adjust == 1;
            in.colorMultiply = adjust == 2 ? 0xFF80C040u : 0;

            // The layer is given exactly the settings in `in`, so the GPU and the reference
            // evaluate the same input.
            std::shared_ptr<ILayer> layer = renderer->createLayer();
            layer->setSurface(fore);
            layer->setMask(mask);
            layer->setMaskTransition(in.maskVague, in.maskStep);
            layer->setLayerMode(mode);
            layer->setNegative(in.negative);
            layer->setGrayscale(in.grayscale);
            layer->setColorMultiply(in.colorMultiply);
            layer->setAlpha(alpha);
            layer->setX(static_cast<float>(ox));
            layer->setY(static_cast<float>(oy));
            layer->draw(CMatrix2D(), 1.0f);
            referenceDraw(expected, static_cast<const CSurface&>(*fore),
                          static_cast<const CSurface*>(mask.get()), ox, oy, in);
          }
        }
      }
    }
  }
  // The target is released and the frame ended before its pixels are read back below.
  renderer->setRenderTarget(nullptr);
  renderer->endFrame();

  int largest = 0, lx = -1, ly = -1;
  for (int y = 0; y < target->getHeight(); ++y) {
    for (int x = 0; x < target->getWidth(); ++x) {
      const uint32_t want = expected.getPixel({x, y}), got = target->getPixel({x, y});
      // The colour of a transparent result is meaningless; an opaque target's fourth byte too.
      const bool visible = !targetHasAlpha || (want >> 24) != 0;
      for (int shift = 0; shift < (targetHasAlpha ? 32 : 24); shift += 8) {
        if (!visible && shift < 24) continue;
        const int diff = std::abs(static_cast<int>((want >> shift) & 0xFF) -
                                  static_cast<int>((got >> shift) & 0xFF));
        if (diff > largest) {
          largest = diff;
          lx = x;
          ly = y;
        }
      }
    }
  }
  // The largest difference is printed even when the test passes, to show how close the two results
  // are.
  std::printf("[ formulas ] target format %d: largest difference %d\n", targetFormat, largest);
  // The failure message names the tile as (ly / 12) × 24 + lx / 12. For example, pixel (30, 13) is
  // in tile 26.
  EXPECT_LE(largest, 1) << "at (" << lx << ", " << ly << ") tile "
                        << (ly / kTile) * kColumns + lx / kTile << ": expected " << std::hex
                        << expected.getPixel({lx, ly}) << ", got " << target->getPixel({lx, ly});
}

INSTANTIATE_TEST_SUITE_P(Targets, CompositionReferenceTest,
                         ::testing::Values(int{kSurfaceRgb32}, int{kSurfaceArgb32}),
                         [](const ::testing::TestParamInfo<int>& info) {
                           // These names give the instances readable suffixes, Opaque and
                           // WithAlpha, in place of the format numbers.
                           return info.param == kSurfaceRgb32 ? std::string("Opaque")
                                                              : std::string("WithAlpha");
                         });

}  // namespace
}  // namespace velmora::test
