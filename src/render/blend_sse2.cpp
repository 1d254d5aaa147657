/*
 * Supplies the SSE2 build of the opaque-target row blend by binding the generic vector macros to
 * 128-bit intrinsics, four pixels per vector, and expanding the shared kernel. The helpers build
 * the alpha lanes with 32-bit shifts and masks. On builds that are not x86, the name forwards to
 * the scalar row function.
 */
#include "render/blend.h"

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>

namespace velmora::simd {

#define VEC __m128i
#define ATTR __attribute__((target("sse2")))
#define KERNEL_NAME blendRowOpaqueSse2
#define PIXELS 4
#define LOADU(p) _mm_loadu_si128(reinterpret_cast<const __m128i*>(p))
#define STOREU(p, v) _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v)
#define SET1_32 _mm_set1_epi32
#define ADD16 _mm_add_epi16
#define SUB16 _mm_sub_epi16
#define MULHI16 _mm_mulhi_epi16
#define MULHIU16 _mm_mulhi_epu16
#define SLLI16 _mm_slli_epi16
#define SRLI16 _mm_srli_epi16
#define OR _mm_or_si128
#define AND _mm_and_si128
#define XOR _mm_xor_si128
#define ADDSU8 _mm_adds_epu8
#define SUB8 _mm_sub_epi8
#define CMPEQ32 _mm_cmpeq_epi32

namespace {

// SSE2 has no byte shuffle: the alpha << 8 lanes come from 32-bit shifts.
ATTR inline VEC alphaHi8(VEC s) {
  // Example: 0x80112233 >> 16 is 0x8011, masked to 0x8000, which is alpha << 8 in the low 16 bits
  // of each pixel.
  return _mm_and_si128(_mm_srli_epi32(s, 16), _mm_set1_epi32(0xFF00));
}

ATTR inline VEC alphaLo8(VEC s) {
  const VEC h = alphaHi8(s);
  return _mm_or_si128(h, _mm_slli_epi32(h, 16));
}

ATTR inline VEC alphaHi7(VEC s) {
  // Shifting by 17 and masking with 0x7F80 gives alpha << 7, so an alpha of 0xFF becomes 32640.
  return _mm_and_si128(_mm_srli_epi32(s, 17), _mm_set1_epi32(0x7F80));
}

ATTR inline VEC alphaLo7(VEC s) {
  const VEC h = alphaHi7(s);
  return _mm_or_si128(h, _mm_slli_epi32(h, 16));
}

ATTR inline VEC select(VEC mask, VEC a, VEC b) {
  // This select is bitwise, so it matches a byte-wise select only when each mask byte is all ones
  // or all zeros.
  return _mm_or_si128(_mm_and_si128(mask, b), _mm_andnot_si128(mask, a));
}

ATTR inline bool allTransparent(VEC s) {
  const VEC alpha = _mm_and_si128(s, _mm_set1_epi32(static_cast<int32_t>(0xFF000000u)));
  // The comparison marks each pixel whose alpha byte is zero, and a movemask of 0xFFFF means all
  // four are marked.
  return _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128())) == 0xFFFF;
}

}  // namespace

#include "render/blend_kernel.inc"

}  // namespace velmora::simd

#else

namespace velmora::simd {
void blendRowOpaqueSse2(uint32_t* dst, const uint32_t* src, int32_t count, const BlendParams& p) {
  blendRowOpaqueScalar(dst, src, count, p);
}
}  // namespace velmora::simd

#endif
