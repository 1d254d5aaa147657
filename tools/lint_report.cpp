/*
 * Renders findings as "file(line): message" lines or as a JSON array of objects. File and message
 * pass through the caller's converter first; jsonString then quotes each string value.
 */
#include "lint_report.h"

#include <cstdio>

namespace velmora::tool {

namespace {

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

std::string formatFindings(const std::vector<TLintFinding>& findings, bool json,
                           const std::function<std::string(const std::string&)>& terminalText) {
  std::string out;
  if (json) out += "[";
  bool first = true;
  for (const TLintFinding& finding : findings) {
    // The kind is not passed through the converter.
    const std::string file = terminalText(finding.file);
    const std::string message = terminalText(finding.message);
    if (json) {
      out += first ? "\n" : ",\n";
      out += "  {\"file\": " + jsonString(file) + ", \"line\": " + std::to_string(finding.line) +
             ", \"kind\": " + jsonString(finding.kind) + ", \"message\": " + jsonString(message) +
             "}";
    } else {
      out += file;
      // A line of 0 prints "file: message".
      if (finding.line > 0) out += "(" + std::to_string(finding.line) + ")";
      out += ": " + message + "\n";
    }
    first = false;
  }
  // An empty list gives "[]".
  if (json) out += findings.empty() ? "]\n" : "\n]\n";
  return out;
}

}  // namespace velmora::tool
