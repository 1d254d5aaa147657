#pragma once
// Character-code toolkit: conversions, detection and the multibyte stepping rule.

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

// Code numbers of convertCode / detectCode.
enum EncodingCode : int {
  kCodeNone = 0,
  kCodeAscii = 2,
  kCodeSjis = 3,
  kCodeJis = 4,
  kCodeEucJp = 5,
  kCodeUtf8 = 7,
  kCodeUtf16BE = 8,
  kCodeUtf16LE = 9,
  kCodeUtf32BE = 10,
  kCodeUtf32LE = 11,
};

// Converted text; the input unchanged when from == to or the pair is unsupported.
// UTF-16 results are byte strings in the named byte order.
std::string convertCode(std::string_view text, int from, int to);
int detectCode(std::string_view text, std::size_t limit);

std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);
std::u16string sjisToUtf16(std::string_view text);
std::string utf16ToSjis(std::u16string_view text);
std::string utf8ToSjis(std::string_view text);
std::string sjisToUtf8(std::string_view text);

// Trail bytes that follow byte b in one character of the given file-name charset.
int leadExtra(unsigned char b, int charset);
std::size_t countCharacters(std::string_view text, int charset);
std::string replaceAll(std::string_view text, std::string_view search, std::string_view replacement,
                       int charset);
// ASCII letters upper-cased; bytes of multibyte characters are left alone.
std::string toUpperMultibyte(std::string_view text, int charset);

}  // namespace velmora
