/*
 * Implements Lua's debugSkip. It finds a target tag index from the argument table, trying index,
 * then line, then label, and hands it to the engine as the run-to index.
 */
#include "engine/net_tags/debug_skip.h"

#include <optional>
#include <string>

#include "engine/net_tags/velmora_net.h"
#include "engine/velmora.h"
#include "lua/lua_call.h"
#include "script/scenario.h"

namespace velmora::lua_methods {

namespace {
constexpr const char* kNoTarget =
    "debugSkipのターゲットを見つけられませんでした。lineパラメータまたはlabelパラメータを確認して"
    "ください";

std::optional<int32_t> targetIndex(const CLuaCall& call, CVelmora& engine) {
  // An explicit index is used as given, without checking it against the current file.
  if (const std::optional<double> index = call.fieldNumber(1, "index")) {
    return CLuaCall::toInt32(*index);
  }
  const CScenario* scenario = engine.scenarios().find(engine.caret().file);
  if (const std::optional<double> line = call.fieldNumber(1, "line")) {
    if (scenario == nullptr) return std::nullopt;
    const int32_t wanted = CLuaCall::toInt32(*line);
    for (std::size_t i = 0; i < scenario->tags.size(); ++i) {
      // The first tag whose line equals the wanted line wins.
      if (scenario->tags[i].line == wanted) return static_cast<int32_t>(i);
    }
    return std::nullopt;
  }
  if (const std::optional<std::string> label = call.fieldString(1, "label")) {
    if (scenario == nullptr) return std::nullopt;
    auto found = scenario->labels.find(*label);
    // If the label is not found as written, "*start" is retried as "start".
    if (found == scenario->labels.end() && !label->empty() && label->front() == '*') {
      found = scenario->labels.find(label->substr(1));
    }
    if (found == scenario->labels.end()) return std::nullopt;
    return found->second;
  }
  return std::nullopt;
}
}  // namespace

int debugSkip(CLuaCall& call) {
  if (!call.isTable(1)) return call.bad();
  CVelmora& engine = call.context<CVelmora>();
  const std::optional<int32_t> index = targetIndex(call, engine);
  // When no target is found, the script is given the kNoTarget message.
  if (!index) return call.bad(kNoTarget);
  engine.setRunToIndex(*index);
  engine.net().noteDebugSkip();
  return call.none();
}

}  // namespace velmora::lua_methods
