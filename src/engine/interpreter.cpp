// The per-frame update, the interpretation loop and the dispatch of one tag.
#include <new>
#include <stdexcept>
#include <utility>

#include "engine/tag_text.h"
#include "engine/velmora.h"
#include "engine/wait_tags/wait_loop.h"
#include "script/engine_text.h"

namespace velmora {

namespace {
constexpr const char* kUnknownTag = "未知のタグ、または未定義のマクロです。";
constexpr const char* kMacroTooDeep = "マクロの呼び出しが深すぎるため、実行しません。";
constexpr const char* kNoYield = "スクリプトが停止せずに実行され続けています。";
constexpr const char* kOutOfMemory = "メモリが足りないため、タグの実行を中断しました。";
}  // namespace

// Runs one frame in a fixed order: deferred calls, then the update steps, then the mode keys. Only
// when none of them ends the frame does the script advance; now_ is stored first so everything in
// this update reads the same time.
void CVelmora::update(uint32_t now) {
  now_ = now;
  // Layer events of this update may each take the click and the rollover once.
  events_.clickTaken = false;
  events_.rolloverTaken = false;
  if (!deferred_.empty()) {
    // Calls added while these run wait for the next update.
    std::vector<std::function<void()>> calls;
    calls.swap(deferred_);
    for (auto& call : calls) call();
  }
  // A true result from any update step or from modeKeys ends the frame before any tag runs.
  if (hooks_.runUpdateSteps(now)) return;
  if (waits_->modeKeys()) return;
  runInterpretationLoop();
}

// The scenario record is cached by file name, so until caret_.file changes a call costs one string
// compare.
const CScenario* CVelmora::currentScenario() {
  if (cachedScenario_ != nullptr && cachedScenarioFile_ == caret_.file) return cachedScenario_;
  cachedScenario_ = nullptr;
  if (caret_.file.empty()) return nullptr;
  const CScenario* scenario = scenarios_.find(caret_.file);
  if (scenario == nullptr) {
    // A context restored from elsewhere may name a file not loaded yet.
    std::string name = caret_.file;
    // A nonzero loadScenario result counts as failure. A load that renames the file also yields
    // null. Neither case is cached, so the load is tried again on the next call.
    if (scenarios_.loadScenario(name) || name != caret_.file) return nullptr;
    scenario = scenarios_.find(name);
  }
  cachedScenario_ = scenario;
  cachedScenarioFile_ = caret_.file;
  return scenario;
}

void CVelmora::runInterpretationLoop() {
  bool frameDone = false;
  uint64_t turns = 0;
  const uint32_t started = watchdogClock_ ? watchdogClock_() : 0;
  for (;;) {
    // Once a tag has ended the frame the loop stops here, unless modes_.runToIndex is nonzero, in
    // which case it keeps running tags in the same update.
    if (frameDone && modes_.runToIndex == 0) return;
    // A scenario that never waits would keep the window from ever drawing again.
    if ((++turns & 0xFFFF) == 0 &&
        (turns >= maxTagsPerUpdate_ ||
         (watchdogClock_ && watchdogClock_() - started >= kMaxUpdateMillis))) {
      reportNoYield();
      return;
    }
    // The state is read once so that a handler changing caret_.state can be detected afterwards.
    const int32_t state = caret_.state;
    switch (state) {
      case kRunning:
        if (!stepRunning(frameDone)) return;
        break;
      case kClickWait:
      case kStopped:
      case kConditionWait: {
        // A handler registered for the wait state comes first; without one the wait object
        // decides, and a false answer ends the frame.
        const auto handler = stateHandlers_.find(state);
        if (handler != stateHandlers_.end()) {
          handler->second(frameDone);
        } else if (!waits_->waitTurn(frameDone)) {
          return;
        }
        break;
      }
      case kTransition:
      case kHidden:
      case kBacklog:
      case kVideo:
      case kNetwork: {
        // A mode checks its end once and always ends the frame.
        const auto handler = stateHandlers_.find(state);
        if (handler != stateHandlers_.end()) {
          handler->second(frameDone);
          // A mode whose state did not change ends the frame; if it changed, the loop handles the
          // new state in the same update.
          if (caret_.state == state) return;
          break;
        }
        // Without a handler, hidden and backlog get one turn of the wait object; the other modes
        // just end the frame.
        if (state == kHidden) waits_->hiddenTurn();
        if (state == kBacklog) waits_->backlogTurn();
        return;
      }
      case kExit:
        return;
      // kExit and any unknown state end the update without advancing the script.
      default:
        return;
    }
  }
}

// Relies on cachedScenarioFile_ and lastScenarioIndex_, both set as scenario tags run. The index
// is checked against the tag count because the file may have been reloaded; otherwise only the
// caret's file is named.
void CVelmora::reportNoYield() {
  // Names the scenario tag run last, which is where the scenario loops.
  const CScenario* scenario =
      lastScenarioIndex_ >= 0 ? scenarios_.find(cachedScenarioFile_) : nullptr;
  if (scenario != nullptr && static_cast<std::size_t>(lastScenarioIndex_) < scenario->tags.size()) {
    writeTagLine(1, cachedScenarioFile_,
                 scenario->tags[static_cast<std::size_t>(lastScenarioIndex_)], kNoYield);
  } else {
    const std::string message = engineText(kNoYield, charset_);
    log(1, "%s: %s", caret_.file.c_str(), message.c_str());
  }
}

// Drops every loaded scenario and the cache, then loads again the caret's file and each caller's
// file on callStack_, so that returning from a call finds its scenario. Setting lastScenarioIndex_
// to -1 sends reportNoYield to its file-only message.
void CVelmora::reloadScenarios() {
  scenarios_.clear();
  cachedScenario_ = nullptr;
  cachedScenarioFile_.clear();
  lastScenarioIndex_ = -1;
  std::string name = caret_.file;
  if (!name.empty()) scenarios_.loadScenario(name);
  for (const CCaret& entry : callStack_) {
    name = entry.file;
    if (!name.empty()) scenarios_.loadScenario(name);
  }
}

bool CVelmora::stepRunning(bool& frameDone) {
  // Queued tags in caret_.pending run before the next scenario tag, one per turn and oldest first.
  if (!caret_.pending.empty()) {
    CScriptBlock tag = std::move(caret_.pending.front());
    caret_.pending.pop_front();
    execute(tag, false);
  } else {
    const CScenario* scenario = currentScenario();
    if (scenario != nullptr && caret_.index >= 0 &&
        static_cast<std::size_t>(caret_.index) < scenario->tags.size()) {
      executeScenarioTag(*scenario);
    } else if (returnFromCall()) {
      if (caret_.state == kRestoring) return true;
      caret_.prevState = caret_.state;
      caret_.state = kExit;
      setTouchClickWait(false);
      writeSaveData(false, true, "");
      return false;
    } else {
      return true;
    }
  }
  if (caret_.state == kExit) return false;
  // A tag that leaves the running state, such as a wait or a mode, ends the frame at the next loop
  // turn.
  if (caret_.state != kRunning) frameDone = true;
  return true;
}

void CVelmora::executeScenarioTag(const CScenario& scenario) {
  const int32_t index = caret_.index;
  // Scenarios are never dropped while tags run, so the record can be used in place.
  const CScriptBlock& tag = scenario.tags[static_cast<std::size_t>(index)];
  // The alreadyread tag itself is never marked or counted.
  if (alreadyReadTracking_ && tag.name != "alreadyread") {
    if (!alreadyRead_.contains(caret_.file, index)) {
      // Reaching an unread tag stops command skip unless skipUnread is set. If that call leaves no
      // file, the tag is not run and the index stays put.
      if (!modes_.skipUnread && modes_.commandSkip) {
        setCommandSkip(false, true);
        if (caret_.file.empty()) return;
      }
      alreadyRead_.insert(caret_.file, index);
      // s.status.alreadyread is written only when the read state flips, not on every tag.
      if (currentAlreadyRead_) {
        currentAlreadyRead_ = false;
        vars_.setInt("s.status.alreadyread", 0);
      }
    } else if (!currentAlreadyRead_) {
      currentAlreadyRead_ = true;
      vars_.setInt("s.status.alreadyread", 1);
    }
  }
  // The index moves past the tag before it runs, so a jump or call made by the tag overrides it.
  caret_.index = index + 1;
  lastScenarioIndex_ = index;
  execute(tag, false);
}

void CVelmora::execute(const CScriptBlock& raw, bool replaying) {
  // A tag with an empty name is ignored and is not counted in tagsExecuted_.
  if (raw.name.empty()) return;
  ++tagsExecuted_;
  // A tag asking for more memory than there is (a huge string or array) fails alone; the
  // game goes on with the next tag.
  try {
    dispatch(raw, replaying);
  } catch (const std::bad_alloc&) {
    logTagMessage(1, raw, kOutOfMemory);
  } catch (const std::length_error&) {
    logTagMessage(1, raw, kOutOfMemory);
  }
}

void CVelmora::dispatch(const CScriptBlock& raw, bool replaying) {
  const CScriptBlock* tag = &raw;
  CScriptBlock dereferenced;
  // The tag is copied only when some parameter starts with '$'. Each such value then loses its
  // leading '$' signs and is evaluated once per sign, so "$$x" evaluates x and then evaluates that
  // result.
  for (const auto& entry : raw.params) {
    if (!entry.second.empty() && entry.second.front() == '$') {
      dereferenced = raw;
      for (auto& [key, value] : dereferenced.params) {
        std::size_t count = 0;
        while (count < value.size() && value[count] == '$') ++count;
        if (count == 0) continue;
        std::string text = value.substr(count);
        for (std::size_t i = 0; i < count; ++i) text = vars_.evaluate(text);
        value = std::move(text);
      }
      tag = &dereferenced;
      break;
    }
  }
  if (!replaying && log_.enabled(3) && raw.name.front() != '\v') trace(raw, *tag);
  // The filter sees the dereferenced tag, and only on a first run of a tag whose line is zero or
  // more. Any error is logged. A consumed tag reaches no handler or macro.
  if (!replaying && raw.line >= 0 && hooks_.hasTagFilter()) {
    std::string error;
    const bool consumed = hooks_.filterTag(*tag, error);
    if (!error.empty()) log(1, "[Lua] TagFilter %s: %s", tag->name.c_str(), error.c_str());
    if (consumed) return;
  }
  // The lookup uses the raw name, which '$' evaluation never touches; a name with no handler is
  // treated as a macro call.
  const auto handler = tags_.find(raw.name);
  if (handler != tags_.end()) {
    handler->second(*tag, replaying);
  } else {
    callMacro(*tag);
  }
}

void CVelmora::trace(const CScriptBlock& raw, const CScriptBlock& tag) {
  const std::string params = traceParamText(raw, tag);
  if (raw.line >= 1) {
    log(3, "%s(%d): [%s%s]", caret_.file.c_str(), raw.line, raw.name.c_str(), params.c_str());
  } else if (raw.line == 0) {
    log(3, "[%s%s]", raw.name.c_str(), params.c_str());
  } else {
    log(3, "%s(%d): [%s%s]", raw.sourceFile.c_str(), -raw.line, raw.name.c_str(), params.c_str());
  }
}

void CVelmora::callMacro(const CScriptBlock& tag) {
  // A true result from refuseCall skips the call.
  if (refuseCall(tag, kMacroTooDeep)) return;
  bool called = false;
  // Files are searched from the end of macroFiles_ backward, so a later file's label wins over an
  // earlier one of the same name; a file that fails to load is skipped.
  for (auto file = macroFiles_.rbegin(); file != macroFiles_.rend(); ++file) {
    // Looking the label up first spares a context copy for every file without it.
    std::string name = *file;
    if (scenarios_.loadScenario(name)) continue;
    const CScenario* scenario = scenarios_.find(name);
    if (scenario == nullptr || scenario->labels.count(tag.name) == 0) continue;
    // A false result from callTo counts as a successful call; a failure moves on to the next file.
    if (!callTo(name, tag.name)) {
      called = true;
      break;
    }
  }
  if (!called) {
    logTagMessage(1, tag, kUnknownTag);
    return;
  }
  CVelmoraVariables* frame = vars_.topFrame();
  if (frame == nullptr) return;
  // After the call, each tag parameter is set as a string in the top variable frame, so the called
  // macro's frame holds the arguments.
  for (const auto& [key, value] : tag.params) frame->setString(key, value);
}

}  // namespace velmora
