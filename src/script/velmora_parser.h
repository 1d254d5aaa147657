#pragma once
// The scenario parser: turns one scenario text into tag records and a label table, runs
// the line preprocessor ("&" directives, inserted texts, line tags from "tag.ini") and
// resolves if/elseif/else and loop blocks into jumps.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/script_block.h"
#include "script/script_parser.h"

namespace velmora {

class CFileFactory;
class CIni;

class CVelmoraParser final : public CScriptParser {
 public:
  using LabelMap = std::unordered_map<std::string, int32_t>;

  // Reads "tag.ini" through the factory (none when it is missing or no factory is given).
  explicit CVelmoraParser(CFileFactory* files);
  // Uses the given line-tag definitions (none: no "tag.ini").
  explicit CVelmoraParser(std::shared_ptr<const CIni> tagDefinitions);

  // "tag.ini" read through the factory, or none when it cannot be opened.
  static std::shared_ptr<const CIni> loadTagDefinitions(CFileFactory& files);

  // Runs the main loop, then closes blocks left open at the end of the text.
  void parse() override;
  // Parses an extra text at the current point of the output; nested calls do nothing.
  void inject(const std::string& text);

  std::vector<CScriptBlock>& tags() { return tags_; }
  LabelMap& labels() { return labels_; }
  std::vector<std::string>& errors() { return errors_; }

 protected:
  void onMarker(char marker) override;
  void onLineCommand(char kind, const std::string& name, const Arguments& arguments) override;
  void emitTag(const std::string& name, Params& params) override;
  void onTextLineStart() override;
  void emitText(std::string& text) override;
  void onTextLineEnd(const std::string& lastCharacter) override;
  void onBlankLine() override;
  void parseText() override;

 private:
  void configure();
  // Records "(line): text" with text (UTF-8) converted to the parser's charset.
  void addError(std::string_view utf8);
  void addErrorText(const std::string& converted);
  void runDirective(const std::string& name, const Params& params);
  void readLuaScript(Params& params);

  // Block builder (block_builder.cpp).
  bool isBlockTag(const std::string& name) const;
  void buildBlock(const std::string& name, Params& params);
  int32_t appendJump();
  void setJumpTarget(int32_t index, int32_t target);
  void closeOpenBlocks();

  std::vector<CScriptBlock> tags_;
  LabelMap labels_;
  std::vector<std::string> errors_;
  std::string blankLineText_;
  std::string lineHeadText_;
  std::string lineEndText_;
  std::map<std::string, std::string> lineEndByChar_;
  std::shared_ptr<const CIni> tagDefinitions_;
  const char* textStart_ = nullptr;
  // Block builder stacks: pending conditional index (-1 after else), exit jumps, loops.
  std::vector<int32_t> conditionals_;
  std::vector<std::vector<int32_t>> exitJumps_;
  std::vector<int32_t> loops_;
  // Source line of each open if, to name it when it is never closed.
  std::vector<int32_t> conditionalLines_;
  bool injecting_ = false;
};

}  // namespace velmora
