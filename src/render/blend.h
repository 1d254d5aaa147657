#pragma once
// The software compositing arithmetic: one row of source pixels onto one row of target
// pixels, for opaque targets (the back buffer) and for targets with their own alpha
// (intermediate render targets). Pixels are little-endian 0xAARRGGBB.

#include <cstdint>

namespace velmora {

enum BlendMode : int32_t {
  kBlendNormal = 0,
  kBlendAdd = 1,
  kBlendMultiply = 2,
  kBlendColorKey = 3,
  kBlendScreen = 4,
};

struct BlendParams {
  int32_t mode = kBlendNormal;  // layer mode; unknown modes blend as normal
  bool sourceHasAlpha = false;  // format 2 or masked source: sa is the top byte
  int32_t alpha = 255;          // a = floor(accumulated alpha x 255 + 0.5)
  uint32_t colorKey = 0;        // 0xRRGGBB compared with the source's B, G, R (mode 3)
};

enum class SimdLevel : int32_t { kScalar = 0, kSse2 = 1, kAvx2 = 2 };

// The best level this processor runs (AVX2 when supported, else SSE2 on x86-64).
SimdLevel detectSimdLevel();
// The level blendRowOpaque uses; starts at detectSimdLevel(). Benchmarks and tests lower it.
SimdLevel getSimdLevel();
void setSimdLevel(SimdLevel level);

// Opaque target: the destination's fourth byte is kept except where a whole pixel is copied.
void blendRowOpaque(uint32_t* dst, const uint32_t* src, int32_t count, const BlendParams& p);
void blendRowOpaqueAt(SimdLevel level, uint32_t* dst, const uint32_t* src, int32_t count,
                      const BlendParams& p);
void blendRowOpaqueScalar(uint32_t* dst, const uint32_t* src, int32_t count, const BlendParams& p);

// Target with alpha (scalar only: intermediate targets are small and rare).
void blendRowAlphaTarget(uint32_t* dst, const uint32_t* src, int32_t count, const BlendParams& p);

// Per-pixel forms of the two tables, the reference the row functions follow.
uint32_t blendPixelOpaque(uint32_t d, uint32_t s, const BlendParams& p);
uint32_t blendPixelAlphaTarget(uint32_t d, uint32_t s, const BlendParams& p);

class ISurface;

// The source surface over the destination with its top-left corner at (left, top), clipped
// to the destination, row by row: blendRowAlphaTarget for a destination with alpha (format
// 2), else blendRowOpaque. Surfaces that are not 32-bit are left alone.
void blendSurfaceAt(ISurface& dest, ISurface& source, int32_t left, int32_t top,
                    const BlendParams& p);

namespace simd {
// Defined in the per-instruction-set files; same results as blendRowOpaqueScalar.
void blendRowOpaqueSse2(uint32_t* dst, const uint32_t* src, int32_t count, const BlendParams& p);
void blendRowOpaqueAvx2(uint32_t* dst, const uint32_t* src, int32_t count, const BlendParams& p);
}  // namespace simd

}  // namespace velmora
