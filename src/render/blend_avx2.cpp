/*
 * Supplies the AVX2 build of the opaque-target row blend. The macros below bind the generic vector
 * names to 256-bit AVX2 intrinsics, eight pixels per vector. The shared kernel included at the end
 * expands them into blendRowOpaqueAvx2. The helpers in the anonymous namespace are the parts that
 * differ per instruction set. On builds that are not x86, the same name forwards to the scalar row
 * function, so callers still link and get the same results.
 */
#include "render/blend.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace velmora::simd {

#define VEC __m256i
// The target attribute lets these functions use AVX2 without compiling the whole program for it,
// so they may run only on processors that support AVX2.
#define ATTR __attribute__((target("avx2")))
#define KERNEL_NAME blendRowOpaqueAvx2
#define PIXELS 8
#define LOADU(p) _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))
#define STOREU(p, v) _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v)
#define SET1_32 _mm256_set1_epi32
#define ADD16 _mm256_add_epi16
#define SUB16 _mm256_sub_epi16
#define MULHI16 _mm256_mulhi_epi16
#define MULHIU16 _mm256_mulhi_epu16
#define SLLI16 _mm256_slli_epi16
#define SRLI16 _mm256_srli_epi16
#define OR _mm256_or_si256
#define AND _mm256_and_si256
#define XOR _mm256_xor_si256
#define ADDSU8 _mm256_adds_epu8
#define SUB8 _mm256_sub_epi8
#define CMPEQ32 _mm256_cmpeq_epi32
#define MADDUBS _mm256_maddubs_epi16
#define UNPACKLO8 _mm256_unpacklo_epi8
#define UNPACKHI8 _mm256_unpackhi_epi8
#define PACKUS16 _mm256_packus_epi16
#define ADD8 _mm256_add_epi8
#define SET1_64 _mm256_set1_epi64x
// Masked-off lanes are neither read nor written, so a row tail shorter than eight pixels is
// handled without touching memory past the row's end.
#define MASKLOAD(p, m) _mm256_maskload_epi32(reinterpret_cast<const int*>(p), m)
#define MASKSTORE(p, m, v) _mm256_maskstore_epi32(reinterpret_cast<int*>(p), m, v)
// All bits set in the first n lanes (0 < n < 8).
#define TAIL_MASK(n) \
  _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7))

namespace {

// Byte shuffles that spread each pixel's alpha (byte 3) as alpha << 8 over 16-bit lanes.
ATTR inline VEC alphaLo8(VEC s) {
  // A shuffle index with its top bit set (-128) writes a zero byte. Each 16-bit lane therefore
  // gets zero in its low byte and the alpha byte in its high byte, and each pixel's alpha fills
  // two adjacent lanes.
  const VEC spread =
      _mm256_setr_epi8(-128, 3, -128, 3, -128, 7, -128, 7, -128, 11, -128, 11, -128, 15, -128, 15,
                       -128, 3, -128, 3, -128, 7, -128, 7, -128, 11, -128, 11, -128, 15, -128, 15);
  return _mm256_shuffle_epi8(s, spread);
}

ATTR inline VEC alphaHi8(VEC s) {
  const VEC spread = _mm256_setr_epi8(-128, 3, -128, -128, -128, 7, -128, -128, -128, 11, -128,
                                      -128, -128, 15, -128, -128, -128, 3, -128, -128, -128, 7,
                                      -128, -128, -128, 11, -128, -128, -128, 15, -128, -128);
  return _mm256_shuffle_epi8(s, spread);
}

// Interleaving takes pixels 0, 1 (lo) or 2, 3 (hi) of each 128-bit half, four lanes each.
ATTR inline VEC alphaPairLo7(VEC s) {
  const VEC spread = _mm256_setr_epi8(-128, 3, -128, 3, -128, 3, -128, -128, -128, 7, -128, 7, -128,
                                      7, -128, -128, -128, 3, -128, 3, -128, 3, -128, -128, -128, 7,
                                      -128, 7, -128, 7, -128, -128);
  // Each pixel's alpha goes to its three colour lanes and zero to its alpha lane. The shift by one
  // gives alpha << 7, at most 32640, which stays positive as a signed 16-bit value.
  return _mm256_srli_epi16(_mm256_shuffle_epi8(s, spread), 1);
}

ATTR inline VEC alphaPairHi7(VEC s) {
  const VEC spread = _mm256_setr_epi8(-128, 11, -128, 11, -128, 11, -128, -128, -128, 15, -128, 15,
                                      -128, 15, -128, -128, -128, 11, -128, 11, -128, 11, -128,
                                      -128, -128, 15, -128, 15, -128, 15, -128, -128);
  return _mm256_srli_epi16(_mm256_shuffle_epi8(s, spread), 1);
}

// blendv takes b in bytes whose mask byte has its top bit set, else a.
ATTR inline VEC select(VEC mask, VEC a, VEC b) { return _mm256_blendv_epi8(a, b, mask); }

ATTR inline bool allTransparent(VEC s) {
  // testz is nonzero only when every pixel's alpha byte is zero.
  return _mm256_testz_si256(s, _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u))) != 0;
}

}  // namespace

#include "render/blend_kernel.inc"

}  // namespace velmora::simd

#else

namespace velmora::simd {
void blendRowOpaqueAvx2(uint32_t* dst, const uint32_t* src, int32_t count, const BlendParams& p) {
  blendRowOpaqueScalar(dst, src, count, p);
}
}  // namespace velmora::simd

#endif
