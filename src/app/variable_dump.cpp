/*
 * Formats and writes the variable dump. escapeCString handles each value, escapeVariableName adds
 * the '=' escape for names, and formatVariableDump joins them as lines in the map's sorted order.
 */
#include "app/variable_dump.h"

#include <cstdio>
#include <fstream>

namespace velmora {

std::string escapeCString(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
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
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char octal[8];
          // Always three octal digits, so a following digit cannot extend the escape: byte 0x01
          // becomes \001 and 0x7F becomes \177.
          std::snprintf(octal, sizeof octal, "\\%03o", c);
          out += octal;
        } else {
          out += ch;
        }
        break;
    }
  }
  return out;
}

std::string escapeVariableName(const std::string& name) {
  std::string out;
  for (const char ch : escapeCString(name)) {
    // The first '=' of a line ends the name, so one inside it is written as an escape.
    if (ch == '=') {
      // 075 is octal for '='. This runs after escapeCString, whose escapes contain no '=', so only
      // literal ones are replaced.
      out += "\\075";
    } else {
      out += ch;
    }
  }
  return out;
}

std::string formatVariableDump(const std::map<std::string, std::string>& variables) {
  std::string out;
  for (const auto& [name, value] : variables) {
    out += escapeVariableName(name);
    out += '=';
    out += escapeCString(value);
    out += '\n';
  }
  return out;
}

bool writeVariableDump(const std::map<std::string, std::string>& variables,
                       const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // Returns true (failure) when the file cannot be opened; otherwise the result is the stream
  // state after the write.
  if (!out) return true;
  out << formatVariableDump(variables);
  return !out.good();
}

}  // namespace velmora
