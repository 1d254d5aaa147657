/*
 * Scans a zero-terminated text in place with one cursor, classifying bytes through lookup sets
 * that updateTables builds from the configured markers, brackets, comments, line-command
 * characters, escape and charset. runMainLoop hands each position to parseTag, parseLineCommand or
 * parseText, which read pieces with readToken or readUntil and pass them to the virtual hooks.
 * line_ counts consumed line feeds, and lineStart_ stays non-zero only while nothing but tabs, CRs
 * and line feeds has come since the last content.
 */
#include "script/script_parser.h"

#include <cstring>

#include "file/encoding.h"
#include "file/process_state.h"

namespace velmora {

namespace {

unsigned char byteAt(const char* p) { return static_cast<unsigned char>(*p); }

bool isAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

CScriptParser::CScriptParser() {
  setText("");
  setCharset(programCharset());
}

void CScriptParser::setText(const char* text) {
  textBegin_ = text;
  cursor_ = text;
  textEnd_ = text + std::strlen(text);
  line_ = 1;
  lineStart_ = 1;
}

void CScriptParser::setCharset(int charset) {
  charset_ = charset;
  // extra_[b] is the number of trail bytes after a byte b in this charset, which charLength uses
  // to copy characters whole.
  for (int b = 0; b < 256; ++b) extra_[b] = static_cast<uint8_t>(leadExtra(b, charset));
  updateTables();
}

void CScriptParser::updateTables() {
  blankStarts_ = CByteSet{'\t', '\r'};
  for (const std::string& prefix : lineComments_) {
    if (!prefix.empty()) blankStarts_.insert(prefix[0]);
  }
  for (const auto& [open, close] : blockComments_) {
    if (!open.empty()) blankStarts_.insert(open[0]);
  }
  tokenSpecial_ = blankStarts_;
  for (unsigned char b : {'\0', '\n'}) tokenSpecial_.insert(b);
  tokenSpecial_.insert(escapeChar_);
  untilSpecial_ = CByteSet{'\0', '\n'};
  untilSpecial_.insert(escapeChar_);
  // Lead bytes are made special so that a multibyte character leaves the plain runs and is copied
  // whole. This keeps a trail byte that equals a stop, a bracket or the escape from being read on
  // its own.
  for (int b = 0; b < 256; ++b) {
    if (extra_[b] != 0) {
      tokenSpecial_.insert(b);
      untilSpecial_.insert(b);
    }
  }
  openers_.clear();
  for (const auto& [open, close] : brackets_) openers_.insert(open);
  textSpecial_ = tokenSpecial_;
  for (int b = 0; b < 256; ++b) {
    if (markers_.contains(b) || openers_.contains(b)) textSpecial_.insert(b);
  }
  stopsClosing_ = 0;
}

// Names and values stop at a space, a line feed or the closing byte, and keys also stop at '='.
// The sets are rebuilt when the closing byte differs from the cached one.
const CByteSet& CScriptParser::stopsFor(unsigned char closing) {
  if (stopsClosing_ != closing || closing == 0) {
    nameStops_ = CByteSet{' ', '\n', closing};
    keyStops_ = CByteSet{' ', '\n', '=', closing};
    valueStops_ = nameStops_;
    stopsClosing_ = closing;
  }
  return nameStops_;
}

void CScriptParser::parse() { runMainLoop(); }

void CScriptParser::runMainLoop() {
  while (!atEnd()) {
    if (blankStarts_.contains(byteAt(cursor_))) skipBlank(false, false);
    if (atEnd()) break;
    const unsigned char c = byteAt(cursor_);
    if (markers_.contains(c)) {
      ++cursor_;
      lineStart_ = 0;
      onMarker(static_cast<char>(c));
      continue;
    }
    if (openers_.contains(c)) {
      auto bracket = brackets_.find(c);
      if (bracket != brackets_.end()) {
        ++cursor_;
        lineStart_ = 0;
        closing_ = bracket->second;
        parseTag();
        continue;
      }
    }
    if (c == '\n') {
      // A line feed while lineStart_ is still non-zero ends a line holding only tabs and CRs; e.g.
      // the middle line of "a\n\nb" fires onBlankLine once.
      if (lineStart_ != 0) onBlankLine();
      ++cursor_;
      ++line_;
      ++lineStart_;
      continue;
    }
    // Line commands are taken only at a line start and never on the escape byte. In letter mode
    // the first letter or '&' is not consumed and becomes part of the name, with kind 0.
    if (lineStart_ != 0 && c != escapeChar_) {
      if (lineCommandChars_.contains(c)) {
        ++cursor_;
        lineStart_ = 0;
        parseLineCommand(static_cast<char>(c));
        continue;
      }
      if (letterLineCommands_ && (isAsciiLetter(c) || c == '&')) {
        parseLineCommand(0);
        continue;
      }
    }
    parseText();
  }
}

void CScriptParser::appendCharacter(std::string& out) {
  const unsigned char c = byteAt(cursor_);
  const int length = charLength(cursor_);
  out.append(cursor_, length);
  cursor_ += length;
  if (c == '\n') {
    ++line_;
    ++lineStart_;
  } else if (c != '\t' && c != '\r') {
    lineStart_ = 0;
  }
}

// Line-comment prefixes are tried before block openers. A line comment stops before its line feed
// so the caller still sees the line end, and an unclosed block comment runs to the end of the
// text.
bool CScriptParser::skipComment() {
  const std::size_t remaining = static_cast<std::size_t>(textEnd_ - cursor_);
  for (const std::string& prefix : lineComments_) {
    if (prefix.empty() || prefix.size() > remaining) continue;
    if (std::memcmp(cursor_, prefix.data(), prefix.size()) != 0) continue;
    cursor_ += prefix.size();
    const void* lineFeed = std::memchr(cursor_, '\n', static_cast<std::size_t>(textEnd_ - cursor_));
    cursor_ = lineFeed ? static_cast<const char*>(lineFeed) : textEnd_;
    lineStart_ = 0;
    return true;
  }
  for (const auto& [open, close] : blockComments_) {
    if (open.empty() || open.size() > remaining) continue;
    if (std::memcmp(cursor_, open.data(), open.size()) != 0) continue;
    cursor_ += open.size();
    lineStart_ = 0;
    while (!atEnd()) {
      if (!close.empty() && close.size() <= static_cast<std::size_t>(textEnd_ - cursor_) &&
          std::memcmp(cursor_, close.data(), close.size()) == 0) {
        cursor_ += close.size();
        lineStart_ = 0;
        break;
      }
      if (*cursor_ == '\n') {
        ++line_;
        ++lineStart_;
      } else {
        lineStart_ = 0;
      }
      cursor_ += charLength(cursor_);
    }
    return true;
  }
  return false;
}

bool CScriptParser::skipBlank(bool spaces, bool lineFeeds) {
  const char* start = cursor_;
  for (;;) {
    const unsigned char c = byteAt(cursor_);
    if (c == 0 && atEnd()) break;
    if (c == '\t' || c == '\r') {
      ++cursor_;
    } else if (c == ' ' && spaces) {
      ++cursor_;
      lineStart_ = 0;
    } else if (c == '\n' && lineFeeds) {
      ++cursor_;
      ++line_;
      ++lineStart_;
    } else if (!blankStarts_.contains(c) || !skipComment()) {
      break;
    }
  }
  return cursor_ != start;
}

// A tab, CR or comment ends the token once skipped, and a stop byte ends it without being
// consumed. The escape makes the next character literal even when it is a stop. Other special
// bytes, such as a '/' that opens no comment, are copied whole.
void CScriptParser::readToken(const CByteSet& stops, std::string& out) {
  for (;;) {
    const char* run = cursor_;
    while (!tokenSpecial_.contains(byteAt(cursor_)) && !stops.contains(byteAt(cursor_))) ++cursor_;
    if (run != cursor_) {
      out.append(run, static_cast<std::size_t>(cursor_ - run));
      lineStart_ = 0;
    }
    if (atEnd()) return;
    const unsigned char c = byteAt(cursor_);
    if (blankStarts_.contains(c) && skipBlank(false, false)) return;
    if (stops.contains(c)) return;
    if (c == escapeChar_) {
      ++cursor_;
      lineStart_ = 0;
      if (atEnd()) return;
    }
    appendCharacter(out);
  }
}

// Unlike readToken, tabs, CRs and comment openers are not special here, so quoted values and
// line-command arguments keep them as text.
void CScriptParser::readUntil(const CByteSet& stops, std::string& out) {
  for (;;) {
    const char* run = cursor_;
    while (!untilSpecial_.contains(byteAt(cursor_)) && !stops.contains(byteAt(cursor_))) ++cursor_;
    if (run != cursor_) {
      out.append(run, static_cast<std::size_t>(cursor_ - run));
      lineStart_ = 0;
    }
    if (atEnd()) return;
    const unsigned char c = byteAt(cursor_);
    if (stops.contains(c)) return;
    if (c == escapeChar_) {
      ++cursor_;
      lineStart_ = 0;
      if (atEnd()) return;
    }
    appendCharacter(out);
  }
}

// Bare words are keyed by their position among bare words: "[wait 500 time=3]" gives name "wait"
// and params {"0": "500", "time": "3"}. A tag cut off by the end of the text emits nothing.
void CScriptParser::parseTag() {
  const unsigned char closing = closing_;
  stopsFor(closing);
  skipBlank(true, false);
  std::string name;
  readToken(nameStops_, name);
  if (atEnd()) return;  // a tag cut off by the end of the text is dropped
  if (byteAt(cursor_) == closing) {
    ++cursor_;
    if (!name.empty()) {
      Params none;
      emitTag(name, none);
    }
    return;
  }
  skipBlank(true, true);
  static const CByteSet quoteStops{'"'};
  Params params;
  int counter = 0;
  for (;;) {
    std::string key;
    readToken(keyStops_, key);
    if (atEnd()) return;
    if (byteAt(cursor_) == closing) {
      if (!key.empty()) params.insert_or_assign(std::to_string(counter), std::move(key));
      break;
    }
    if (*cursor_ != '=') skipBlank(true, true);
    if (atEnd()) return;
    if (*cursor_ == '=') {
      ++cursor_;
      skipBlank(true, true);
      std::string value;
      const bool quoted = *cursor_ == '"';
      if (quoted) {
        ++cursor_;
        readUntil(quoteStops, value);
        if (atEnd()) return;
        ++cursor_;
      } else {
        readToken(valueStops_, value);
      }
      // insert_or_assign lets a repeated key replace the earlier value. A value with an empty key,
      // as in "[t =x]", is read and dropped.
      if (!key.empty()) params.insert_or_assign(std::move(key), std::move(value));
      if (atEnd()) return;
      if (!quoted && byteAt(cursor_) == closing) break;
      skipBlank(true, true);
      continue;
    }
    params.insert_or_assign(std::to_string(counter), std::move(key));
    ++counter;
  }
  ++cursor_;  // the closing bracket
  emitTag(name, params);
}

// Reads the name up to a space or line feed, then comma-separated arguments up to a CR or line
// feed. Arguments keep their spaces: "x a, b" gives "a" and " b".
void CScriptParser::parseLineCommand(char kind) {
  static const CByteSet nameStops{' ', '\n'};
  static const CByteSet argumentStops{',', '\r', '\n'};
  skipBlank(true, false);
  std::string name;
  readToken(nameStops, name);
  // The line feed is consumed first, but the line counter moves on only after the
  // command, so that its tags and errors carry the line they were written on.
  if (atEnd() || *cursor_ == '\n') {
    const bool lineFeed = !atEnd();
    if (lineFeed) {
      ++cursor_;
      ++lineStart_;
    }
    if (!name.empty()) onLineCommand(kind, name, {});
    if (lineFeed) ++line_;
    return;
  }
  skipBlank(true, false);
  Arguments arguments;
  bool lineFeed = false;
  for (;;) {
    std::string argument;
    readUntil(argumentStops, argument);
    arguments.push_back(std::move(argument));
    if (atEnd()) break;
    if (*cursor_ == ',') {
      ++cursor_;
      lineStart_ = 0;
      continue;
    }
    // Ending on a CR consumes only the CR. The line feed after it is then counted by the main
    // loop, which reports no blank line for it.
    lineFeed = *cursor_ == '\n';
    ++cursor_;
    if (lineFeed) ++lineStart_;
    break;
  }
  onLineCommand(kind, name, arguments);
  if (lineFeed) ++line_;
}

// Gathers text up to a marker, an opening bracket, a line feed or the end. Tabs, CRs and comments
// are dropped, and an escaped line feed stays in the text so the run goes on.
void CScriptParser::parseText() {
  if (lineStart_ != 0) onTextLineStart();
  std::string text;
  std::size_t last = std::string::npos;  // where the last appended character begins
  for (;;) {
    const char* run = cursor_;
    while (!textSpecial_.contains(byteAt(cursor_))) ++cursor_;
    if (run != cursor_) {
      text.append(run, static_cast<std::size_t>(cursor_ - run));
      last = text.size() - 1;
      lineStart_ = 0;
    }
    if (atEnd()) {
      emitText(text);
      return;
    }
    const unsigned char c = byteAt(cursor_);
    if (blankStarts_.contains(c) && skipBlank(false, false)) continue;
    if (markers_.contains(c) || openers_.contains(c)) {
      emitText(text);
      return;
    }
    if (c == '\n') {
      const std::string lastCharacter =
          last == std::string::npos ? std::string() : text.substr(last);
      emitText(text);
      onTextLineEnd(lastCharacter);
      // The hooks run before line_ advances, so anything they insert carries this line's number.
      ++cursor_;
      ++line_;
      ++lineStart_;
      return;
    }
    if (c == escapeChar_) {
      ++cursor_;
      lineStart_ = 0;
      if (atEnd()) continue;
    }
    last = text.size();
    appendCharacter(text);
  }
}

}  // namespace velmora
