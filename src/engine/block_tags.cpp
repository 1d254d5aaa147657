// The run-time half of blocks and macros: conditional jumps and the macro file list.
#include <algorithm>
#include <cstdlib>
#include <limits>

#include "engine/engine_tags.h"
#include "engine/tag_param.h"
#include "engine/velmora.h"

namespace velmora {

void registerBlockTags(CVelmora& engine) {
  // A false condition jumps past the block; a true one falls into it.
  const CVelmora::TagHandler conditional = [&engine](const CScriptBlock& tag, bool) {
    if (std::atoi(tagParam(tag, "estimate").c_str()) != 0) return;
    const auto target = tag.params.find(kIndexParamName);
    // A block never closed has no target: skip to the end of the file rather than
    // restarting it from the top.
    engine.caret().index = target == tag.params.end() ? std::numeric_limits<int32_t>::max()
                                                      : std::atoi(target->second.c_str());
  };
  engine.registerTag("if", conditional);
  engine.registerTag("elseif", conditional);
  engine.registerTag("loop", conditional);

  engine.registerTag("macroadd", [&engine](const CScriptBlock& tag, bool) {
    const std::string file = tagParam(tag, "file");
    std::vector<std::string>& files = engine.macroFiles();
    if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
  });
  engine.registerTag("macrodel", [&engine](const CScriptBlock& tag, bool) {
    const std::string file = tagParam(tag, "file");
    std::vector<std::string>& files = engine.macroFiles();
    const auto found = std::find(files.begin(), files.end(), file);
    if (found != files.end()) files.erase(found);
  });
}

}  // namespace velmora
