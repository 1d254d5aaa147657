#include "pack/pack_keys.h"

#include <bit>
#include <cstring>
#include <string_view>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define VELMORA_SHA1_X86 1
#endif

namespace velmora {

namespace {

constexpr int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr bool validKeyText(std::string_view text) {
  if (text.size() != 40) return false;
  for (char c : text) {
    if (hexValue(c) < 0) return false;
  }
  return true;
}

static_assert(validKeyText(VELMORA_PACK_INDEX_KEY),
              "VELMORA_PACK_INDEX_KEY must be 40 hexadecimal digits");

constexpr CPackKey parseKey(std::string_view text) {
  CPackKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) {
    key[i] = static_cast<uint8_t>(hexValue(text[2 * i]) * 16 + hexValue(text[2 * i + 1]));
  }
  return key;
}

using Sha1Blocks = void (*)(uint32_t state[5], const uint8_t* data, std::size_t blocks);

uint32_t loadBigEndian(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}

// FIPS 180-1 compression over whole 64-byte blocks, one word at a time.
void sha1BlocksPortable(uint32_t state[5], const uint8_t* data, std::size_t blocks) {
  for (; blocks > 0; --blocks, data += 64) {
    uint32_t w[16];
    for (int i = 0; i < 16; ++i) w[i] = loadBigEndian(data + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    auto round = [&](int t, uint32_t f, uint32_t k) {
      if (t >= 16) {
        w[t & 15] = std::rotl(w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ w[t & 15], 1);
      }
      const uint32_t next = std::rotl(a, 5) + f + e + k + w[t & 15];
      e = d;
      d = c;
      c = std::rotl(b, 30);
      b = a;
      a = next;
    };
    // Unrolled, the message words stay in registers.
#pragma GCC unroll 20
    for (int t = 0; t < 20; ++t) round(t, d ^ (b & (c ^ d)), 0x5A827999u);
#pragma GCC unroll 20
    for (int t = 20; t < 40; ++t) round(t, b ^ c ^ d, 0x6ED9EBA1u);
#pragma GCC unroll 20
    for (int t = 40; t < 60; ++t) round(t, (b & c) | (d & (b | c)), 0x8F1BBCDCu);
#pragma GCC unroll 20
    for (int t = 60; t < 80; ++t) round(t, b ^ c ^ d, 0xCA62C1D6u);
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
  }
}

#ifdef VELMORA_SHA1_X86
// SHA extensions (leaf 7, EBX bit 29) plus the SSSE3 and SSE4.1 the path also uses (leaf
// 1, ECX bits 9 and 19). CPUID directly: not every compiler knows "sha" as a feature name.
bool cpuHasSha() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & (1u << 9)) || !(c & (1u << 19))) return false;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  return (b & (1u << 29)) != 0;
}

// One group of four rounds' inputs for the SHA-instruction path. Message words M[g] (four
// words each) follow M[g] = msg2(msg1(M[g-4], M[g-3]) ^ M[g-2], M[g-1]); E for the next four
// rounds comes from A four rounds earlier (sha1nexte).
__attribute__((target("sha,sse4.1,ssse3"))) inline __m128i sha1GroupInput(int g, __m128i (&m)[4],
                                                                          __m128i e,
                                                                          const __m128i& previous,
                                                                          const uint8_t* data) {
  const __m128i byteSwap = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
  __m128i& word = m[g & 3];
  if (g < 4) {
    word = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * g)),
                            byteSwap);
  } else {
    word = _mm_sha1msg2_epu32(
        _mm_xor_si128(_mm_sha1msg1_epu32(word, m[(g + 1) & 3]), m[(g + 2) & 3]), m[(g + 3) & 3]);
  }
  return g == 0 ? _mm_add_epi32(e, word) : _mm_sha1nexte_epu32(previous, word);
}

// Twenty rounds (five groups) with one round function; it is an immediate operand, hence
// a template.
template <int Function>
__attribute__((target("sha,sse4.1,ssse3"))) inline void sha1Rounds(__m128i (&m)[4], __m128i& e,
                                                                   __m128i& previous, __m128i& abcd,
                                                                   const uint8_t* data) {
  for (int g = Function * 5; g < Function * 5 + 5; ++g) {
    e = sha1GroupInput(g, m, e, previous, data);
    previous = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, e, Function);
  }
}

// The same compression with the CPU's SHA instructions: four rounds per instruction.
__attribute__((target("sha,sse4.1,ssse3"))) void sha1BlocksHardware(uint32_t state[5],
                                                                    const uint8_t* data,
                                                                    std::size_t blocks) {
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
  __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
  for (; blocks > 0; --blocks, data += 64) {
    const __m128i abcdSaved = abcd;
    __m128i m[4];
    __m128i previous = abcd;
    __m128i e = e0;
    sha1Rounds<0>(m, e, previous, abcd, data);
    sha1Rounds<1>(m, e, previous, abcd, data);
    sha1Rounds<2>(m, e, previous, abcd, data);
    sha1Rounds<3>(m, e, previous, abcd, data);
    e0 = _mm_sha1nexte_epu32(previous, e0);
    abcd = _mm_add_epi32(abcd, abcdSaved);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
  state[4] = static_cast<uint32_t>(_mm_extract_epi32(e0, 3));
}
#endif

// Whole blocks straight from the data, then the padded tail (0x80, zeros, bit length).
CPackKey sha1Digest(const void* data, std::size_t size, Sha1Blocks blocks) {
  uint32_t state[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
  const auto* bytes = static_cast<const uint8_t*>(data);
  const std::size_t whole = size / 64;
  if (whole > 0) blocks(state, bytes, whole);
  uint8_t tail[128] = {};
  const std::size_t rest = size - whole * 64;
  if (rest > 0) std::memcpy(tail, bytes + whole * 64, rest);
  tail[rest] = 0x80;
  const std::size_t tailLength = rest < 56 ? 64 : 128;
  const uint64_t bits = static_cast<uint64_t>(size) * 8;
  for (int i = 0; i < 8; ++i) tail[tailLength - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
  blocks(state, tail, tailLength / 64);
  CPackKey digest{};
  for (std::size_t i = 0; i < 5; ++i) {
    for (std::size_t b = 0; b < 4; ++b)
      digest[i * 4 + b] = static_cast<uint8_t>(state[i] >> (24 - 8 * b));
  }
  return digest;
}

}  // namespace

const CPackKey& packIndexKey() {
  static constexpr CPackKey key = parseKey(VELMORA_PACK_INDEX_KEY);
  return key;
}

CPackKey sha1Digest(const void* data, std::size_t size) {
#ifdef VELMORA_SHA1_X86
  // The data key hashes the whole index (megabytes for big archives) on every load.
  static const bool hardware = cpuHasSha();
  if (hardware) return sha1Digest(data, size, sha1BlocksHardware);
#endif
  return sha1Digest(data, size, sha1BlocksPortable);
}

CPackKey sha1DigestPortable(const void* data, std::size_t size) {
  return sha1Digest(data, size, sha1BlocksPortable);
}

void xorWithKey(void* data, std::size_t size, const CPackKey& key, int64_t position) {
  // The key repeated over 40 words (160 bytes, a multiple of 20), so whole words can be
  // XORed at a time; large entries are descrambled at memory speed.
  constexpr std::size_t kSpan = 160;
  const std::size_t phase = static_cast<std::size_t>(((position % 20) + 20) % 20);
  uint8_t pattern[kSpan];
  for (std::size_t i = 0; i < kSpan; ++i) pattern[i] = key[(phase + i) % 20];
  auto* bytes = static_cast<uint8_t*>(data);
  std::size_t i = 0;
  for (; i + kSpan <= size; i += kSpan) {
    for (std::size_t w = 0; w < kSpan; w += 8) {
      uint64_t a;
      uint64_t b;
      std::memcpy(&a, bytes + i + w, 8);
      std::memcpy(&b, pattern + w, 8);
      a ^= b;
      std::memcpy(bytes + i + w, &a, 8);
    }
  }
  for (std::size_t k = 0; i < size; ++i, ++k) bytes[i] ^= pattern[k];
}

}  // namespace velmora
