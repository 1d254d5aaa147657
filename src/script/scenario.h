#pragma once
// One loaded scenario file: its tag list and its label table.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/script_block.h"

namespace velmora {

struct CScenario {
  using LabelMap = std::unordered_map<std::string, int32_t>;

  std::vector<CScriptBlock> tags;
  // Label name -> index of the tag that follows it (the list length: end of file).
  LabelMap labels;
};

// A place in a loaded scenario: the key the file was loaded under and a 0-based index
// into its tag list, where the list length means the end of the file.
struct CScenarioPosition {
  std::string file;
  int32_t index = 0;
  bool operator==(const CScenarioPosition&) const = default;
};

}  // namespace velmora
