#pragma once
// The tag reference (docs/tags.md) read as data: which tags exist and which parameters each
// takes, with the kind of value a parameter names. Lint checks scenarios against it and a
// test checks it against the engine's tag table, so the page is the one list of parameters.
//
// Format: a heading "### `name`" (several names separated by commas when tags share their
// parameters) starts a tag; rows of the table below it whose first cell holds names in
// backticks list its parameters, the second cell giving the type. A first cell "*any*"
// means the tag takes parameters of any name.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::tool {

// What lint may check about a parameter's value, from the first word of its type.
enum class EParamKind { kOther, kScenario, kLabel, kImage, kSound, kVideo, kFont };

struct TTagParam {
  std::string name;
  std::string type;
  EParamKind kind = EParamKind::kOther;
};

struct TTagEntry {
  std::vector<TTagParam> params;
  bool anyParams = false;
  int line = 0;  // line of the heading in the reference

  const TTagParam* findParam(const std::string& name) const;
};

class CTagReference final {
 public:
  // Reads the reference text; problems of the page itself (a tag listed twice, a heading
  // without a name) go to errors().
  static CTagReference parse(std::string_view text);

  const TTagEntry* find(const std::string& name) const;
  const std::map<std::string, TTagEntry>& tags() const { return tags_; }
  const std::vector<std::string>& errors() const { return errors_; }

 private:
  std::map<std::string, TTagEntry> tags_;
  std::vector<std::string> errors_;
};

// The reference compiled into the tool.
const CTagReference& builtinTagReference();
// Its text, as the build copied it from docs/tags.md.
std::string_view builtinTagReferenceText();

EParamKind paramKindOfType(std::string_view type);

}  // namespace velmora::tool
