#include "script/velmora_parser.h"

#include <cstring>
#include <string_view>

#include "config/ini.h"
#include "file/file.h"
#include "file/process_state.h"
#include "script/engine_text.h"

namespace velmora {

namespace {

constexpr std::string_view kLuaEnd = "[/lua]";

// C atoi's reading (leading blanks, sign, digits), reduced to whether the number is zero,
// so that long digit strings cannot overflow.
bool atoiNonZero(const std::string& text) {
  // " -007" counts as non-zero, while "0x1" stops at 'x' and counts as zero.
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (text[i] != '0') return true;
  }
  return false;
}

const std::string* findParam(const CScriptParser::Params& params, const char* key) {
  auto it = params.find(key);
  return it == params.end() ? nullptr : &it->second;
}

}  // namespace

// Without a file factory no definitions load, and every line command with arguments is reported
// and dropped.
CVelmoraParser::CVelmoraParser(CFileFactory* files) {
  configure();
  if (files) tagDefinitions_ = loadTagDefinitions(*files);
}

CVelmoraParser::CVelmoraParser(std::shared_ptr<const CIni> tagDefinitions)
    : tagDefinitions_(std::move(tagDefinitions)) {
  configure();
}

void CVelmoraParser::configure() {
  markers_ = CByteSet{'@'};
  lineCommandChars_ = CByteSet{'*'};
  brackets_ = {{'[', ']'}};
  lineComments_ = {"//", ";"};
  blockComments_ = {{"/*", "*/"}};
  letterLineCommands_ = true;
  escapeChar_ = '\\';
  updateTables();
}

// Returns null when tag.ini cannot be opened; after a short read only the bytes actually read are
// parsed.
std::shared_ptr<const CIni> CVelmoraParser::loadTagDefinitions(CFileFactory& files) {
  std::shared_ptr<CFile> file = files.create();
  if (!file || file->open("tag.ini")) return nullptr;
  const int32_t size = file->getSize();
  std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
  if (!text.empty()) {
    const int32_t got = file->read(text.data(), size);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  }
  file->close();
  auto ini = std::make_shared<CIni>(programCharset());
  ini->parse(text);
  return ini;
}

void CVelmoraParser::parse() {
  // Every record starts at a line feed, a marker or a bracket (plus the jumps a block adds):
  // reserving that many up front spares the list its regrowth copies on large files.
  std::size_t starts = 1;
  for (const char* p = cursor_; p < textEnd_; ++p) {
    starts += *p == '\n' || *p == '[' || *p == '@';
  }
  // Example: 99 counted bytes give starts 100 and room for 125 more records.
  tags_.reserve(tags_.size() + starts + starts / 4);
  CScriptParser::parse();
  closeOpenBlocks();
}

// Messages are converted to the program charset and prefixed with the current line, as "(12):
// message".
void CVelmoraParser::addError(std::string_view utf8) { addErrorText(engineText(utf8, charset_)); }

void CVelmoraParser::addErrorText(const std::string& converted) {
  errors_.push_back("(" + std::to_string(line_) + "): " + converted);
}

// The scan pointers, textStart_ and lineStart_ are saved and restored around the nested loop, so
// the outer scan resumes where the hook was called. While one insert runs, further inserts are
// ignored, so inserted text cannot recurse.
void CVelmoraParser::inject(const std::string& text) {
  if (injecting_ || text.empty()) return;
  // Parse a private copy: directives inside it may replace the very text being parsed.
  const std::string copy = text;
  const char* savedBegin = textBegin_;
  const char* savedCursor = cursor_;
  const char* savedEnd = textEnd_;
  const char* savedTextStart = textStart_;
  const int savedLineStart = lineStart_;
  textBegin_ = copy.c_str();
  cursor_ = textBegin_;
  textEnd_ = textBegin_ + std::strlen(textBegin_);
  lineStart_ = 1;
  injecting_ = true;
  runMainLoop();
  injecting_ = false;
  textBegin_ = savedBegin;
  cursor_ = savedCursor;
  textEnd_ = savedEnd;
  textStart_ = savedTextStart;
  lineStart_ = savedLineStart;
}

void CVelmoraParser::onMarker(char marker) {
  Params none;
  emitTag(std::string(1, marker), none);
}

// A '*' line stores the label at the current list size, which is the index of the next record, and
// a repeated label moves to the later place. Argument names come from tagDefinitions_->value(name,
// i) for i = 0, 1, and so on. One missing name drops the whole command, while a command without
// arguments needs no definitions.
void CVelmoraParser::onLineCommand(char kind, const std::string& name, const Arguments& arguments) {
  if (kind == '*') {
    labels_.insert_or_assign(name, static_cast<int32_t>(tags_.size()));
    return;
  }
  Params params;
  if (!arguments.empty()) {
    if (!tagDefinitions_) {
      addError(
          "スクリプト内にラインタグを見つけましたが、タグ設定ファイルが見つからないため、"
          "無視されます。");
      return;
    }
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      const std::string key = tagDefinitions_->value(name, std::to_string(i));
      if (key.empty()) {
        addError(
            "スクリプト内にラインタグを見つけましたが、タグ設定ファイルに該当のタグの設定が"
            "見つからないか、不足しているため、無視されます。");
        return;
      }
      params.insert_or_assign(key, arguments[i]);
    }
  }
  emitTag(name, params);
}

void CVelmoraParser::emitTag(const std::string& name, Params& params) {
  if (!name.empty() && name[0] == '&') {
    runDirective(name, params);
    return;
  }
  if (isBlockTag(name)) {
    buildBlock(name, params);
    return;
  }
  // The line is taken before readLuaScript, which moves line_ past the script.
  const int32_t line = line_;
  if (name == "lua") readLuaScript(params);
  tags_.emplace_back(name, std::move(params), line);
}

// The script ends at the first "[/lua]" or, lacking one, at the end of the text; line feeds inside
// still advance line_.
void CVelmoraParser::readLuaScript(Params& params) {
  // The script is raw text up to "[/lua]": no comments, escapes or tags inside.
  const char* start = cursor_;
  while (!atEnd()) {
    if (static_cast<std::size_t>(textEnd_ - cursor_) >= kLuaEnd.size() &&
        std::memcmp(cursor_, kLuaEnd.data(), kLuaEnd.size()) == 0) {
      params.insert_or_assign("script", std::string(start, cursor_));
      cursor_ += kLuaEnd.size();
      lineStart_ = 0;
      return;
    }
    if (*cursor_ == '\n') ++line_;
    cursor_ += charLength(cursor_);
  }
  params.insert_or_assign("script", std::string(start, textEnd_));
  lineStart_ = 0;
}

// &linetag with a non-zero allow and a prefix adds the prefix's first byte to the command
// characters and turns letter commands off, and such prefixes accumulate. An allow without a
// prefix restores '*' plus letter commands. Any other allow leaves only '*'.
void CVelmoraParser::runDirective(const std::string& name, const Params& params) {
  if (name == "&linetag") {
    const std::string* allow = findParam(params, "allow");
    const std::string* prefix = findParam(params, "prefix");
    if (allow && atoiNonZero(*allow)) {
      if (prefix && !prefix->empty()) {
        lineCommandChars_.insert(static_cast<unsigned char>((*prefix)[0]));
        letterLineCommands_ = false;
      } else {
        lineCommandChars_ = CByteSet{'*'};
        letterLineCommands_ = true;
      }
    } else {
      lineCommandChars_ = CByteSet{'*'};
      letterLineCommands_ = false;
    }
    return;
  }
  if (name == "&scpsupport") {
    const std::string* mode = findParam(params, "mode");
    // With no parameters or mode=init the per-character table empties. "add" and "addsp" both
    // append: command "l" with char "." adds "[l]" under ".", and a command starting with '@' adds
    // "@". Without char the text goes under the empty key, which onTextLineEnd uses as its
    // fallback.
    if (params.empty() || (mode && *mode == "init")) {
      lineEndByChar_.clear();
    } else if (mode && (*mode == "add" || *mode == "addsp")) {
      const std::string* command = findParam(params, "command");
      const std::string* character = findParam(params, "char");
      const std::string text = command && command->rfind("@", 0) == 0
                                   ? std::string("@")
                                   : "[" + (command ? *command : "") + "]";
      lineEndByChar_[character ? *character : std::string()] += text;
    } else {
      addError("&scpsupport modeパラメータが不正です。");
    }
    return;
  }
  if (name == "&autoinsert") {
    const std::string* target = findParam(params, "target");
    const std::string* command = findParam(params, "command");
    // A missing command empties the chosen insert; a missing or unknown target changes nothing.
    const std::string text = command ? *command : std::string();
    if (!target) return;
    if (*target == "blankline") {
      blankLineText_ = text;
    } else if (*target == "linehead") {
      lineHeadText_ = text;
    } else if (*target == "lineend") {
      lineEndText_ = text;
    }
    return;
  }
  // The directive's name is already in the program charset; only the fixed parts convert.
  addErrorText(engineText("未知のプリプロセッサ ", charset_) + name +
               engineText(" が見つかりました。無視されます。", charset_));
}

void CVelmoraParser::parseText() {
  // textStart_ marks where the raw text begins, so emitText can look back at the source spaces.
  textStart_ = cursor_;
  CScriptParser::parseText();
}

void CVelmoraParser::onTextLineStart() { inject(lineHeadText_); }

void CVelmoraParser::onBlankLine() { inject(blankLineText_); }

// Text for the line's last character is preferred and the empty-key entry serves otherwise;
// lineEndText_ is inserted after either.
void CVelmoraParser::onTextLineEnd(const std::string& lastCharacter) {
  auto entry = lineEndByChar_.find(lastCharacter);
  if (entry == lineEndByChar_.end()) entry = lineEndByChar_.find(std::string());
  if (entry != lineEndByChar_.end()) inject(entry->second);
  inject(lineEndText_);
}

void CVelmoraParser::emitText(std::string& text) {
  std::size_t spaces = 0;
  while (spaces < text.size() && text[spaces] == ' ') ++spaces;
  if (spaces > 0 && textStart_) {
    // An escaped space among the leading spaces starts the text: count raw spaces up to it.
    std::size_t raw = 0;
    for (const char* p = textStart_; p < cursor_; ++p) {
      if (*p == ' ') {
        ++raw;
      } else if (*p != '\t' && *p != '\r') {
        if (static_cast<unsigned char>(*p) == escapeChar_ && p + 1 < cursor_ && p[1] == ' ' &&
            raw < spaces) {
          spaces = raw;
        }
        break;
      }
    }
  }
  if (spaces >= text.size() && spaces > 0) return;  // nothing but spaces
  Params params;
  params.emplace("data", spaces == 0 ? std::move(text) : text.substr(spaces));
  tags_.emplace_back("print", std::move(params), line_);
}

}  // namespace velmora
