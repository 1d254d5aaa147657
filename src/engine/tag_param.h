#pragma once
// Reading a tag's parameter as written: absent parameters read as the empty text.

#include <string>

#include "script/script_block.h"

namespace velmora {

inline std::string tagParam(const CScriptBlock& tag, const char* key) {
  const auto found = tag.params.find(key);
  return found == tag.params.end() ? std::string() : found->second;
}

}  // namespace velmora
