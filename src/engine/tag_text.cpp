/*
 * Converts tag records to text and back. logTagText and traceParamText write a CScriptBlock's name
 * and parameters for the log and the trace, quoting each value exactly as stored, with no
 * escaping. parseTagData does the reverse: it splits comma-separated data into a name followed by
 * key/value pairs.
 */
#include "engine/tag_text.h"

#include <vector>

#include "file/encoding.h"

namespace velmora {

std::string logTagText(const CScriptBlock& tag) {
  std::string text = "[" + tag.name;
  for (const auto& [key, value] : tag.params) {
    text += ' ';
    text += key;
    text += "=\"";
    text += value;
    text += '"';
  }
  text += "] ";
  return text;
}

std::string traceParamText(const CScriptBlock& raw, const CScriptBlock& dereferenced) {
  std::string text;
  for (const auto& [key, value] : raw.params) {
    text += ' ';
    text += key;
    text += "=\"";
    text += value;
    text += '"';
    // A raw value starting with '$' was dereferenced, so its resolved value follows in
    // parentheses. The parentheses are empty if the dereferenced record has no such key.
    if (!value.empty() && value.front() == '$') {
      const auto found = dereferenced.params.find(key);
      text += '(';
      if (found != dereferenced.params.end()) text += found->second;
      text += ')';
    }
  }
  return text;
}

std::optional<CScriptBlock> parseTagData(std::string_view data, int charset) {
  std::vector<std::string> pieces(1);
  for (std::size_t i = 0; i < data.size();) {
    const unsigned char c = static_cast<unsigned char>(data[i]);
    // A backslash is dropped and the character after it is copied literally. A backslash at the
    // very end has nothing after it, so it is kept as an ordinary character.
    if (c == '\\' && i + 1 < data.size()) {
      ++i;
    } else if (c == ',') {
      pieces.emplace_back();
      ++i;
      continue;
    }
    // A whole character, so that a trail byte equal to ',' or '\' is not taken for one.
    const std::size_t length = std::min<std::size_t>(
        1 + leadExtra(static_cast<unsigned char>(data[i]), charset), data.size() - i);
    // The min keeps a lead byte cut off at the end of the data from reaching past it.
    pieces.back().append(data.substr(i, length));
    i += length;
  }
  // A name plus pairs gives an odd count: "a,k,v" gives 3 pieces and one parameter, while "a,k"
  // gives 2 and fails. Empty data still yields one empty piece, so it is rejected explicitly.
  if (data.empty() || pieces.size() % 2 == 0) return std::nullopt;
  CScriptBlock tag;
  tag.name = pieces[0];
  // A later duplicate key overwrites the earlier value.
  for (std::size_t i = 1; i + 1 < pieces.size(); i += 2) tag.params[pieces[i]] = pieces[i + 1];
  return tag;
}

}  // namespace velmora
