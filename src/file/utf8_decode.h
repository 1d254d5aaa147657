#pragma once
// One UTF-8 sequence at a position, shared by the converter and the code detector.

#include <cstddef>
#include <string_view>

namespace velmora {

struct Utf8Sequence {
  enum Status { kValid, kMalformed, kTruncated } status = kMalformed;
  char32_t codePoint = 0;
  std::size_t length = 0;  // bytes of a valid sequence
};

// Decodes the sequence starting at text[i] (a byte >= 0x80). kTruncated: a well-formed
// start that the end of the text cuts off; kMalformed: anything else that is not valid
// (overlong forms, surrogates and values above U+10FFFF included).
inline Utf8Sequence decodeUtf8At(std::string_view text, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b = at(i);
  Utf8Sequence seq;
  char32_t minimum = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    seq.length = 2, seq.codePoint = b & 0x1F, minimum = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    seq.length = 3, seq.codePoint = b & 0x0F, minimum = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    seq.length = 4, seq.codePoint = b & 0x07, minimum = 0x10000;
  } else {
    return seq;
  }
  for (std::size_t k = 1; k < seq.length; ++k) {
    if (i + k >= text.size()) {
      seq.status = Utf8Sequence::kTruncated;
      return seq;
    }
    if ((at(i + k) & 0xC0) != 0x80) return seq;
    seq.codePoint = (seq.codePoint << 6) | (at(i + k) & 0x3F);
  }
  const char32_t cp = seq.codePoint;
  if (cp >= minimum && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) {
    seq.status = Utf8Sequence::kValid;
  }
  return seq;
}

}  // namespace velmora
