/*
 * Renders a loaded scenario as line-oriented text: labels come first, then one line per tag. Every
 * name, key and value passes through escapeForDump, so no record can spill onto a second line.
 */
#include "script/scenario_dump.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace velmora {

std::string escapeForDump(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        // Remaining control bytes become two hex digits, e.g. byte 0x1B gives "\x1b"; bytes from
        // 0x80 up are copied unchanged.
        if (c < 0x20) {
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += ch;
        }
    }
  }
  return out;
}

std::string dumpScenario(const CScenario& scenario) {
  std::vector<std::pair<std::string, int32_t>> labels(scenario.labels.begin(),
                                                      scenario.labels.end());
  // Sorting the copied pairs fixes the label order regardless of the hash map's iteration order.
  std::sort(labels.begin(), labels.end());
  std::string out;
  for (const auto& [name, index] : labels) {
    out += "*" + escapeForDump(name) + " " + std::to_string(index) + "\n";
  }
  for (std::size_t i = 0; i < scenario.tags.size(); ++i) {
    const CScriptBlock& tag = scenario.tags[i];
    out += std::to_string(i) + " " + std::to_string(tag.line) + " " + escapeForDump(tag.name);
    // params is an ordered map, so keys always print in sorted order.
    for (const auto& [key, value] : tag.params) {
      out += " " + escapeForDump(key) + "=\"" + escapeForDump(value) + "\"";
    }
    out += "\n";
  }
  return out;
}

}  // namespace velmora
