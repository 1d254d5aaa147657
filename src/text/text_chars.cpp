/*
 * Steps through text one character at a time, using the lead byte and the charset to get each
 * character's length. It also builds the default sets of characters that must not begin or end a
 * line. Both defaults share the ASCII part, and the Japanese part is added only for UTF-8 and
 * Shift_JIS.
 */
#include "text/text_chars.h"

#include <algorithm>

#include "file/encoding.h"
#include "file/process_state.h"

namespace velmora {

namespace {

constexpr std::string_view kHeadAscii = "!?%)]},.:;";
constexpr std::string_view kHeadJapanese = "、。，．・：；！？」』）｝〕］】";
constexpr std::string_view kFootAscii = "([{";
constexpr std::string_view kFootJapanese = "「『（｛〔［【";

// The Japanese literals are UTF-8, so Shift_JIS needs them converted before splitting. Any other
// charset gets only the ASCII characters.
TextCharSet defaultSet(std::string_view ascii, std::string_view japanese, int charset) {
  TextCharSet set = textCharSet(ascii, charset);
  if (charset == kCharsetUtf8) {
    set.merge(textCharSet(japanese, charset));
  } else if (charset == kCharsetSjis) {
    set.merge(textCharSet(utf8ToSjis(japanese), charset));
  }
  return set;
}

}  // namespace

// The lead byte gives the extra bytes of the character. The clamp keeps a cut-off character inside
// the text: with 5 bytes, at 4 and a 3-byte lead, the result is 1.
std::size_t textCharLength(std::string_view text, std::size_t at, int charset) {
  if (at >= text.size()) return 0;
  const std::size_t length =
      1 + static_cast<std::size_t>(leadExtra(static_cast<unsigned char>(text[at]), charset));
  return std::min(length, text.size() - at);
}

std::vector<std::string> splitTextChars(std::string_view text, int charset) {
  std::vector<std::string> chars;
  // textCharLength returns at least 1 while at is inside the text, so this loop always advances.
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = textCharLength(text, at, charset);
    chars.emplace_back(text.substr(at, length));
    at += length;
  }
  return chars;
}

// Duplicate characters collapse into one set entry.
TextCharSet textCharSet(std::string_view text, int charset) {
  TextCharSet set;
  for (std::string& c : splitTextChars(text, charset)) set.insert(std::move(c));
  return set;
}

TextCharSet defaultHeadChars(int charset) { return defaultSet(kHeadAscii, kHeadJapanese, charset); }

TextCharSet defaultFootChars(int charset) { return defaultSet(kFootAscii, kFootJapanese, charset); }

}  // namespace velmora
