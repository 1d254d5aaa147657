/*
 * Blends one 32-bit pixel surface onto another, pixel by pixel, in one of the modes normal, colour
 * key, add, multiply or screen; any other mode value is drawn as normal. A target without alpha
 * uses 8-bit fixed-point maths and keeps its own fourth byte. A target in kSurfaceArgb32 format
 * also works out a new alpha and divides the colour back by it. Opaque rows may go through SSE2 or
 * AVX2 kernels chosen by a level that is detected once and can be lowered at run time. Rows onto
 * an alpha target always use the scalar code.
 */
#include "render/blend.h"

#include <algorithm>
#include <atomic>

#include "display/surface.h"

namespace velmora {

namespace {

// Shifts 0, 8 and 16 give the three colour bytes; 24 would give the fourth byte.
inline int32_t channel(uint32_t v, int shift) { return static_cast<int32_t>((v >> shift) & 0xFF); }

// One colour byte onto an opaque target. full: a = 255; sa is 255 for opaque sources.
inline int32_t opaqueChannel(int32_t mode, bool hasAlpha, int32_t a, int32_t sa, int32_t s,
                             int32_t d) {
  const bool full = a == 255;
  switch (mode) {
    // The source is scaled by the global alpha and then by its own alpha before it is added. For
    // example s=200 and a=128 give 100, and onto d=180 that is 280, which is held at 255.
    case kBlendAdd: {
      int32_t v;
      if (!hasAlpha) {
        v = full ? s : (a * s) >> 8;
      } else {
        v = full ? (sa * s) >> 8 : (sa * ((a * s) >> 8)) >> 8;
      }
      return std::min(255, d + v);
    }
    case kBlendMultiply: {
      // With partial alpha the source is first moved toward white, which leaves d unchanged. For
      // example s=0, a=128 and d=200 give 255-127=128, and 200*128>>8 gives 100.
      if (!hasAlpha) return full ? (s * d) >> 8 : (d * (255 - ((a * (255 - s)) >> 8))) >> 8;
      const int32_t t = full ? (sa * (255 - s)) >> 8 : (sa * ((a * (255 - s)) >> 8)) >> 8;
      return (d * (255 - t)) >> 8;
    }
    case kBlendScreen: {
      // For example d=s=128 gives 128+128-64=192.
      if (!hasAlpha && full) return std::min(255, d + s - d * s / 256);
      int32_t o;
      if (!hasAlpha) {
        o = (a * s) >> 8;
      } else {
        o = full ? (sa * s) >> 8 : (sa * ((a * s) >> 8)) >> 8;
      }
      return std::min(255, o + d - ((d * o) >> 8));
    }
    default:  // normal and anything unknown
      // Moves d toward s by a/256. For example s=255, d=0 and a=128 give 127.
      if (!hasAlpha) return d + ((a * (s - d)) >> 8);
      return full ? d + ((sa * (s - d)) >> 8) : d + ((sa * ((a * (s - d)) >> 8)) >> 8);
  }
}

// -1 means no level has been chosen yet; getSimdLevel fills it in on first use.
std::atomic<int32_t> gSimdLevel{-1};

}  // namespace

uint32_t blendPixelOpaque(uint32_t d, uint32_t s, const BlendParams& p) {
  int32_t mode = p.mode;
  bool hasAlpha = p.sourceHasAlpha;
  const int32_t a = p.alpha;
  // Only the low 24 bits are compared. A matching pixel leaves the destination as it was, and any
  // other pixel is drawn as normal without its alpha.
  if (mode == kBlendColorKey) {
    if ((s & 0xFFFFFF) == (p.colorKey & 0xFFFFFF)) return d;
    mode = kBlendNormal;
    hasAlpha = false;  // the source alpha is not used with a colour key
  } else if (mode != kBlendAdd && mode != kBlendMultiply && mode != kBlendScreen) {
    mode = kBlendNormal;
  }
  // Returns the source word as it is, fourth byte included; the blended path below keeps the
  // destination's fourth byte instead.
  if (mode == kBlendNormal && !hasAlpha && a == 255) return s;
  const int32_t sa = hasAlpha ? static_cast<int32_t>(s >> 24) : 255;
  // A fully transparent source pixel changes nothing.
  if (hasAlpha && sa == 0) return d;
  uint32_t out = d & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const int32_t v = opaqueChannel(mode, hasAlpha, a, sa, channel(s, shift), channel(d, shift));
    out |= static_cast<uint32_t>(v & 0xFF) << shift;
  }
  return out;
}

void blendRowOpaqueScalar(uint32_t* dst, const uint32_t* src, int32_t count, const BlendParams& p) {
  for (int32_t i = 0; i < count; ++i) dst[i] = blendPixelOpaque(dst[i], src[i], p);
}

uint32_t blendPixelAlphaTarget(uint32_t dpx, uint32_t spx, const BlendParams& p) {
  int32_t mode = p.mode;
  if (mode != kBlendAdd && mode != kBlendMultiply && mode != kBlendScreen &&
      mode != kBlendColorKey) {
    mode = kBlendNormal;
  }
  const bool keyed = mode == kBlendColorKey;
  if (keyed && (spx & 0xFFFFFF) == (p.colorKey & 0xFFFFFF)) return dpx;
  const int32_t a = p.alpha;
  const bool hasAlpha = p.sourceHasAlpha && !keyed;
  const int32_t da = static_cast<int32_t>(dpx >> 24);
  const int32_t sa = static_cast<int32_t>(spx >> 24);

  // The destination's own alpha weights the blend. For example, with add and da=0 the result is
  // about s, and the output alpha is 255.
  if (!hasAlpha && a == 255) {
    // Nothing is divided and the destination becomes opaque.
    if (mode == kBlendNormal || keyed) return spx | 0xFF000000u;
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
      const int32_t s = channel(spx, shift);
      const int32_t d = channel(dpx, shift);
      const int32_t dp = d * da / 256;
      int32_t v;
      if (mode == kBlendAdd) {
        v = ((da * std::min(255, s + d)) >> 8) + ((s * (255 - da)) >> 8);
      } else if (mode == kBlendScreen) {
        v = std::min(255, dp + ((s * (255 - dp)) >> 8));
      } else {
        v = dp * s / 256 + ((s * (255 - da)) >> 8);
      }
      out |= static_cast<uint32_t>(std::clamp(v, 0, 255)) << shift;
    }
    return out;
  }

  // Float "over" compositing. For example sa=128, da=255, s=255 and d=0 give m=255 and a colour of
  // 128.
  if (mode == kBlendNormal && hasAlpha && a == 255) {
    const float l = static_cast<float>(255 - sa) / 255.0f;
    const float m = static_cast<float>(da) * l + static_cast<float>(sa);
    // Both pixels are nearly transparent, so the destination is kept rather than divided by almost
    // zero.
    if (!(m >= 0.5f)) return dpx;
    uint32_t out = static_cast<uint32_t>(std::min(255, static_cast<int32_t>(m))) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
      const float s = static_cast<float>(channel(spx, shift));
      const float d = static_cast<float>(channel(dpx, shift));
      const float v =
          (static_cast<float>(sa) / 255.0f * s + static_cast<float>(da) / 255.0f * l * d) /
          (m / 255.0f);
      out |= static_cast<uint32_t>(std::clamp(static_cast<int32_t>(v), 0, 255)) << shift;
    }
    return out;
  }

  // For example a=128, sa=255 and da=0 give as=127 and ao=127.
  const int32_t as = !hasAlpha ? a : (a == 255 ? sa : (a * sa) >> 8);
  const int32_t ao = as + ((da * (255 - as)) >> 8);
  if (ao == 0) return dpx;
  const float scale = static_cast<float>(ao) / 255.0f;
  uint32_t out = static_cast<uint32_t>(ao) << 24;
  for (int shift = 0; shift < 24; shift += 8) {
    const int32_t s = channel(spx, shift);
    const int32_t d = channel(dpx, shift);
    const int32_t sp = (as * s) >> 8;
    const int32_t dp = d * da / 256;
    int32_t o;
    switch (mode) {
      case kBlendAdd:
        o = ((as * ((da * std::min(255, s + d)) >> 8)) >> 8) + ((sp * (255 - da)) >> 8) +
            ((dp * (255 - as)) >> 8);
        break;
      case kBlendScreen:
        o = dp + ((sp * (255 - dp)) >> 8);
        break;
      case kBlendMultiply:
        o = ((dp * sp) >> 8) + ((dp * (255 - as)) >> 8) + ((sp * (255 - da)) >> 8);
        break;
      default:
        o = ((dp * (255 - as)) >> 8) + sp;
        break;
    }
    // The quotient can pass 255 when the destination was nearly transparent; keep a byte.
    const int32_t v = static_cast<int32_t>(static_cast<float>(o) / scale);
    out |= static_cast<uint32_t>(std::clamp(v, 0, 255)) << shift;
  }
  return out;
}

void blendRowAlphaTarget(uint32_t* dst, const uint32_t* src, int32_t count, const BlendParams& p) {
  for (int32_t i = 0; i < count; ++i) dst[i] = blendPixelAlphaTarget(dst[i], src[i], p);
}

SimdLevel detectSimdLevel() {
  // Detected once, on the first call; C++ makes the initialisation of a static local run a single
  // time even when threads race.
  static const SimdLevel best = [] {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return SimdLevel::kAvx2;
    if (__builtin_cpu_supports("sse2")) return SimdLevel::kSse2;
#endif
    return SimdLevel::kScalar;
  }();
  return best;
}

SimdLevel getSimdLevel() {
  int32_t level = gSimdLevel.load(std::memory_order_relaxed);
  // Two threads arriving here together both store the same detected value.
  if (level < 0) {
    level = static_cast<int32_t>(detectSimdLevel());
    gSimdLevel.store(level, std::memory_order_relaxed);
  }
  return static_cast<SimdLevel>(level);
}

void setSimdLevel(SimdLevel level) {
  // Never above what the processor runs.
  const SimdLevel best = detectSimdLevel();
  // Levels are compared by their enum values. For example, kAvx2 asked for on a processor with
  // only SSE2 becomes kSse2.
  if (static_cast<int32_t>(level) > static_cast<int32_t>(best)) level = best;
  gSimdLevel.store(static_cast<int32_t>(level), std::memory_order_relaxed);
}

void blendRowOpaqueAt(SimdLevel level, uint32_t* dst, const uint32_t* src, int32_t count,
                      const BlendParams& p) {
#if defined(__x86_64__) || defined(__i386__)
  // AVX2 needs both the request and the processor. A requested AVX2 that the processor lacks falls
  // through to SSE2.
  if (level == SimdLevel::kAvx2 && detectSimdLevel() == SimdLevel::kAvx2) {
    simd::blendRowOpaqueAvx2(dst, src, count, p);
    return;
  }
  if (level != SimdLevel::kScalar) {
    simd::blendRowOpaqueSse2(dst, src, count, p);
    return;
  }
#else
  (void)level;
#endif
  blendRowOpaqueScalar(dst, src, count, p);
}

void blendRowOpaque(uint32_t* dst, const uint32_t* src, int32_t count, const BlendParams& p) {
  blendRowOpaqueAt(getSimdLevel(), dst, src, count, p);
}

void blendSurfaceAt(ISurface& dest, ISurface& source, int32_t left, int32_t top,
                    const BlendParams& p) {
  // Only 4-byte pixels are handled; anything else draws nothing.
  if (dest.getBytesPerPixel() != 4 || source.getBytesPerPixel() != 4) return;
  // Clipping is done in 64 bits so that left plus the width cannot overflow. For example, a
  // 100-wide destination, left=-30 and a 50-wide source give x0=0, x1=20, count 20, and source
  // column 30.
  const int64_t x0 = std::max<int64_t>(0, left);
  const int64_t y0 = std::max<int64_t>(0, top);
  const int64_t x1 = std::min<int64_t>(dest.getWidth(), int64_t(left) + source.getWidth());
  const int64_t y1 = std::min<int64_t>(dest.getHeight(), int64_t(top) + source.getHeight());
  if (x0 >= x1 || y0 >= y1) return;
  const bool alphaTarget = dest.getFormat() == kSurfaceArgb32;
  const int32_t count = int32_t(x1 - x0);
  for (int64_t y = y0; y < y1; ++y) {
    uint8_t* d = dest.getRow(int32_t(y));
    uint8_t* s = source.getRow(int32_t(y - top));
    // A missing row stops the whole blit; the rows already drawn stay drawn.
    if (!d || !s) return;
    uint32_t* dst = reinterpret_cast<uint32_t*>(d) + x0;
    const uint32_t* src = reinterpret_cast<const uint32_t*>(s) + (x0 - left);
    if (alphaTarget) {
      blendRowAlphaTarget(dst, src, count, p);
    } else {
      blendRowOpaque(dst, src, count, p);
    }
  }
}

}  // namespace velmora
