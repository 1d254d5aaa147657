#pragma once
// Characters of a text layer's text: stepping through a string one character at a time in
// the layer's charset, and the default sets of characters that must not begin or end a
// line.

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

using TextCharSet = std::set<std::string, std::less<>>;

// Bytes of the character at `at`, never running past the end (a truncated multibyte
// character is taken as far as it goes). 0 at the end of the text.
std::size_t textCharLength(std::string_view text, std::size_t at, int charset);
// Every character of text, in order.
std::vector<std::string> splitTextChars(std::string_view text, int charset);
// The characters of text as a set.
TextCharSet textCharSet(std::string_view text, int charset);

// Characters that must not begin a line: ASCII closing punctuation everywhere, and the
// Japanese ones in Shift_JIS and UTF-8.
TextCharSet defaultHeadChars(int charset);
// Characters that must not end a line: opening brackets, likewise.
TextCharSet defaultFootChars(int charset);

}  // namespace velmora
