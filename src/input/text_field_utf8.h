#pragma once
// Editing typed text, a UTF-8 character at a time, as the text field, the input line and
// the dialog do it.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <string>

namespace velmora {

// Bytes of the character that starts at i, told by its lead byte, never past the end.
inline std::size_t utf8CharacterLength(const std::string& text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  const std::size_t length =
      lead < 0x80 ? 1 : static_cast<std::size_t>(std::max(1, std::countl_one(lead)));
  return std::min(length, text.size() - i);
}

// Backspace: the text is cut into characters from its start and the last one goes.
inline void removeLastUtf8Character(std::string& text) {
  std::size_t last = 0;
  for (std::size_t i = 0; i < text.size(); i += utf8CharacterLength(text, i)) last = i;
  text.resize(last);
}

}  // namespace velmora
