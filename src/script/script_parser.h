#pragma once
// A reusable in-place character scanner for tag languages: markers, bracket tags, line
// commands, text, comments and escapes. Subclasses configure it and receive the pieces.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

// A set of byte values with constant-time lookup.
class CByteSet {
 public:
  CByteSet() { bits_.fill(false); }
  CByteSet(std::initializer_list<unsigned char> bytes) : CByteSet() {
    for (unsigned char b : bytes) bits_[b] = true;
  }
  void insert(unsigned char b) { bits_[b] = true; }
  void erase(unsigned char b) { bits_[b] = false; }
  void clear() { bits_.fill(false); }
  bool contains(unsigned char b) const { return bits_[b]; }

 private:
  std::array<bool, 256> bits_;
};

class CScriptParser {
 public:
  using Params = std::map<std::string, std::string>;
  using Arguments = std::vector<std::string>;

  CScriptParser();
  virtual ~CScriptParser() = default;
  CScriptParser(const CScriptParser&) = delete;
  CScriptParser& operator=(const CScriptParser&) = delete;

  // The text is scanned in place up to its first zero byte; it must outlive parse().
  virtual void setText(const char* text);
  virtual int charset() const { return charset_; }
  virtual void setCharset(int charset);
  virtual void parse();

  int line() const { return line_; }

 protected:
  virtual void onMarker(char /*marker*/) {}
  // kind is the line-command character that introduced the line, or 0 for none.
  virtual void onLineCommand(char /*kind*/, const std::string& /*name*/,
                             const Arguments& /*arguments*/) {}
  virtual void emitTag(const std::string& /*name*/, Params& /*params*/) {}
  virtual void onTextLineStart() {}
  virtual void emitText(std::string& /*text*/) {}
  virtual void onTextLineEnd(const std::string& /*lastCharacter*/) {}
  virtual void onBlankLine() {}
  virtual void parseLineCommand(char kind);
  virtual void parseTag();
  virtual void parseText();
  virtual bool skipBlank(bool spaces, bool lineFeeds);
  virtual void readUntil(const CByteSet& stops, std::string& out);
  virtual void readToken(const CByteSet& stops, std::string& out);

  // The main loop over the current buffer; parse() and inserted texts share it.
  void runMainLoop();
  bool atEnd() const { return cursor_ >= textEnd_; }
  // Bytes of the character at p (1 + trail bytes), never past the end of the text.
  int charLength(const char* p) const {
    const int length = 1 + extra_[static_cast<unsigned char>(*p)];
    return length <= textEnd_ - p ? length : static_cast<int>(textEnd_ - p);
  }
  // Appends the character at the cursor (whole if multibyte) and consumes it.
  void appendCharacter(std::string& out);
  // Recomputes the lookup tables after markers, brackets, comments or the escape changed.
  void updateTables();

  const char* textBegin_ = nullptr;
  const char* cursor_ = nullptr;
  const char* textEnd_ = nullptr;
  int line_ = 1;
  int lineStart_ = 1;
  int charset_ = 0;
  CByteSet markers_;
  CByteSet lineCommandChars_;
  std::map<unsigned char, unsigned char> brackets_;
  std::vector<std::string> lineComments_;
  std::vector<std::pair<std::string, std::string>> blockComments_;
  bool letterLineCommands_ = true;
  unsigned char escapeChar_ = '\\';

 private:
  bool skipComment();
  const CByteSet& stopsFor(unsigned char closing);

  std::array<uint8_t, 256> extra_{};
  // Bytes that may start something skipBlank consumes (tab, CR, comment openers).
  CByteSet blankStarts_;
  // Bytes readToken/readUntil cannot copy in a plain run.
  CByteSet tokenSpecial_;
  CByteSet untilSpecial_;
  // Bytes that end a plain run of text: the token specials, markers and opening brackets.
  CByteSet textSpecial_;
  CByteSet openers_;
  // Stop sets of the tag being read, built for the closing bracket in use.
  unsigned char stopsClosing_ = 0;
  CByteSet nameStops_;
  CByteSet keyStops_;
  CByteSet valueStops_;
  unsigned char closing_ = ']';
};

}  // namespace velmora
