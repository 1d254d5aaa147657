// The two blend tables, checked against numbers worked out by hand from the formulas.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "render/blend.h"

namespace velmora {
namespace {

// Grey pixels: the same byte in B, G and R, so one expected number covers the pixel.
uint32_t grey(uint32_t v, uint32_t alpha) { return (alpha << 24) | (v * 0x010101u); }

struct OpaqueCase {
  const char* name;
  int32_t mode;
  bool hasAlpha;
  int32_t a;
  uint32_t s;   // source byte
  uint32_t sa;  // source alpha byte
  uint32_t d;
  uint32_t expected;
};

// Each case runs on grey pixels, so the destination is grey(d, 0x5A) and the source is grey(s,
// sa). For example, with d = 100 the destination is 0x5A646464. The expected byte is multiplied by
// 0x010101 so that it is compared in B, G and R at once.
TEST(BlendOpaqueTarget, EveryModeSourceKindAndAlphaCase) {
  // s = 200, d = 100, a = 128, sa = 192 unless stated.
  const OpaqueCase cases[] = {
      {"normal opaque full", 0, false, 255, 200, 0, 100, 200},
      {"normal opaque partial", 0, false, 128, 200, 0, 100, 150},
      {"normal opaque partial floors negatives", 0, false, 128, 51, 0, 100, 75},
      {"normal alpha full", 0, true, 255, 200, 192, 100, 175},
      {"normal alpha partial", 0, true, 128, 200, 192, 100, 137},
      {"normal alpha transparent", 0, true, 255, 200, 0, 100, 100},
      {"add opaque full", 1, false, 255, 200, 0, 100, 255},
      {"add opaque partial", 1, false, 128, 200, 0, 100, 200},
      {"add alpha full", 1, true, 255, 200, 192, 100, 250},
      {"add alpha partial", 1, true, 128, 200, 192, 100, 175},
      {"multiply opaque full", 2, false, 255, 200, 0, 100, 78},
      {"multiply opaque full 255 keeps 254", 2, false, 255, 255, 0, 255, 254},
      {"multiply opaque partial", 2, false, 128, 200, 0, 100, 89},
      {"multiply alpha full", 2, true, 255, 200, 192, 100, 83},
      {"multiply alpha partial", 2, true, 128, 200, 192, 100, 91},
      {"multiply alpha transparent unchanged", 2, true, 255, 0, 0, 100, 100},
      {"screen opaque full", 4, false, 255, 200, 0, 100, 222},
      {"screen 128 onto 128", 4, false, 255, 128, 0, 128, 192},
      {"screen opaque partial", 4, false, 128, 200, 0, 100, 161},
      {"screen alpha full", 4, true, 255, 200, 192, 100, 192},
      {"screen alpha partial", 4, true, 128, 200, 192, 100, 146},
      {"colour key full copies", 3, true, 255, 200, 7, 100, 200},
      {"colour key partial", 3, true, 128, 200, 7, 100, 150},
      {"unknown mode blends as normal", 9, false, 128, 200, 0, 100, 150},
      {"half alpha 255 onto 0", 0, false, 128, 255, 0, 0, 127},
  };
  for (const auto& c : cases) {
    BlendParams p;
    p.mode = c.mode;
    p.sourceHasAlpha = c.hasAlpha;
    p.alpha = c.a;
    // The key 0x123456 is not grey, so no grey source matches it, and the colour key cases
    // exercise only the non-key path.
    p.colorKey = 0x123456;
    const uint32_t out = blendPixelOpaque(grey(c.d, 0x5A), grey(c.s, c.sa), p);
    EXPECT_EQ(out & 0xFFFFFF, c.expected * 0x010101u) << c.name;
    // Only a whole-pixel copy touches the destination's fourth byte.
    const bool copied =
        (c.mode == 0 || c.mode == 3) && (c.a == 255) && (!c.hasAlpha || c.mode == 3);
    // Traced through `copied`: "colour key full copies" (mode 3, a = 255) takes the source's
    // fourth byte, 7. "normal alpha full" (mode 0, alpha source) and every case with a < 255 keep
    // the destination's 0x5A.
    EXPECT_EQ(out >> 24, copied ? c.sa : 0x5Au) << c.name;
  }
}

// The first source pixel's colour equals the key 0x00FF00, so the destination stays as it was. The
// second pixel differs and is copied whole, fourth byte included.
TEST(BlendOpaqueTarget, ColourKeySkipsKeyPixelsOnly) {
  BlendParams p;
  p.mode = 3;
  p.colorKey = 0x00FF00;
  uint32_t dst[2] = {0xFF101010u, 0xFF101010u};
  const uint32_t src[2] = {0x0000FF00u, 0xFF0000FFu};
  blendRowOpaqueScalar(dst, src, 2, p);
  EXPECT_EQ(dst[0], 0xFF101010u);
  EXPECT_EQ(dst[1], 0xFF0000FFu);
}

struct AlphaCase {
  const char* name;
  int32_t mode;
  bool hasAlpha;
  int32_t a;
  uint32_t s, sa, d, da;
  uint32_t expected, expectedAlpha;
};

// Unlike the opaque table, this one also checks the result's fourth byte, the alpha the target
// holds after the blend.
TEST(BlendAlphaTarget, EveryModeSourceKindAndAlphaCase) {
  // s = 200, d = 100, da = 128.
  const AlphaCase cases[] = {
      {"normal opaque full copies", 0, false, 255, 200, 0, 100, 128, 200, 255},
      {"add opaque full", 1, false, 255, 200, 0, 100, 128, 226, 255},
      {"screen opaque full", 4, false, 255, 200, 0, 100, 128, 210, 255},
      {"multiply opaque full", 2, false, 255, 200, 0, 100, 128, 138, 255},
      {"normal alpha full in floating point", 0, true, 255, 200, 192, 100, 128, 185, 223},
      {"normal alpha full nothing to show", 0, true, 255, 200, 0, 100, 0, 100, 0},
      {"normal opaque partial", 0, false, 128, 200, 0, 100, 128, 165, 191},
      {"add alpha partial", 1, true, 128, 200, 192, 100, 128, 167, 175},
      {"screen alpha partial", 4, true, 128, 200, 192, 100, 128, 160, 175},
      {"multiply alpha partial", 2, true, 128, 200, 192, 100, 128, 119, 175},
      {"transparent onto transparent unchanged", 1, true, 128, 200, 0, 100, 0, 100, 0},
  };
  for (const auto& c : cases) {
    BlendParams p;
    p.mode = c.mode;
    p.sourceHasAlpha = c.hasAlpha;
    p.alpha = c.a;
    const uint32_t out = blendPixelAlphaTarget(grey(c.d, c.da), grey(c.s, c.sa), p);
    EXPECT_EQ(out & 0xFFFFFF, c.expected * 0x010101u) << c.name;
    EXPECT_EQ(out >> 24, c.expectedAlpha) << c.name;
  }
}

// A key pixel leaves the destination untouched. Any other pixel is copied with its fourth byte
// forced to 0xFF, even though this source has alpha 0x00.
TEST(BlendAlphaTarget, ColourKeyCopiesOtherPixels) {
  BlendParams p;
  p.mode = 3;
  p.colorKey = 0xFF00FF;
  EXPECT_EQ(blendPixelAlphaTarget(0x40102030u, 0x00FF00FFu, p), 0x40102030u);
  EXPECT_EQ(blendPixelAlphaTarget(0x40102030u, 0x00123456u, p), 0xFF123456u);
}

// Every vector path must give exactly the scalar results.
class BlendSimd : public ::testing::TestWithParam<SimdLevel> {};

// Levels the CPU does not reach are skipped, which relies on SimdLevel's enumerators rising with
// capability.
TEST_P(BlendSimd, MatchesScalarOnExhaustiveAndRandomInputs) {
  const SimdLevel level = GetParam();
  if (static_cast<int>(detectSimdLevel()) < static_cast<int>(level)) GTEST_SKIP();
  // Every (s, d) byte pair, with the source alpha and key hits varying along the row.
  std::vector<uint32_t> src(65536 + 7), base(65536 + 7);
  // In the first 65536 entries, s is i's low byte and d its next byte, so every (s, d) pair
  // appears once. The 7 extra entries make the length odd, so any vector loop also has to finish a
  // tail.
  for (uint32_t i = 0; i < src.size(); ++i) {
    const uint32_t s = i & 0xFF, d = (i >> 8) & 0xFF;
    const uint32_t sa = (i * 37 + (i >> 8)) & 0xFF;
    // A pixel hits the key 0x121334 only when s = 0x12 (so green is 0x13) and i % 11 == 0, which
    // puts a few scattered key hits in the row.
    src[i] = (sa << 24) | (s << 16) | (((s + 1) & 0xFF) << 8) | (i % 11 == 0 ? 0x34 : s);
    base[i] = ((i * 13) & 0xFF) << 24 | (d << 16) | (((d * 7) & 0xFF) << 8) | d;
  }
  // The fixed seed makes the random pass repeat exactly, so a failure can be reproduced.
  std::mt19937 rng(1234);
  std::vector<uint32_t> rsrc(4099), rbase(4099);
  for (auto& v : rsrc) v = rng();
  for (auto& v : rbase) v = rng();
  // Mode 7 is outside the modes the tables name, so the vector paths are compared with the scalar
  // fallback for an unknown mode too.
  for (int32_t mode : {0, 1, 2, 3, 4, 7}) {
    for (bool hasAlpha : {false, true}) {
      for (int32_t a : {255, 254, 128, 1, 0}) {
        BlendParams p;
        p.mode = mode;
        p.sourceHasAlpha = hasAlpha;
        p.alpha = a;
        p.colorKey = 0x121334;
        for (int pass = 0; pass < 2; ++pass) {
          const auto& s = pass == 0 ? src : rsrc;
          const auto& d = pass == 0 ? base : rbase;
          std::vector<uint32_t> expected = d, actual = d;
          // The scalar row is the reference. Both calls start from the same copy of the
          // destination, and the whole vectors are compared.
          blendRowOpaqueScalar(expected.data(), s.data(), static_cast<int32_t>(s.size()), p);
          blendRowOpaqueAt(level, actual.data(), s.data(), static_cast<int32_t>(s.size()), p);
          ASSERT_EQ(expected, actual)
              << "mode " << mode << " alpha source " << hasAlpha << " a " << a << " pass " << pass;
        }
      }
    }
  }
}

// Real layers have long runs of fully transparent and fully opaque pixels, which the vector
// paths skip or take whole; rows of every short length at every offset reach each loop's
// tail. Alphas outside a byte must also give the scalar result.
TEST_P(BlendSimd, MatchesScalarOnAlphaRunsTailsAndOffsets) {
  const SimdLevel level = GetParam();
  if (static_cast<int>(detectSimdLevel()) < static_cast<int>(level)) GTEST_SKIP();
  std::mt19937 rng(99);
  std::vector<uint32_t> src(512), base(512);
  for (size_t i = 0; i < src.size(); ++i) {
    // The pixels fall into runs of 24. Run 3 is transparent except at offset 13, where alpha is 1.
    // That lone pixel breaks up an otherwise skippable run.
    const uint32_t run = (i / 24) % 4;  // transparent, opaque, random, transparent but one
    uint32_t alpha = run == 0 ? 0 : run == 1 ? 0xFF : rng() & 0xFF;
    if (run == 3) alpha = i % 24 == 13 ? 1 : 0;
    src[i] = (alpha << 24) | (rng() & 0xFFFFFF);
    base[i] = rng();
  }
  for (int32_t mode : {0, 1, 2, 3, 4}) {
    for (bool hasAlpha : {false, true}) {
      for (int32_t a : {255, 200, 0, 256, -1}) {
        BlendParams p;
        p.mode = mode;
        p.sourceHasAlpha = hasAlpha;
        p.alpha = a;
        // Index 30 lies in run 1, the opaque one, so the key matches at least one opaque pixel
        // whatever the random colours are.
        p.colorKey = src[30] & 0xFFFFFF;
        std::vector<uint32_t> expected = base, actual = base;
        blendRowOpaqueScalar(expected.data(), src.data(), static_cast<int32_t>(src.size()), p);
        blendRowOpaqueAt(level, actual.data(), src.data(), static_cast<int32_t>(src.size()), p);
        ASSERT_EQ(expected, actual)
            << "mode " << mode << " alpha source " << hasAlpha << " a " << a;
        // Offsets 0 to 8 and counts 0 to 39 shift the row's start and length against any vector
        // width. A count of 0 must change nothing.
        for (int32_t offset = 0; offset < 9; ++offset) {
          for (int32_t count = 0; count < 40; ++count) {
            std::vector<uint32_t> want = base, got = base;
            blendRowOpaqueScalar(want.data() + offset, src.data() + offset, count, p);
            blendRowOpaqueAt(level, got.data() + offset, src.data() + offset, count, p);
            // The full vectors are compared, not just the blended range, so a write before
            // `offset` or past `count` also fails.
            ASSERT_EQ(want, got) << "mode " << mode << " alpha source " << hasAlpha << " a " << a
                                 << " offset " << offset << " count " << count;
          }
        }
      }
    }
  }
}

// Both levels are instantiated on every machine, and the check in each test skips the ones the CPU
// lacks.
INSTANTIATE_TEST_SUITE_P(Levels, BlendSimd, ::testing::Values(SimdLevel::kSse2, SimdLevel::kAvx2));

}  // namespace
}  // namespace velmora
