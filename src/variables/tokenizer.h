#pragma once
// Splits text at a delimiter string, honouring escape characters and never looking inside
// a multibyte character.

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// n delimiters give n + 1 pieces (empty ones included); an empty text gives one empty
// piece. An escape character is dropped and takes the next character literally (before a
// line feed it is simply dropped). An empty delimiter never matches. charset: 0 Shift_JIS,
// 1 EUC-JP, 2 UTF-8.
std::vector<std::string> tokenize(std::string_view text, std::string_view delimiter,
                                  std::string_view escapes, int charset);

}  // namespace velmora
