#include "render/blend.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace velmora::simd {

#define VEC __m256i
#define ATTR __attribute__((target("avx2")))
#define KERNEL_NAME blendRowOpaqueAvx2
#define PIXELS 8
#define LOADU(p) _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))
#define STOREU(p, v) _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v)
#define SET1_16 _mm256_set1_epi16
#define SET1_32 _mm256_set1_epi32
#define ZERO _mm256_setzero_si256
#define ADD16 _mm256_add_epi16
#define SUB16 _mm256_sub_epi16
#define MIN16 _mm256_min_epi16
#define MULHI16 _mm256_mulhi_epi16
#define MULLO16 _mm256_mullo_epi16
#define SLLI16 _mm256_slli_epi16
#define SRLI16 _mm256_srli_epi16
#define OR _mm256_or_si256
#define AND _mm256_and_si256
#define ANDNOT _mm256_andnot_si256
#define UNPACKLO8 _mm256_unpacklo_epi8
#define UNPACKHI8 _mm256_unpackhi_epi8
#define PACKUS16 _mm256_packus_epi16
#define SHUFLO _mm256_shufflelo_epi16
#define SHUFHI _mm256_shufflehi_epi16
#define CMPEQ32 _mm256_cmpeq_epi32
#include "render/blend_kernel.inc"

}  // namespace velmora::simd

#else

namespace velmora::simd {
void blendRowOpaqueAvx2(uint32_t* dst, const uint32_t* src, int32_t count, const BlendParams& p) {
  blendRowOpaqueScalar(dst, src, count, p);
}
}  // namespace velmora::simd

#endif
