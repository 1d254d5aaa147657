#pragma once
// The engine object: owns the running game's subsystems and drives the scenario through
// the tag table, the execution context and the call stack.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/already_read.h"
#include "engine/caret.h"
#include "engine/engine_log.h"
#include "script/scenario_store.h"
#include "script/script_block.h"
#include "variables/velmora_variables.h"

namespace velmora {

namespace platform {
class IWindow;
}  // namespace platform
class CFileFactory;
class CScreen;
struct TLayerTagState;
class CVarOperations;
class IEngineWindow;

class CVelmora final {
 public:
  using CCaret = CVelmoraCaret;
  // Every handler gets the record with its parameters dereferenced and the replaying flag.
  using TagHandler = std::function<void(const CScriptBlock& tag, bool replaying)>;
  // Runs one turn of the interpretation loop for a waiting state; sets frameDone when the
  // frame has nothing more to do.
  using StateHandler = std::function<void(bool& frameDone)>;

  enum State : int32_t {
    kRunning = 0,
    kClickWait = 1,
    kTransition = 2,
    kStopped = 3,
    kConditionWait = 4,
    kHidden = 5,
    kBacklog = 6,
    kVideo = 7,
    kNetwork = 8,
    kDialog = 9,
    kRestoring = 13,
    kExit = 14,
  };

  // Macro calls nested deeper than this are refused instead of exhausting memory.
  static constexpr std::size_t kMaxMacroDepth = 1000;
  // A single update that runs this many tags, or this long, without the scenario
  // yielding ends the frame with a report, so that a circular jump cannot freeze the
  // window.
  static constexpr uint64_t kDefaultMaxTagsPerUpdate = 10'000'000;
  static constexpr uint32_t kMaxUpdateMillis = 10'000;

  // `files` opens all game data; `window` may be null (tools, tests).
  CVelmora(std::shared_ptr<CFileFactory> files, IEngineWindow* window);
  ~CVelmora();
  CVelmora(const CVelmora&) = delete;
  CVelmora& operator=(const CVelmora&) = delete;

  // --- screen ---
  // The game screen (renderer, surfaces, layer tree), built with the engine. `initScreen`
  // starts its renderer on the window; null gives an off-screen back buffer. True on failure.
  bool initScreen(platform::IWindow* window);
  CScreen& screen() { return *screen_; }
  // What the layer, transition, animation and tween tags keep (the layer tag history that
  // save data holds, the running transition, scetween definitions).
  TLayerTagState& layerTagState() { return *layerTagState_; }

  // --- tag table ---
  void registerTag(const std::string& name, TagHandler handler);
  bool hasTag(const std::string& name) const { return tags_.count(name) != 0; }
  // Replaces the wait or mode handling of one state (1 to 8).
  void setStateHandler(int32_t state, StateHandler handler);

  // --- running ---
  // Starts (reset false) or restarts the interpreter at the boot scenario. True on failure.
  bool init(bool reset);
  // One frame of interpretation at frame time `now`.
  void update(uint32_t now);
  void execute(const CScriptBlock& tag, bool replaying);
  bool jumpTo(const std::string& file, const std::string& label);
  bool callTo(const std::string& file, const std::string& label);
  // True when the call stack was empty.
  bool returnFromCall();
  void setState(int32_t value);
  void restoreState();
  void enqueue(CScriptBlock tag);
  // Runs once at the start of the next update.
  void defer(std::function<void()> call) { deferred_.push_back(std::move(call)); }
  // Hooks of later subsystems, run by update in this order before the interpretation
  // loop (timers, input, stage, sound, debug server, volumes, cursor, mode keys). A hook
  // answering true ends the update there.
  void addUpdateStep(std::function<bool(uint32_t now)> step) {
    updateSteps_.push_back(std::move(step));
  }
  // Settings of later subsystems that init resets (argument: reset).
  void addResetStep(std::function<void(bool reset)> step) {
    resetSteps_.push_back(std::move(step));
  }
  // Runs after every state change with the state left and the state entered (hide-in,
  // backlog-in handlers, the click glyph, Lua click-wait hooks).
  void addStateHook(std::function<void(int32_t left, int32_t entered)> hook) {
    stateHooks_.push_back(std::move(hook));
  }
  // writeSaveData(everything, system files, file name) and the load of the global and
  // system files at start-up; absent until the save files exist.
  void setSaveDataWriter(std::function<void(bool, bool, const std::string&)> writer) {
    saveDataWriter_ = std::move(writer);
  }
  void setSaveDataLoader(std::function<void()> loader) { loadSaveData_ = std::move(loader); }

  // The close (0), maximise (1) and minimise (2) buttons are offered to the scenario
  // first; true when its handler took the button.
  bool onWindowButton(int button) {
    return windowButtonHandler_ ? windowButtonHandler_(button) : false;
  }
  void setWindowButtonHandler(std::function<bool(int button)> handler) {
    windowButtonHandler_ = std::move(handler);
  }

  // --- log ---
  void log(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void logTagError(int level, const CScriptBlock& tag, const char* format, ...)
      __attribute__((format(printf, 4, 5)));
  // A fixed message (UTF-8 source text) about a tag, without format directives.
  void logTagMessage(int level, const CScriptBlock& tag, const char* utf8Message);
  CEngineLog& engineLog() { return log_; }
  // The Lua tag filter: true consumes the tag; a failure sets the error text.
  void setTagFilter(std::function<bool(const CScriptBlock&, std::string& error)> filter) {
    tagFilter_ = std::move(filter);
  }
  bool logEnabled(int level) const { return log_.enabled(level); }

  // The save files: writeSaveData(everything, system files, file name); nothing until the
  // save files are connected.
  void writeSaveData(bool everything, bool systemFiles, const std::string& name);

  // --- modes (the full rules live with the waits) ---
  // Requests that `exec` leaves for the next click wait or stop.
  enum class Request { RightClick, Hide, Backlog };
  void requestMode(Request request) { requests_[static_cast<int>(request)] = true; }
  // Answers whether the request was set, and clears it.
  bool takeRequest(Request request) {
    return std::exchange(requests_[static_cast<int>(request)], false);
  }
  // A debug skip is fast-forwarding to a run-to index: tags leave out what they would show.
  bool debugSkipping() const { return runToIndex_ != 0; }
  // Starts a debug skip to the tag index (0 ends it); it also ends at the next stop.
  void setRunToIndex(int32_t index) { runToIndex_ = index; }
  bool isSkipping() const {
    return (skipAllowed_ && (commandSkip_ || controlSkip_)) || runToIndex_ != 0;
  }
  void setAutoMode(bool on, bool force);
  void setCommandSkip(bool on, bool force);
  bool autoMode() const { return autoMode_; }
  // 0 none; 2 also writes "autosave.dat" at every stop and click wait (the save tags set it).
  int32_t autosaveMode() const { return autosaveMode_; }
  void setAutosaveMode(int32_t mode) { autosaveMode_ = mode; }
  bool commandSkip() const { return commandSkip_; }

  // The right-click routine (run from a wait by the right-click key or `exec`, whose
  // request is Request::RightClick).
  struct RightClickRoutine {
    bool enabled = true;
    bool inside = false;
    int32_t depth = 0;
    std::string file = "rclick.iet";
  };
  RightClickRoutine& rightClick() { return rightClick_; }
  // Event-handler tags queued while a mode is active; restoreState runs them.
  void holdHandler(CScriptBlock tag) { heldHandlers_.push_back(std::move(tag)); }

  // --- state ---
  int32_t state() const { return caret_.state; }
  uint32_t frameTime() const { return now_; }
  CCaret& caret() { return caret_; }
  const std::deque<CCaret>& callStack() const { return callStack_; }
  CVelmoraVariables& variables() { return vars_; }
  CScenarioStore& scenarios() { return scenarios_; }
  CFileFactory& files() { return *files_; }
  const std::shared_ptr<CFileFactory>& fileFactory() const { return files_; }
  IEngineWindow* window() const { return window_; }
  int charset() const { return charset_; }
  std::vector<std::string>& macroFiles() { return macroFiles_; }
  CAlreadyRead& alreadyRead() { return alreadyRead_; }
  bool alreadyReadTracking() const { return alreadyReadTracking_; }
  void setAlreadyReadTracking(bool on) { alreadyReadTracking_ = on; }
  uint64_t tagsExecuted() const { return tagsExecuted_; }
  // The var tag's operation table; later subsystems add their operations to it.
  CVarOperations& varOperations() { return *varOperations_; }
  void setVarOperations(std::shared_ptr<CVarOperations> operations) {
    varOperations_ = std::move(operations);
  }
  // The clock used to notice an update that never yields; the platform clock by default.
  void setMaxTagsPerUpdate(uint64_t tags) { maxTagsPerUpdate_ = tags; }
  void setWatchdogClock(std::function<uint32_t()> clock) { watchdogClock_ = std::move(clock); }

 private:
  void registerBuiltinTags();
  void resetEngineSettings();
  void runInterpretationLoop();
  // One step of state 0; false when the update must end.
  bool stepRunning(bool& frameDone);
  void executeScenarioTag(const CScenario& scenario);
  void waitUntilTime(bool& frameDone);
  void callMacro(const CScriptBlock& tag);
  void trace(const CScriptBlock& raw, const CScriptBlock& tag);
  std::string positionPrefix(const CScriptBlock& tag) const;
  void finish();
  void setTouchClickWait(bool) {}
  // The scenario of the context, cached by file name.
  const CScenario* currentScenario();

  std::shared_ptr<CFileFactory> files_;
  IEngineWindow* window_;
  int charset_;
  std::unique_ptr<CScreen> screen_;
  std::shared_ptr<TLayerTagState> layerTagState_;
  CVelmoraVariables vars_;
  CScenarioStore scenarios_;
  CEngineLog log_;
  std::unordered_map<std::string, TagHandler> tags_;
  std::unordered_map<int32_t, StateHandler> stateHandlers_;
  std::vector<std::function<bool(uint32_t)>> updateSteps_;
  std::vector<std::function<void(bool)>> resetSteps_;
  std::vector<std::function<void(int32_t, int32_t)>> stateHooks_;
  std::function<void(bool, bool, const std::string&)> saveDataWriter_;
  std::function<void()> loadSaveData_;
  std::function<bool(const CScriptBlock&, std::string&)> tagFilter_;
  std::function<bool(int)> windowButtonHandler_;

  CCaret caret_;
  std::deque<CCaret> callStack_;
  std::deque<CScriptBlock> heldHandlers_;
  RightClickRoutine rightClick_;
  std::vector<std::function<void()>> deferred_;
  std::vector<std::string> macroFiles_;
  CAlreadyRead alreadyRead_;
  bool alreadyReadTracking_ = true;
  bool currentAlreadyRead_ = false;

  std::shared_ptr<CVarOperations> varOperations_;
  bool requests_[3] = {false, false, false};
  bool skipAllowed_ = true;
  bool commandSkip_ = false;
  bool controlSkip_ = false;
  bool autoMode_ = false;
  bool autoModeAllowed_ = false;
  bool skipUnread_ = false;
  int32_t runToIndex_ = 0;
  int32_t autosaveMode_ = 0;

  uint32_t now_ = 0;
  uint64_t tagsExecuted_ = 0;
  uint64_t maxTagsPerUpdate_ = kDefaultMaxTagsPerUpdate;
  std::function<uint32_t()> watchdogClock_;

  const CScenario* cachedScenario_ = nullptr;
  std::string cachedScenarioFile_;
};

}  // namespace velmora
