/*
 * Text codecs for the variable operations: percent-encoding and decoding of URL text, base64, HMAC
 * with SHA-1, and numeric character references turned into UTF-8. All of them work on raw bytes. A
 * local SHA-1 wrapper over boost produces the 20-byte digest that the HMAC needs.
 */
#include "variables/text_codecs.h"

#include <array>
#include <boost/uuid/detail/sha1.hpp>
#include <cstdint>

#include "file/encoding.h"

namespace velmora {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// boost returns five 32-bit words; each is written most significant byte first to form the 20-byte
// digest.
std::array<unsigned char, 20> sha1(std::string_view bytes) {
  boost::uuids::detail::sha1 hash;
  hash.process_bytes(bytes.data(), bytes.size());
  boost::uuids::detail::sha1::digest_type words;
  hash.get_digest(words);
  std::array<unsigned char, 20> digest{};
  for (int i = 0; i < 5; ++i) {
    uint32_t w = static_cast<uint32_t>(words[i]);
    digest[i * 4] = static_cast<unsigned char>(w >> 24);
    digest[i * 4 + 1] = static_cast<unsigned char>(w >> 16);
    digest[i * 4 + 2] = static_cast<unsigned char>(w >> 8);
    digest[i * 4 + 3] = static_cast<unsigned char>(w);
  }
  return digest;
}

}  // namespace

std::string urlEncode(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    // Only unreserved characters pass through. Every other byte, including each byte of a
    // multibyte character, becomes %XX in upper case, so a space gives %20.
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string urlDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char c = text[i];
    // A plus sign decodes to a space, as in form encoding.
    if (c == '+') {
      out += ' ';
      ++i;
    } else if (c == '%') {
      // The two characters after "%" are always consumed, as far as the text goes.
      std::size_t end = std::min(i + 3, text.size());
      int value = 0;
      // Digits are read until a non-hex character, so %41 gives A, while %4G gives the byte 4 and
      // still drops the G. A % at the very end yields a zero byte.
      for (std::size_t k = i + 1; k < end; ++k) {
        int d = hexValue(text[k]);
        if (d < 0) break;
        value = value * 16 + d;
      }
      out += static_cast<char>(value);
      i = end;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

std::string base64Encode(std::string_view bytes) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Every started group of three bytes becomes four characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t v = (static_cast<unsigned char>(bytes[i]) << 16) |
                 (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                 static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  std::size_t rest = bytes.size() - i;
  // One leftover byte gives two characters and ==, two leftover bytes give three characters and =;
  // M, for instance, becomes TQ==.
  if (rest > 0) {
    uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (rest == 2) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string hmacSha1(std::string_view message, std::string_view key) {
  constexpr std::size_t kBlock = 64;
  std::array<unsigned char, kBlock> block{};
  // Keys longer than the 64-byte block are replaced by their SHA-1 digest; shorter keys are
  // zero-padded by block's initialisation.
  if (key.size() > kBlock) {
    auto digest = sha1(key);
    std::copy(digest.begin(), digest.end(), block.begin());
  } else {
    std::copy(key.begin(), key.end(), block.begin());
  }
  std::string inner(kBlock, '\0');
  std::string outer(kBlock, '\0');
  for (std::size_t i = 0; i < kBlock; ++i) {
    inner[i] = static_cast<char>(block[i] ^ 0x36);
    outer[i] = static_cast<char>(block[i] ^ 0x5C);
  }
  inner.append(message);
  auto innerDigest = sha1(inner);
  outer.append(reinterpret_cast<const char*>(innerDigest.data()), innerDigest.size());
  auto digest = sha1(outer);
  // The 20 raw digest bytes are returned, not a hex or base64 text.
  return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

std::string characterReferencesToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // Only &# starts a reference; any other byte is copied as it is.
    if (text[i] != '&' || i + 1 >= text.size() || text[i + 1] != '#') {
      out += text[i++];
      continue;
    }
    i += 2;
    int base = 10;
    if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
      base = 16;
      ++i;
    }
    uint32_t value = 0;  // unsigned, so long numbers wrap instead of overflowing
    for (; i < text.size(); ++i) {
      int d = hexValue(text[i]);
      // hexValue serves both bases, and d >= base rejects a to f in a decimal number, so &#65; and
      // &#x41; both give A.
      if (d < 0 || d >= base) break;
      value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
    }
    // Only the low 16 bits are kept and emitted as one UTF-16 unit.
    out += utf16ToUtf8(std::u16string(1, static_cast<char16_t>(value & 0xFFFF)));
    if (i < text.size()) ++i;  // the character that ended the number, normally ";"
  }
  return out;
}

}  // namespace velmora
