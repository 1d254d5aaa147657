#include "variables/tokenizer.h"

#include "file/encoding.h"

namespace velmora {

namespace {

// The delimiter matches when all its bytes do, or when the text ends while they still do.
bool delimiterAt(std::string_view text, std::size_t at, std::string_view delimiter) {
  if (delimiter.empty()) return false;
  for (std::size_t k = 0; k < delimiter.size(); ++k) {
    if (at + k >= text.size()) return true;
    if (text[at + k] != delimiter[k]) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> tokenize(std::string_view text, std::string_view delimiter,
                                  std::string_view escapes, int charset) {
  std::vector<std::string> pieces(1);
  auto characterEnd = [&](std::size_t at) {
    std::size_t end = at + 1 + leadExtra(static_cast<unsigned char>(text[at]), charset);
    return end < text.size() ? end : text.size();
  };
  std::size_t runStart = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (escapes.find(text[i]) != std::string_view::npos) {
      pieces.back().append(text.substr(runStart, i - runStart));
      ++i;
      runStart = i;
      // Before a line feed the escape just disappears; otherwise the next character is
      // part of the run whatever it is.
      if (i < text.size() && text[i] != '\n') i = characterEnd(i);
      continue;
    }
    if (delimiterAt(text, i, delimiter)) {
      pieces.back().append(text.substr(runStart, i - runStart));
      pieces.emplace_back();
      i += delimiter.size();
      if (i > text.size()) i = text.size();
      runStart = i;
      continue;
    }
    i = characterEnd(i);
  }
  pieces.back().append(text.substr(runStart));
  return pieces;
}

}  // namespace velmora
