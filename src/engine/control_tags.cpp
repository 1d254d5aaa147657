// jump, call, return, exit, stop, tag and the internal block jump.
#include <cstdlib>

#include "engine/engine_tags.h"
#include "engine/tag_param.h"
#include "engine/tag_text.h"
#include "engine/velmora.h"
#include "engine/wait_tags/message_control.h"

namespace velmora {

namespace {
constexpr const char* kPlaceNotFound = "指定された場所は見つかりません。";
constexpr const char* kBadParameters = "パラメータが不正です。";
constexpr const char* kCallTooDeep = "呼び出しが深すぎるため、実行しません。";
}  // namespace

void registerControlTags(CVelmora& engine) {
  engine.registerTag("jump", [&engine](const CScriptBlock& tag, bool) {
    // A true answer from jumpTo means the file or label was not found, and the jump is then logged
    // at level 1.
    if (engine.jumpTo(tagParam(tag, "file"), tagParam(tag, "label"))) {
      engine.logTagMessage(1, tag, kPlaceNotFound);
    }
  });
  engine.registerTag("call", [&engine](const CScriptBlock& tag, bool) {
    // When refuseCall answers true the call is dropped before callTo runs.
    if (engine.refuseCall(tag, kCallTooDeep)) return;
    if (engine.callTo(tagParam(tag, "file"), tagParam(tag, "label"))) {
      engine.logTagMessage(1, tag, kPlaceNotFound);
    }
  });
  engine.registerTag("return", [&engine](const CScriptBlock&, bool) {
    // A true answer from returnFromCall switches the engine to kExit instead of going on.
    if (engine.returnFromCall()) engine.setState(CVelmora::kExit);
  });
  engine.registerTag("exit",
                     [&engine](const CScriptBlock&, bool) { engine.setState(CVelmora::kExit); });
  engine.registerTag("stop", [&engine](const CScriptBlock&, bool) {
    if (IMessageControl* text = engine.messageControl()) {
      // Text still being revealed is finished before stopping, with a false argument while
      // skipping.
      text->revealPendingText(!engine.isSkipping());
    }
    engine.setState(CVelmora::kStopped);
    // Auto mode is turned off only when the modes settings ask that stop end it.
    if (engine.modes().autoStopsByStop) engine.setAutoMode(false, false);
  });
  engine.registerTag(kGotoTagName, [&engine](const CScriptBlock& tag, bool) {
    // The index parameter goes straight into the caret; a missing or non-numeric value gives 0
    // through atoi, the top of the file.
    engine.caret().index = std::atoi(tagParam(tag, kIndexParamName).c_str());
  });
  engine.registerTag("tag", [&engine](const CScriptBlock& tag, bool replaying) {
    // The data parameter is parsed as tag text in the engine charset; text that does not parse is
    // logged and nothing runs.
    std::optional<CScriptBlock> built = parseTagData(tagParam(tag, "data"), engine.charset());
    if (!built) {
      engine.logTagMessage(1, tag, kBadParameters);
      return;
    }
    // The built tag reports errors at the position of the tag that made it.
    built->line = tag.line;
    built->sourceFile = tag.sourceFile;
    // The replaying flag is passed on unchanged to the built tag.
    engine.execute(*built, replaying);
  });
}

}  // namespace velmora
