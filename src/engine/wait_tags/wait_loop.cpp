/*
 * Runs the engine's waiting states and the reader's hide and backlog modes for one update at a
 * time. It asks the engine for its reader input, message control, sound queries and screen, and
 * treats any of them that is missing as "no key", "done" or "no channel". waitTurn checks in a
 * fixed order of precedence: key handlers, screen direction, the right-click routine, the hide,
 * backlog, auto and skip keys, the debug reload, the click, and last the timed and conditional
 * ends. The enter and leave methods for each mode are pairs. Entering consumes the pending
 * request, switches the engine state, suspends dragging and fades layers; leaving undoes these
 * through restoreState.
 */
#include "engine/wait_tags/wait_loop.h"

#include <memory>

#include "display/tween/tween_registry.h"
#include "display/tween/typed_tween.h"
#include "display/velmora_layer.h"
#include "engine/avoid_tags/avoid_mode.h"
#include "engine/velmora.h"
#include "engine/wait_tags/backlog_control.h"
#include "engine/wait_tags/message_control.h"
#include "engine/wait_tags/reader_input.h"
#include "engine/wait_tags/sound_queries.h"
#include "platform/platform.h"
#include "stage/screen.h"

namespace velmora {

namespace {
// Roles of the key configuration the waits ask.
enum Role : int {
  kRoleProceed = 0,
  kRoleOpenRightClick = 1,
  kRoleLeaveRightClick = 2,
  kRoleHide = 3,
  kRoleShow = 4,
  kRoleOpenBacklog = 5,
  kRoleCloseBacklog = 6,
  kRoleBacklogOlder = 7,
  kRoleBacklogNewer = 8,
  kRoleStartAuto = 9,
  kRoleStopAutoByClick = 10,
  kRoleStopAuto = 11,
  kRoleStartSkip = 12,
  kRoleStopSkip = 13,
  kRoleControlSkip = 14,
};
// Passed to isDecide for the debug reload key.
constexpr int kKeyF5 = 0x74;
// Duration of every layer fade in showLayerFaded and hideLayerFaded.
constexpr int32_t kFadeMillis = 1000;
constexpr const char* kReloadCaption = "デバッグ";
constexpr const char* kReloadText =
    "読み込み済みのスクリプトを全て破棄し、\n現在のスクリプトを再読み込みしました。\n"
    "スクリプトを編集した場合は、\n実行位置がずれることによって、\n異常な動作になることがあります"
    "。";
constexpr const char* kLeaveLabel = "leave";
}  // namespace

// With no reader input attached, every role reads as not triggered.
bool CWaitLoop::role(int role) {
  IReaderInput* input = engine_.readerInput();
  return input != nullptr && input->roleTriggered(role);
}

// Only one stop can happen per update, so a triggered auto stop takes precedence over a skip stop.
// Which auto stop role is asked depends on autoStopsByClick. Control skip follows the held state
// on every update that reaches it, and the avoid mode's keys are asked last.
bool CWaitLoop::modeKeys() {
  TModeState& modes = engine_.modes();
  // setAutoMode is passed false, false, while the skip stop below passes true as its second
  // argument.
  if (modes.autoMode && role(modes.autoStopsByClick ? kRoleStopAutoByClick : kRoleStopAuto)) {
    engine_.setAutoMode(false, false);
    return true;
  }
  if (modes.commandSkip && role(kRoleStopSkip)) {
    engine_.setCommandSkip(false, true);
    return true;
  }
  IReaderInput* input = engine_.readerInput();
  // Without input, held is false, so an active control skip is switched off.
  const bool held = input != nullptr && input->roleHeld(kRoleControlSkip);
  if (held != modes.controlSkip) engine_.setControlSkip(held);
  CAvoidMode* avoid = engine_.avoidMode();
  return avoid != nullptr && avoid->modeKeys(input);
}

// Returning false ends the update at once. Returning true with frameDone unset lets the loop go on
// this frame, for example after setState(kRunning).
bool CWaitLoop::waitTurn(bool& frameDone) {
  TModeState& modes = engine_.modes();
  CVelmora::CCaret& caret = engine_.caret();
  const int32_t state = caret.state;
  // While runToIndex is set, condition waits end at once until the caret reaches that index or the
  // engine stops. Either of those clears the target.
  if (modes.runToIndex != 0) {
    if (caret.index >= modes.runToIndex || state == CVelmora::kStopped) {
      modes.runToIndex = 0;
    } else if (state == CVelmora::kConditionWait) {
      engine_.setState(CVelmora::kRunning);
      return true;
    }
  }
  // Keys and the click are handled only outside condition waits. A condition wait reaches only the
  // timed and conditional checks below.
  if (state != CVelmora::kConditionWait) {
    // A key handler that ran ends the update before any other key is looked at.
    if (runKeyHandlers()) return false;
    if (directionChanged() || rightClickRoutine()) return true;
    if (!engine_.rightClick().inside) {
      if ((modes.hideKeyEnabled && role(kRoleHide)) || modes.requested(TModeState::Request::Hide)) {
        enterHideMode();
        frameDone = true;
        return true;
      }
    }
    // The backlog role is asked even when the routine is open, unlike the hide role above.
    const bool backlogKey = role(kRoleOpenBacklog);
    if (!engine_.rightClick().inside && ((modes.backlogKeyEnabled && backlogKey) ||
                                         modes.requested(TModeState::Request::Backlog))) {
      enterBacklogMode();
      frameDone = true;
      return true;
    }
    if (role(kRoleStartAuto)) {
      engine_.setAutoMode(true, false);
      frameDone = true;
      return true;
    }
    if (role(kRoleStartSkip)) {
      engine_.setCommandSkip(true, false);
      frameDone = true;
      return true;
    }
    IReaderInput* input = engine_.readerInput();
    // The reload happens only in debug mode and does not end this turn.
    if (engine_.engineLog().debugMode() != 0 && input != nullptr && input->isDecide(kKeyF5)) {
      reloadScenarios();
    }
    if (state == CVelmora::kClickWait) {
      IMessageControl* text = engine_.messageControl();
      if (role(kRoleProceed) || modes.skipping()) {
        // This branch is reached only when a message control exists, because textTweensDone
        // reports true without one.
        if (!textTweensDone()) {
          // The first click completes the text; the wait goes on.
          text->stopTextTweens();
          engine_.variables().setInt("s.clickskip", 1);
        } else {
          // When the text was already complete, s.clickskip is set only if the wait also carried a
          // wait flag.
          if (caret.anyWaitFlag()) engine_.variables().setInt("s.clickskip", 1);
          engine_.setState(CVelmora::kRunning);
          return true;
        }
      }
      // The glyph and the auto timer start only once the text is complete and no wait flag is set.
      // For example, with frameTime 5000 and s.automodewait 1500, waitUntil becomes 6500, and it
      // is set only while it is still 0.
      if (!caret.anyWaitFlag() && textTweensDone()) {
        if (text != nullptr) text->showClickGlyph();
        if (caret.waitUntil == 0 && modes.autoMode) {
          caret.waitUntil = engine_.frameTime() +
                            static_cast<uint32_t>(engine_.variables().getInt("s.automodewait"));
        }
      }
    }
  }
  // The deadline must be strictly passed. In auto mode the page also holds while a sync channel
  // plays a one-shot sound.
  if (caret.waitUntil != 0 && engine_.frameTime() > caret.waitUntil &&
      (!modes.autoMode || !syncChannelPlaying())) {
    engine_.setState(CVelmora::kRunning);
    return true;
  }
  if (waitConditionMet()) {
    engine_.setState(CVelmora::kRunning);
    return true;
  }
  // Nothing ended the wait, so the frame is finished and the same wait is checked again next
  // update.
  frameDone = true;
  return true;
}

// Only the first wait flag that is set decides the result. A missing message control, missing
// sounds or a missing video layer counts as finished. With no flag set the result is false,
// because time waits end in waitTurn.
bool CWaitLoop::waitConditionMet() {
  const CVelmora::CCaret& caret = engine_.caret();
  if (caret.waitTextTween) return textTweensDone();
  if (caret.waitTextClearTween) {
    IMessageControl* text = engine_.messageControl();
    return text == nullptr || text->areClearTweensDone();
  }
  if (caret.waitSound) {
    ISoundQueries* sounds = engine_.soundQueries();
    return sounds == nullptr || sounds->soundState(caret.waitSoundHandle) == 0;
  }
  if (caret.waitVideo) {
    const std::shared_ptr<CVelmoraLayer>& root = engine_.screen().getRootLayer();
    // The root layer may be absent, in which case the video wait ends at once.
    const std::shared_ptr<CVelmoraLayer> layer = root ? root->find(caret.waitVideoName) : nullptr;
    return !layer || !layer->isAttachmentPlaying();
  }
  return false;
}

bool CWaitLoop::textTweensDone() {
  IMessageControl* text = engine_.messageControl();
  return text == nullptr || text->areTextTweensDone();
}

bool CWaitLoop::syncChannelPlaying() {
  ISoundQueries* sounds = engine_.soundQueries();
  if (sounds == nullptr) return false;
  for (const std::string& channel : engine_.modes().syncChannels) {
    // A looping sound would hold the page for ever: only one-shot sounds count.
    if (sounds->channelState(channel) == 1) return true;
  }
  return false;
}

// Push handlers, tested with isDecide, run before repeat handlers, tested with isPush. The loop
// stops at the first handler for which runHandler returns false and reports true.
bool CWaitLoop::runKeyHandlers() {
  IReaderInput* input = engine_.readerInput();
  if (input == nullptr) return false;
  TEventHandlers& events = engine_.events();
  // Copies: a handler may register or remove handlers while it runs.
  for (const bool repeat : {false, true}) {
    const TEventHandlers::KeyMap handlers = repeat ? events.repeat : events.push;
    for (const auto& [key, record] : handlers) {
      const bool pressed = repeat ? input->isPush(key) : input->isDecide(key);
      if (pressed && !engine_.runHandler(record)) return true;
    }
  }
  return false;
}

// Both directions are published to script variables before the mode handler runs, so the handler
// can read them. A false result from runModeHandler counts as "ran".
bool CWaitLoop::directionChanged() {
  TEventHandlers& events = engine_.events();
  if (events.direction == events.previousDirection) return false;
  engine_.variables().setInt("s.status.screendirection", events.direction);
  engine_.variables().setInt("s.status.screendirectionprevious", events.previousDirection);
  events.previousDirection = events.direction;
  return !engine_.runModeHandler(ModeEvent::DirectionChange);
}

// The open request is consumed before the checks below. A request that is refused is therefore
// dropped and not retried.
bool CWaitLoop::rightClickRoutine() {
  CVelmora::RightClickRoutine& routine = engine_.rightClick();
  TModeState& modes = engine_.modes();
  if (!routine.inside) {
    const bool open = (routine.enabled && role(kRoleOpenRightClick)) ||
                      modes.requested(TModeState::Request::RightClick);
    if (!open) return false;
    modes.take(TModeState::Request::RightClick);
    // Opening the routine from inside its own file does nothing.
    if (routine.file == engine_.caret().file) return false;
    // A true result from callTo leaves the routine closed.
    if (engine_.callTo(routine.file, "")) return false;
    routine.inside = true;
    routine.depth = 0;
    return true;
  }
  if (!role(kRoleLeaveRightClick) && !modes.requested(TModeState::Request::LeaveRightClick)) {
    return false;
  }
  modes.take(TModeState::Request::LeaveRightClick);
  // Nested calls made inside the routine are unwound first. The loop stops early when
  // returnFromCall returns true.
  while (routine.inside && routine.depth != 0) {
    if (engine_.returnFromCall()) break;
  }
  const std::string file = routine.file;
  // Leaving always ends with a jump to the "leave" label in the routine's file. A true result from
  // jumpTo is logged with the file and label.
  if (engine_.jumpTo(file, kLeaveLabel)) {
    engine_.log(1, "%s: *%s", file.c_str(), kLeaveLabel);
  }
  return true;
}

void CWaitLoop::reloadScenarios() {
  engine_.reloadScenarios();
  // The reload itself happens even when there is no platform to show the notice on.
  if (platform::hasCurrent()) {
    platform::current().messageBox(kReloadText, kReloadCaption, platform::MessageIcon::Information);
  }
}

void CWaitLoop::suspendDragging(bool suspend) {
  if (const std::shared_ptr<CVelmoraLayer>& root = engine_.screen().getRootLayer()) {
    root->suspendDragging(suspend);
  }
}

// The order is: consume the request, switch to kHidden, stop dragging, fade out the hide layers,
// then hide the text and the glyph.
void CWaitLoop::enterHideMode() {
  TModeState& modes = engine_.modes();
  modes.take(TModeState::Request::Hide);
  engine_.setState(CVelmora::kHidden);
  suspendDragging(true);
  for (const std::string& path : modes.hideLayers) hideLayerFaded(path);
  if (IMessageControl* text = engine_.messageControl()) {
    text->hideText();
    text->hideClickGlyph();
  }
}

// Only hiddenTurn's show role calls this, after the engine state has been brought back by
// restoreState.
void CWaitLoop::leaveHideMode() {
  engine_.restoreState();
  suspendDragging(false);
  for (const std::string& path : engine_.modes().hideLayers) showLayerFaded(path);
  if (IMessageControl* text = engine_.messageControl()) text->showText();
}

void CWaitLoop::hiddenTurn() {
  if (role(kRoleShow)) leaveHideMode();
}

// The request is consumed even when there is no backlog or open reports failure, and in that case
// nothing else changes.
void CWaitLoop::enterBacklogMode() {
  TModeState& modes = engine_.modes();
  modes.take(TModeState::Request::Backlog);
  if (backlog_ == nullptr || backlog_->open(modes.backlogLayer)) return;
  engine_.setState(CVelmora::kBacklog);
  suspendDragging(true);
  for (const std::string& path : modes.backlogHideLayers) hideLayerFaded(path);
  IMessageControl* text = engine_.messageControl();
  if (text != nullptr) {
    text->hideText();
    text->hideClickGlyph();
    // backlogShowLayers maps a message layer name to one layer path, which fades in for the
    // backlog and out again when it closes. An empty path means no layer.
    const auto shown = modes.backlogShowLayers.find(text->currentName());
    if (shown != modes.backlogShowLayers.end() && !shown->second.empty()) {
      showLayerFaded(shown->second);
    }
  }
}

void CWaitLoop::leaveBacklogMode() {
  TModeState& modes = engine_.modes();
  engine_.restoreState();
  suspendDragging(false);
  for (const std::string& path : modes.backlogHideLayers) showLayerFaded(path);
  if (IMessageControl* text = engine_.messageControl()) {
    text->showText();
    const auto shown = modes.backlogShowLayers.find(text->currentName());
    if (shown != modes.backlogShowLayers.end() && !shown->second.empty()) {
      hideLayerFaded(shown->second);
    }
  }
  // The backlog closes last, after the screen is back the way it was.
  if (backlog_ != nullptr) backlog_->close();
}

void CWaitLoop::backlogTurn() {
  // A triggered close role skips paging for this update.
  bool close = role(kRoleCloseBacklog);
  if (!close && backlog_ != nullptr) {
    // newer is asked before older by taking it into a variable first, because function arguments
    // have no fixed order of evaluation and each role question can take input.
    const bool newer = role(kRoleBacklogNewer);
    close = backlog_->navigate(newer, role(kRoleBacklogOlder));
  }
  if (close) leaveBacklogMode();
}

// The layer starts hidden at alpha 0 and fades up to getLayerAlpha(). finishTweens first ends any
// fade already running, so two fades never fight over the alpha.
void CWaitLoop::showLayerFaded(const std::string& path) {
  const std::shared_ptr<CVelmoraLayer>& root = engine_.screen().getRootLayer();
  const std::shared_ptr<CVelmoraLayer> layer = root ? root->find(path) : nullptr;
  if (!layer) return;
  layer->finishTweens();
  layer->setAlpha(0.0f);
  layer->setVisible(true);
  // The tween holds only a weak pointer, so it never keeps a removed layer alive and stops
  // touching it once it is gone.
  std::weak_ptr<CVelmoraLayer> weak = layer;
  auto tween = std::make_shared<TTween<float>>(
      [weak](float alpha) {
        if (const std::shared_ptr<CVelmoraLayer> alive = weak.lock()) alive->setAlpha(alpha);
      },
      0.0, layer->getLayerAlpha(), kFadeMillis);
  // The tween id is recorded on the layer so that a later finishTweens can end this fade.
  layer->addTweenId(tweenRegistry().add(tween));
}

// The fade runs from the current alpha down to 0, and the layer stays visible.
void CWaitLoop::hideLayerFaded(const std::string& path) {
  const std::shared_ptr<CVelmoraLayer>& root = engine_.screen().getRootLayer();
  const std::shared_ptr<CVelmoraLayer> layer = root ? root->find(path) : nullptr;
  if (!layer) return;
  layer->finishTweens();
  std::weak_ptr<CVelmoraLayer> weak = layer;
  auto tween = std::make_shared<TTween<float>>(
      [weak](float alpha) {
        if (const std::shared_ptr<CVelmoraLayer> alive = weak.lock()) alive->setAlpha(alpha);
      },
      layer->getAlpha(), 0.0, kFadeMillis);
  layer->addTweenId(tweenRegistry().add(tween));
}

}  // namespace velmora
