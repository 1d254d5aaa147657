// The SHA-1 behind the data key: both the CPU-instruction and the portable forms must give
// the standard digest, or version 4, 5, 8 and 9 archives written elsewhere read as noise
// (the writer here uses the same function, so a round trip alone would not notice).

#include "pack/pack_keys.h"

#include <gtest/gtest.h>

#include <boost/uuid/detail/sha1.hpp>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace velmora {
namespace {

std::string hex(const CPackKey& key) {
  std::string out;
  char digits[3];
  for (uint8_t byte : key) {
    std::snprintf(digits, sizeof(digits), "%02x", byte);
    out += digits;
  }
  return out;
}

CPackKey boostDigest(const uint8_t* data, std::size_t size) {
  boost::uuids::detail::sha1 sha;
  sha.process_bytes(data, size);
  unsigned int words[5];
  sha.get_digest(words);
  CPackKey digest{};
  for (std::size_t i = 0; i < 20; ++i)
    digest[i] = static_cast<uint8_t>(words[i / 4] >> (24 - 8 * (i % 4)));
  return digest;
}

TEST(PackKeys, Sha1StandardVectors) {
  const std::string million(1000000, 'a');
  const std::pair<std::string, const char*> cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {million, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const auto& [text, digest] : cases) {
    EXPECT_EQ(hex(sha1Digest(text.data(), text.size())), digest) << text.size();
    EXPECT_EQ(hex(sha1DigestPortable(text.data(), text.size())), digest) << text.size();
  }
}

TEST(PackKeys, Sha1AgreesWithBoostAcrossPaddingBoundariesAndAlignments) {
  std::mt19937 random(7);
  std::vector<uint8_t> data(4096 + 1);
  for (uint8_t& byte : data) byte = static_cast<uint8_t>(random());
  std::vector<std::size_t> sizes;
  for (std::size_t n = 0; n <= 200; ++n) sizes.push_back(n);  // 55/56, 63/64, 119/120 ...
  for (std::size_t n : {511u, 512u, 1000u, 4095u, 4096u}) sizes.push_back(n);
  for (std::size_t size : sizes) {
    for (std::size_t shift : {0u, 1u}) {
      const uint8_t* at = data.data() + shift;
      const std::string expected = hex(boostDigest(at, size));
      ASSERT_EQ(hex(sha1Digest(at, size)), expected) << size << " +" << shift;
      ASSERT_EQ(hex(sha1DigestPortable(at, size)), expected) << size << " +" << shift;
    }
  }
}

}  // namespace
}  // namespace velmora
