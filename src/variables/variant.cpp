/*
 * Implements the variant's two-way conversion. Each value holds its primary form and fills the
 * other form lazily in mutable members, and every setter marks that cached form stale. parseInt
 * reproduces strtoul-style parsing on a string_view with 32-bit saturation. isNumericText gives
 * the stricter test that equalsInt relies on.
 */
#include "variables/variant.h"

#include <charconv>

namespace velmora {

namespace {

// Accepts space and the control characters tab through carriage return.
bool isSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int digitValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  // 99 is at least any base used here, so the digit loop stops at any non-alphanumeric byte.
  return 99;
}

bool isHexPrefix(std::string_view text, std::size_t at) {
  return text.size() >= at + 2 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X');
}

}  // namespace

const std::string& CVariant::toString() const {
  if (!isString_ && !cacheValid_) {
    char digits[16];
    // Sixteen bytes hold any int32_t in decimal; the longest, -2147483648, takes 11.
    auto end = std::to_chars(digits, digits + sizeof digits, number_).ptr;
    text_.assign(digits, end);
    cacheValid_ = true;
  }
  return text_;
}

int32_t CVariant::toInt() const {
  if (isString_ && !cacheValid_) {
    number_ = parseInt(text_);
    cacheValid_ = true;
  }
  return number_;
}

// Clearing cacheValid_ makes the next toInt reparse the new text.
void CVariant::setString(std::string_view text) {
  text_.assign(text.data(), text.size());
  isString_ = true;
  cacheValid_ = false;
}

void CVariant::setInt(int32_t n) {
  number_ = n;
  isString_ = false;
  cacheValid_ = false;
}

bool CVariant::isNumeric() const { return !isString_ || isNumericText(text_); }

int32_t CVariant::parseInt(std::string_view text) {
  // The base is chosen from the text as stored; the parse itself follows strtoul.
  int base = isHexPrefix(text, 0) ? 16 : 10;
  std::size_t i = 0;
  while (i < text.size() && isSpace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // strtoul takes "0x" only when a hex digit follows it.
  if (base == 16 && isHexPrefix(text, i) && i + 2 < text.size() &&
      digitValue(static_cast<unsigned char>(text[i + 2])) < 16) {
    i += 2;
  }
  uint64_t value = 0;
  bool overflow = false;
  for (; i < text.size(); ++i) {
    int d = digitValue(static_cast<unsigned char>(text[i]));
    if (d >= base) break;
    value = value * base + d;
    // Clamping at each step keeps value * base inside 64 bits. "4294967296" saturates to all ones,
    // which reads back as -1.
    if (value > 0xFFFFFFFFull) {
      overflow = true;
      value = 0xFFFFFFFFull;
    }
  }
  uint32_t bits = static_cast<uint32_t>(value);
  if (overflow)
    bits = 0xFFFFFFFFu;  // strtoul saturates before the sign is applied
  else if (negative)
    bits = 0u - bits;
  return static_cast<int32_t>(bits);
}

bool CVariant::isNumericText(std::string_view text) {
  if (text.empty()) return false;
  if (isHexPrefix(text, 0)) {
    for (std::size_t i = 2; i < text.size(); ++i) {
      if (digitValue(static_cast<unsigned char>(text[i])) >= 16) return false;
    }
    return true;
  }
  std::size_t i = text[0] == '-' ? 1 : 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

}  // namespace velmora
