/*
 * Parses ini text with a state machine that steps by whole characters, and answers lookups from a
 * map of sections to key/value maps. Multibyte characters are taken whole, by the charset's
 * lead-byte length, so trail bytes are never read as '=', '[' or blanks. Keys before any header go
 * into the section named by the empty string. intOr and boolOr fall back only on an empty or
 * absent value and otherwise use leadingInt.
 */
#include "config/ini.h"

#include <climits>

#include "file/encoding.h"

namespace velmora {

namespace {

bool isBlank(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// Length of the character starting at `pos`, never past the end of the text.
std::size_t charLength(const std::string& text, std::size_t pos, int charset) {
  std::size_t length =
      1 + static_cast<std::size_t>(leadExtra(static_cast<unsigned char>(text[pos]), charset));
  // Clamped so that a lead byte at the very end of the text gives a short last character instead
  // of reading past the string.
  return std::min(length, text.size() - pos);
}

// Removes blanks at both ends, stepping by whole characters so a trail byte is never
// mistaken for a blank.
std::string trim(const std::string& text, int charset) {
  std::size_t begin = std::string::npos;
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t length = charLength(text, pos, charset);
    // Every multibyte character counts as content, whatever its bytes are.
    if (length > 1 || !isBlank(text[pos])) {
      if (begin == std::string::npos) begin = pos;
      end = pos + length;
    }
    pos += length;
  }
  if (begin == std::string::npos) return {};
  return text.substr(begin, end - begin);
}

// C atoi rules without its overflow: leading blanks, optional sign, digits.
int leadingInt(const std::string& text) {
  std::size_t pos = 0;
  while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) {
    ++pos;
  }
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  long long value = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    value = value * 10 + (text[pos] - '0');
    // Capped at INT_MAX + 1 so the loop cannot overflow and -2147483648 can still be formed by the
    // negation.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  // Positive overflow clamps to INT_MAX: "99999999999" gives 2147483647 and "-99999999999" gives
  // INT_MIN.
  if (value > INT_MAX) value = INT_MAX;
  return static_cast<int>(value);
}

}  // namespace

CIni::CIni(int charset) : charset_(charset) {}

void CIni::parse(const std::string& input) {
  enum class State { LineStart, Section, Key, Value, Comment };
  const std::string text = input.substr(0, input.find('\0'));
  sections_.clear();
  Section keys;
  std::string section;
  std::string key;
  std::string value;
  State state = State::LineStart;

  for (std::size_t pos = 0; pos < text.size();) {
    const char c = text[pos];
    const std::size_t length = charLength(text, pos, charset_);
    if (length > 1) {
      // A multibyte character is never a delimiter: it joins the current token whole.
      switch (state) {
        case State::LineStart:
          // A multibyte character at the start of a line begins a key.
          state = State::Key;
          key.append(text, pos, length);
          break;
        case State::Section:
          section.append(text, pos, length);
          break;
        case State::Key:
          key.append(text, pos, length);
          break;
        case State::Value:
          value.append(text, pos, length);
          break;
        case State::Comment:
          break;
      }
      pos += length;
      continue;
    }
    ++pos;
    switch (state) {
      case State::LineStart:
        if (isBlank(c)) break;
        if (c == ';') {
          state = State::Comment;
        } else if (c == '[') {
          // The keys gathered so far are stored under the current section name before the new
          // header starts. A later header of the same name replaces the earlier one's keys.
          sections_[section] = std::move(keys);
          keys.clear();
          section.clear();
          state = State::Section;
        } else {
          key.push_back(c);
          state = State::Key;
        }
        break;
      case State::Section:
        if (c == ']') {
          state = State::LineStart;
        } else if (c == '\\') {
          // A backslash takes the next byte literally, so "\]" puts ']' into the name; a backslash
          // at the end of the text is dropped.
          if (pos < text.size()) section.push_back(text[pos++]);
        } else if (c != '\r') {
          section.push_back(c);
        }
        break;
      case State::Key:
        if (c == '=') {
          // Only the first '=' ends the key; later ones belong to the value.
          state = State::Value;
        } else if (c == '\\') {
          if (pos < text.size()) key.push_back(text[pos++]);
        } else if (c != '\r') {
          key.push_back(c);
        }
        break;
      case State::Value:
        if (c == '\n') {
          // Key and value are trimmed only here, and a duplicate key keeps its last value.
          // Backslashes are not special inside values.
          keys[trim(key, charset_)] = trim(value, charset_);
          key.clear();
          value.clear();
          state = State::LineStart;
        } else if (c != '\r') {
          value.push_back(c);
        }
        break;
      case State::Comment:
        if (c == '\n') state = State::LineStart;
        break;
    }
  }
  // A last line without a newline is still stored when its key is non-empty.
  if (!key.empty()) keys[trim(key, charset_)] = trim(value, charset_);
  // The final section is always stored, even with no keys.
  sections_[section] = std::move(keys);
}

std::string CIni::value(const std::string& section, const std::string& key) const {
  return valueOr(section, key, {});
}

std::string CIni::valueOr(const std::string& section, const std::string& key,
                          const std::string& fallback) const {
  auto found = sections_.find(section);
  if (found == sections_.end()) return fallback;
  auto entry = found->second.find(key);
  return entry == found->second.end() ? fallback : entry->second;
}

int CIni::intOr(const std::string& section, const std::string& key, int fallback) const {
  std::string text = value(section, key);
  // "WIDTH= " trims to empty and keeps the fallback, while "WIDTH=12px" gives 12.
  return text.empty() ? fallback : leadingInt(text);
}

bool CIni::boolOr(const std::string& section, const std::string& key, bool fallback) const {
  std::string text = value(section, key);
  return text.empty() ? fallback : leadingInt(text) != 0;
}

}  // namespace velmora
