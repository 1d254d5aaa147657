#pragma once
// One tag record: the unit the interpreter executes. Text lines, block jumps and every
// scenario tag are tag records.

#include <cstdint>
#include <map>
#include <string>

#include "stream/serializable.h"

namespace velmora {

// Internal names start with 0x0B so that scenario authors cannot clash with them.
inline constexpr const char* kGotoTagName = "\vgoto";
inline constexpr const char* kIndexParamName = "\vindex";

class CScriptBlock final : public ISerializable {
 public:
  using Params = std::map<std::string, std::string>;

  CScriptBlock() = default;
  CScriptBlock(std::string tagName, Params tagParams, int32_t sourceLine)
      : name(std::move(tagName)), params(std::move(tagParams)), line(sourceLine) {}

  // Stream fields: 2 line, 3 name, then the parameters in sequence. Field 1, when present
  // and non-zero on load, marks an old text record whose text was kept in the name.
  void serialize(CSerializer& serializer) const override;
  void deserialize(CSerializer& serializer) override;

  bool operator==(const CScriptBlock& other) const {
    return name == other.name && params == other.params && sourceFile == other.sourceFile &&
           line == other.line;
  }

  std::string name;        // empty: no tag
  Params params;           // raw text, evaluated only when the tag runs
  std::string sourceFile;  // set only for tags built by Lua
  int32_t line = 0;        // 1-based source line; 0 generated; negative built by Lua
};

}  // namespace velmora
