// Running handler records: runHandler, the layer, video and sound events, the window
// buttons.
#include <utility>

#include "engine/avoid_tags/avoid_mode.h"
#include "engine/layer_tags/layer_tag_state.h"
#include "engine/tag_param.h"
#include "engine/tag_text.h"
#include "engine/ui_tags/user_interface.h"
#include "engine/velmora.h"
#include "engine/wait_tags/wait_loop.h"

namespace velmora {

CScriptBlock CVelmora::handlerRecord(const CScriptBlock& tag) const {
  CScriptBlock record = tag;
  // A label alone means this file, wherever the handler fires later.
  if (record.params.count("label") != 0 && record.params.count("file") == 0) {
    record.params["file"] = caret_.file;
  }
  return record;
}

bool CVelmora::runHandler(const CScriptBlock& record) {
  if (record.name.empty()) return true;
  {
    // A script's event filter sees the record first: 1 takes the event as run, 2 drops it.
    std::string error;
    const int answer = hooks_.filterEvent(record, error);
    if (!error.empty()) {
      log(1, "[Lua] EventFilter %s: %s", logTagText(record).c_str(), error.c_str());
    } else if (answer == 2) {
      return true;
    } else if (answer != 0) {
      return false;
    }
  }
  const std::string file = tagParam(record, "file");
  const std::string label = tagParam(record, "label");
  const auto handler = record.params.find("handler");
  const bool hasHandler = handler != record.params.end() && !handler->second.empty();
  if (file.empty() && label.empty()) {
    if (hasHandler) {
      // The handler tag runs like a call of one tag: in a context without a file, whose
      // end returns to the interrupted one.
      if (callStack_.size() >= kMaxCallDepth) return true;
      callStack_.push_back(caret_);
      vars_.pushFrame();
      caret_ = CCaret();
      if (rightClick_.inside) ++rightClick_.depth;
    }
  } else {
    const auto call = record.params.find("call");
    const bool calls = call != record.params.end() && call->second != "0";
    if (calls ? callTo(file, label) : jumpTo(file, label)) return true;
  }
  if (hasHandler) enqueue(CScriptBlock(handler->second, record.params, record.line));
  return false;
}

void CVelmora::dispatchEvent(int kind, bool penetration, const CScriptBlock& record) {
  // The avoid screen hides the game: its layers, videos and sounds tell nothing.
  if (avoid_ && avoid_->on()) return;
  if (!penetration) {
    // Among handlers that keep the event to themselves, the first of an update wins.
    bool* taken = kind == 0 ? &events_.clickTaken : kind == 1 ? &events_.rolloverTaken : nullptr;
    if (taken != nullptr) {
      if (*taken) return;
      *taken = true;
    }
  }
  const int32_t state = caret_.state;
  if (state == kRunning || state == kClickWait || state == kStopped || state == kConditionWait) {
    runHandler(record);
  } else {
    holdHandler(record);
  }
}

std::function<void()> CVelmora::eventCallable(int kind, bool penetration, CScriptBlock record) {
  return [this, kind, penetration, record = std::move(record)]() {
    dispatchEvent(kind, penetration, record);
  };
}

bool CVelmora::onWindowButton(int button) {
  const auto entry = events_.windowButtons.find(button);
  // A copy: leaving a mode runs handlers that may replace the window-button handlers.
  const CScriptBlock record =
      entry != events_.windowButtons.end() ? entry->second : events_.windowButtonDefault;
  // Without a record the window does its own action (or what the host decided).
  if (record.name.empty()) return hooks_.windowButton(button);
  if (avoid_ && avoid_->on()) {
    // The avoid tag's policy: 1 the window's own action, 2 leave the screen and go on,
    // anything else the button does nothing.
    const int32_t policy = avoid_->windowButtonPolicy();
    if (policy == 1) return false;
    if (policy != 2) return true;
    avoid_->set(false);
  }
  // The button ends the current mode first, so that the handler runs from a wait.
  switch (caret_.state) {
    case kHidden:
      waits_->leaveHideMode();
      break;
    case kBacklog:
      waits_->leaveBacklogMode();
      break;
    case kVideo:
    case kNetwork:
      restoreState();
      break;
    case kDialog:
      ui_->cancelDialog();
      break;
    default:
      if (layerTagState_ && layerTagState_->transition && layerTagState_->transition->isRunning()) {
        layerTagState_->transition->finish();
      }
      break;
  }
  vars_.setInt("s.status.windowbutton", button);
  return !runHandler(record);
}

}  // namespace velmora
