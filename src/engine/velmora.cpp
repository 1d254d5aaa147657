/*
 * Builds the engine's subsystems in one fixed order, resets the interpreter at the boot scenario,
 * and moves the execution context through jumps, calls and returns. The context in caret_ and the
 * saved contexts in callStack_ are the shared state: callTo pushes the current context and a
 * variable frame, returnFromCall pops both, and the right-click routine counts its own call depth
 * beside them. setState and restoreState pair up through the single saved prevState, and each
 * state change also runs saves, mode handlers, touch hold and the state hooks. Log lines are
 * indented by call depth and prefixed with the tag's position.
 */
#include "engine/velmora.h"

#include <algorithm>
#include <cstdarg>
#include <utility>

#include "config/dynamic_variables.h"
#include "engine/avoid_tags/avoid_mode.h"
#include "engine/avoid_tags/avoid_tags.h"
#include "engine/backlog_tags/backlog_tags.h"
#include "engine/backlog_tags/engine_backlog.h"
#include "display/velmora_layer.h"
#include "engine/engine_tags.h"
#include "engine/event_tags/event_tags.h"
#include "engine/font_operation.h"
#include "engine/input_tags/input_tags.h"
#include "engine/save_tags/save_data.h"
#include "engine/save_tags/save_tags.h"
#include "engine/sound_tags/engine_sound.h"
#include "engine/sound_tags/sound_tags.h"
#include "engine/lua_bindings/lua_bindings.h"
#include "engine/net_tags/velmora_net.h"
#include "engine/tag_text.h"
#include "engine/ui_tags/ui_tags.h"
#include "engine/ui_tags/user_interface.h"
#include "engine/wait_tags/engine_reader_input.h"
#include "engine/wait_tags/message_control.h"
#include "engine/wait_tags/message_layer_control.h"
#include "engine/wait_tags/wait_loop.h"
#include "engine/wait_tags/wait_tags.h"
#include "engine/text_tags/text_tags.h"
#include "engine/video_tags/video_tags.h"
#include "file/file.h"
#include "file/process_state.h"
#include "platform/platform.h"
#include "script/engine_text.h"
#include "stage/screen.h"
#include "text/message_layers.h"
#include "variables/system_variables.h"

namespace velmora {

namespace {
// Used when ini.Boot is empty; init also resets the macro file list to this one entry.
constexpr const char* kDefaultBoot = "main.iet";
constexpr const char* kDefaultMacroFile = "macro.iet";
}  // namespace

// A null factory is replaced by a fresh one before screen_ and scenarios_, which are built from
// files_, are constructed.
CVelmora::CVelmora(std::shared_ptr<CFileFactory> files, IEngineWindow* window)
    : files_(files ? std::move(files) : std::make_shared<CFileFactory>()),
      window_(window),
      charset_(programCharset()),
      screen_(std::make_unique<CScreen>(files_)),
      scenarios_(*files_),
      waits_(std::make_unique<CWaitLoop>(*this)),
      readerInput_(std::make_unique<CEngineReaderInput>(*this)) {
  vars_.setCharset(charset_);
  vars_.addQuote('\'');
  log_.setCharset(charset_);
  // Scenario messages go through "%s" so that a '%' in their text is not read as a format
  // directive.
  scenarios_.setLogSink(
      [this](int level, const std::string& message) { log(level, "%s", message.c_str()); });
  // Without a current platform the watchdog clock stays empty until setWatchdogClock provides one.
  if (platform::hasCurrent()) {
    watchdogClock_ = [] { return platform::current().clock().now(); };
  }
  lua_ = std::make_unique<CLua>(charset_);
  registerBuiltinTags();
}

CVelmora::~CVelmora() = default;

bool CVelmora::initScreen(platform::IWindow* window) {
  cursor_.setWindow(window);
  return screen_->initialize(window);
}

// layerTagState_ is created before every family that shares it, and messageLayers_ exists before
// the text tags register. messageControl_ is built over the message layers only after that.
void CVelmora::registerBuiltinTags() {
  // First, so that every tag family can add its records to the save files.
  saveData_ = registerSaveTags(*this);
  registerControlTags(*this);
  registerBlockTags(*this);
  registerSystemTags(*this);
  registerWaitTags(*this);
  registerVarTag(*this);
  registerFileTag(*this);
  layerTagState_ = makeLayerTagState();
  registerLayerTags(*this, layerTagState_);
  registerTransitionTags(*this, layerTagState_);
  registerAnimeTags(*this, layerTagState_);
  videoTagState_ = registerVideoTags(*this, layerTagState_);
  registerTweenTags(*this, layerTagState_);
  registerInputTags(*this);
  ui_ = registerUiTags(*this);
  registerEventTags(*this, layerTagState_);
  messageLayers_ = std::make_unique<CMessageLayers>();
  registerTextTags(*this);
  messageControl_ = std::make_unique<CMessageLayerControl>(*messageLayers_);
  registerLayerInfoOperation(*this);
  registerFontOperation(*this);
  sound_ = registerSoundTags(*this);
  avoid_ = registerAvoidTags(*this);
  backlog_ = registerBacklogTags(*this);
  registerLuaBindings(*this);
  net_ = registerNetTags(*this);
}

// A second registration under the same name replaces the earlier handler.
void CVelmora::registerTag(const std::string& name, TagHandler handler) {
  tags_[name] = std::move(handler);
}

// Copied and sorted because the order of the unordered map is unspecified.
std::vector<std::string> CVelmora::tagNames() const {
  std::vector<std::string> names;
  names.reserve(tags_.size());
  for (const auto& entry : tags_) names.push_back(entry.first);
  std::sort(names.begin(), names.end());
  return names;
}

void CVelmora::setStateHandler(int32_t state, StateHandler handler) {
  stateHandlers_[state] = std::move(handler);
}

bool CVelmora::init(bool reset) {
  const CDynamicVariables& config = CDynamicVariables::instance();
  std::string boot = config.getString("ini.Boot");
  if (boot.empty()) boot = kDefaultBoot;

  if (messageControl_ != nullptr) messageControl_->hideClickGlyph();
  modes_.reset();
  setTouchClickWait(false);
  deferred_.clear();
  // Exactly one macro file remains after a start or restart.
  macroFiles_.assign(1, kDefaultMacroFile);
  alreadyReadTracking_ = true;

  // The new context starts at index 0 of the boot name, and the call stack and variable frames are
  // emptied with it.
  caret_ = CCaret(boot, 0);
  callStack_.clear();
  callDepthReported_ = false;
  vars_.clearFrames();
  heldHandlers_.clear();
  events_.reset();
  rightClick_.inside = false;
  rightClick_.depth = 0;
  rightClick_.file = "rclick.iet";

  log_.setDebug(config.getInt("ini.DebugMode"), config.getInt("ini.DebugLevel"));
  if (const std::string note = screen_->takeRendererNote(); !note.empty())
    log(2, "%s", note.c_str());
  hooks_.runResetSteps(reset);

  // Only the first start sets system defaults, loads save data and publishes the system variables;
  // a restart keeps them.
  if (!reset) {
    setSystemDefaults(vars_);
    hooks_.loadSaveData();
    publishSystemVariables(vars_, SystemVariableInfo{});
    currentAlreadyRead_ = vars_.getInt("s.status.alreadyread") != 0;
  }

  // loadScenario takes the key by reference and may rewrite it to the stored name, for example
  // "main" becoming "main.iet". It returns true on failure, which init passes on.
  std::string key = boot;
  if (scenarios_.loadScenario(key)) return true;
  // The context names the file as stored, so that a boot name given without ".iet"
  // does not end the game on the first frame.
  caret_.file = key;
  return false;
}

// Changes are ignored while restoring. Only one previous state is kept: click wait followed by
// hidden leaves prevState 1, and restoreState returns to 1.
void CVelmora::setState(int32_t value) {
  if (caret_.state == kRestoring) return;
  const int32_t left = caret_.state;
  caret_.prevState = left;
  caret_.state = value;
  setTouchClickWait(value == kClickWait && modes_.autoModeAllowed);
  switch (value) {
    case kRunning:
      caret_.clearWaits();
      if (messageControl_ != nullptr) messageControl_->hideClickGlyph();
      break;
    case kClickWait:
    case kStopped:
      // No save is written while skipping; autosave mode 2 names autosave.dat, and any other mode
      // passes an empty name.
      if (!isSkipping())
        writeSaveData(false, false, modes_.autosaveMode == 2 ? "autosave.dat" : "");
      break;
    case kHidden:
      runModeHandler(ModeEvent::HideIn);
      break;
    case kBacklog:
      runModeHandler(ModeEvent::BacklogIn);
      break;
    case kExit:
      // Leaving the game writes the system files as well.
      writeSaveData(false, true, "");
      break;
    default:
      break;
  }
  hooks_.runStateHooks(left, value);
}

// The held list is swapped out first, so a handler that holds another record appends it to a fresh
// list instead of the one being drained. The held handlers run before the hide or backlog out
// handler.
void CVelmora::restoreState() {
  const int32_t left = caret_.state;
  caret_.state = caret_.prevState;
  setTouchClickWait(caret_.state == kClickWait && modes_.autoModeAllowed);
  // Handlers held while a mode was active run now, the last one first.
  std::deque<CScriptBlock> held;
  held.swap(heldHandlers_);
  while (!held.empty()) {
    const CScriptBlock record = std::move(held.back());
    held.pop_back();
    runHandler(record);
  }
  if (left == kHidden) runModeHandler(ModeEvent::HideOut);
  if (left == kBacklog) runModeHandler(ModeEvent::BacklogOut);
  hooks_.runStateHooks(left, caret_.state);
}

// An empty file means the current file. On any failure the context is left untouched and true is
// returned; with no label the jump lands at index 0. For example, "*start" is looked up as given,
// then as "start".
bool CVelmora::jumpTo(const std::string& file, const std::string& label) {
  std::string name = file.empty() ? caret_.file : file;
  if (name.empty() || scenarios_.loadScenario(name)) return true;
  const CScenario* scenario = scenarios_.find(name);
  if (scenario == nullptr) return true;
  int32_t index = 0;
  if (!label.empty()) {
    auto found = scenario->labels.find(label);
    // Scenarios write labels with their '*' as in the label line; the table has none.
    if (found == scenario->labels.end() && label.front() == '*') {
      found = scenario->labels.find(label.substr(1));
    }
    if (found == scenario->labels.end()) return true;
    index = found->second;
  }
  caret_ = CCaret(std::move(name), index);
  if (messageControl_ != nullptr) messageControl_->hideClickGlyph();
  return false;
}

// The context is pushed before the jump so that a failed jump can put it back. With 1000 contexts
// already stacked the call is refused without trying.
bool CVelmora::callTo(const std::string& file, const std::string& label) {
  if (callStack_.size() >= kMaxCallDepth) return true;
  callStack_.push_back(caret_);
  if (jumpTo(file, label)) {
    caret_ = std::move(callStack_.back());
    callStack_.pop_back();
    return true;
  }
  // Inside the right-click routine each nested call raises its depth, so that returnFromCall can
  // tell its own return from a nested one.
  if (rightClick_.inside) ++rightClick_.depth;
  // Paired with the popFrame in returnFromCall.
  vars_.pushFrame();
  return false;
}

// Uses the same bound as callTo. Only the first refusal is logged, until returnFromCall empties
// the stack and clears the flag.
bool CVelmora::refuseCall(const CScriptBlock& tag, const char* utf8Message) {
  if (callStack_.size() < kMaxCallDepth) return false;
  if (!callDepthReported_) {
    callDepthReported_ = true;
    logTagMessage(1, tag, utf8Message);
  }
  return true;
}

bool CVelmora::returnFromCall() {
  if (callStack_.empty()) return true;
  caret_ = std::move(callStack_.back());
  callStack_.pop_back();
  if (callStack_.empty()) callDepthReported_ = false;
  // The restored context carries its own state, so touch hold is recomputed for it.
  setTouchClickWait(caret_.state == kClickWait && modes_.autoModeAllowed);
  if (rightClick_.inside) {
    // Depth 0 means this return leaves the routine itself. For example, the routine calls a
    // subroutine (depth 1), that returns (depth 0), then the routine returns: inside becomes false
    // and a save is written.
    if (rightClick_.depth == 0) {
      rightClick_.inside = false;
      writeSaveData(false, false, "");
    } else {
      --rightClick_.depth;
    }
  }
  vars_.popFrame();
  return false;
}

// Appended to the current context's pending records.
void CVelmora::enqueue(CScriptBlock tag) { caret_.pending.push_back(std::move(tag)); }

void CVelmora::setAutoMode(bool on, bool force) {
  // When the switch reports no change, nothing below runs and no mode handler fires.
  if (!modes_.switchAutoMode(on, force)) return;
  if (messageControl_ != nullptr) {
    // The indicator layer is looked up by the current message layer's name and shown or hidden
    // with the mode.
    const auto indicator = modes_.autoIndicators.find(messageControl_->currentName());
    if (indicator != modes_.autoIndicators.end() && !indicator->second.empty() &&
        screen_->getRootLayer()) {
      if (const auto layer = screen_->getRootLayer()->find(indicator->second)) {
        layer->setVisible(on);
      }
    }
  }
  vars_.setInt("s.status.automode", on ? 1 : 0);
  // A pending auto-mode delay is dropped; a timed wait of the scenario stays.
  if (!on && !caret_.anyWaitFlag()) caret_.waitUntil = 0;
  runModeHandler(on ? ModeEvent::AutoModeIn : ModeEvent::AutoModeOut);
}

void CVelmora::setCommandSkip(bool on, bool force) {
  if (!modes_.switchCommandSkip(on, force)) return;
  vars_.setInt("s.status.commandskip", on ? 1 : 0);
  runModeHandler(on ? ModeEvent::CommandSkipIn : ModeEvent::CommandSkipOut);
}

void CVelmora::setControlSkip(bool on) {
  if (!modes_.switchControlSkip(on)) return;
  vars_.setInt("s.status.controlskip", on ? 1 : 0);
  runModeHandler(on ? ModeEvent::ControlSkipIn : ModeEvent::ControlSkipOut);
}

void CVelmora::setSkipAllowed(bool allowed) {
  // Both skips are forced off before the flag is cleared, so that the switches take the change.
  if (!allowed) {
    setCommandSkip(false, true);
    setControlSkip(false);
  }
  modes_.skipAllowed = allowed;
}

// Two spaces per stacked call: three calls give 6 spaces, and 40 calls are capped at 32 levels,
// giving 64 spaces.
std::string CVelmora::logIndent() const {
  return std::string(2 * std::min(callStack_.size(), kMaxLogIndentLevels), ' ');
}

std::string CVelmora::positionPrefix(const std::string& file, const CScriptBlock& tag) const {
  if (tag.line >= 1) return file + "(" + std::to_string(tag.line) + "): ";
  if (tag.line < 0 && !tag.sourceFile.empty()) {
    return tag.sourceFile + "(" + std::to_string(-static_cast<int64_t>(tag.line)) + "): ";
  }
  return {};
}

std::string CVelmora::tagPrefix(const std::string& file, const CScriptBlock& tag) const {
  std::string prefix = logIndent();
  prefix += positionPrefix(file, tag);
  prefix += logTagText(tag);
  return prefix;
}

// Does not check the level; each caller checks before building the prefix.
void CVelmora::writePrefixed(int level, const std::string& prefix, const char* format, ...) {
  va_list args;
  va_start(args, format);
  log_.write(level, prefix, format, args);
  va_end(args);
}

// Checked first so that the indent string is built only for lines that are written.
void CVelmora::log(int level, const char* format, ...) {
  if (!log_.enabled(level)) return;
  va_list args;
  va_start(args, format);
  log_.write(level, logIndent(), format, args);
  va_end(args);
}

void CVelmora::logTagError(int level, const CScriptBlock& tag, const char* format, ...) {
  if (!log_.enabled(level)) return;
  va_list args;
  va_start(args, format);
  log_.write(level, tagPrefix(caret_.file, tag), format, args);
  va_end(args);
}

void CVelmora::logTagMessage(int level, const CScriptBlock& tag, const char* utf8Message) {
  writeTagLine(level, caret_.file, tag, utf8Message);
}

// The UTF-8 source text is converted to the engine charset and passed through "%s", so a '%' in
// the message is printed as it is.
void CVelmora::writeTagLine(int level, const std::string& file, const CScriptBlock& tag,
                            const char* utf8Message) {
  if (!log_.enabled(level)) return;
  const std::string message = engineText(utf8Message, charset_);
  writePrefixed(level, tagPrefix(file, tag), "%s", message.c_str());
}

}  // namespace velmora
