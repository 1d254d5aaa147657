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
#define SET1_16 _mm_set1_epi16
#define SET1_32 _mm_set1_epi32
#define ZERO _mm_setzero_si128
#define ADD16 _mm_add_epi16
#define SUB16 _mm_sub_epi16
#define MIN16 _mm_min_epi16
#define MULHI16 _mm_mulhi_epi16
#define MULLO16 _mm_mullo_epi16
#define SLLI16 _mm_slli_epi16
#define SRLI16 _mm_srli_epi16
#define OR _mm_or_si128
#define AND _mm_and_si128
#define ANDNOT _mm_andnot_si128
#define UNPACKLO8 _mm_unpacklo_epi8
#define UNPACKHI8 _mm_unpackhi_epi8
#define PACKUS16 _mm_packus_epi16
#define SHUFLO _mm_shufflelo_epi16
#define SHUFHI _mm_shufflehi_epi16
#define CMPEQ32 _mm_cmpeq_epi32
#include "render/blend_kernel.inc"

}  // namespace velmora::simd

#else

namespace velmora::simd {
void blendRowOpaqueSse2(uint32_t* dst, const uint32_t* src, int32_t count, const BlendParams& p) {
  blendRowOpaqueScalar(dst, src, count, p);
}
}  // namespace velmora::simd

#endif
