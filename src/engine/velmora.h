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
#include "engine/engine_hooks.h"
#include "engine/engine_log.h"
#include "engine/event_tags/event_handlers.h"
#include "engine/mode_state.h"
#include "input/mouse_cursor.h"
#include "input/velmora_input.h"
#include "input/velmora_key_config.h"
#include "engine/wait_tags/message_control.h"
#include "engine/wait_tags/reader_input.h"
#include "script/scenario_store.h"
#include "script/script_block.h"
#include "variables/velmora_variables.h"

namespace velmora {

namespace platform {
class IWindow;
}  // namespace platform
class CFileFactory;
class CGlyphInfo;
class CMessageLayers;
class CLua;
class CVelmoraNet;
class CSaveData;
class CScreen;
struct TLayerTagState;
struct TVideoTagState;
class CVarOperations;
class IEngineWindow;
class ISoundQueries;
class CWaitLoop;
class CEngineSound;
class CAvoidMode;
class CEngineBacklog;
class CIconInfo;
class CUserInterface;

class CVelmora final {
 public:
  using CCaret = CVelmoraCaret;
  using CVelmoraInput = ::velmora::CVelmoraInput;
  using CVelmoraKeyConfig = ::velmora::CVelmoraKeyConfig;
  using CGlyphInfo = velmora::CGlyphInfo;
  using CIconInfo = velmora::CIconInfo;
  // Every handler gets the record with its parameters dereferenced and the replaying flag.
  using TagHandler = std::function<void(const CScriptBlock& tag, bool replaying)>;
  // Runs one turn of the interpretation loop for a waiting state; sets frameDone when the
  // frame has nothing more to do.
  using StateHandler = std::function<void(bool& frameDone)>;
  using Request = TModeState::Request;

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

  // The call stack (calls, macros and event handlers together) is never deeper than
  // this: a scenario that calls itself is refused instead of exhausting memory.
  static constexpr std::size_t kMaxCallDepth = 1000;
  // Log lines are indented two spaces per call level up to this many levels.
  static constexpr std::size_t kMaxLogIndentLevels = 32;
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

  // --- owned subsystems ---
  // The game screen (renderer, surfaces, layer tree), built with the engine. `initScreen`
  // starts its renderer on the window; null gives an off-screen back buffer. True on failure.
  bool initScreen(platform::IWindow* window);
  CScreen& screen() { return *screen_; }
  // What the layer, transition, animation and tween tags keep (the layer tag history that
  // save data holds, the running transition, scetween definitions).
  TLayerTagState& layerTagState() { return *layerTagState_; }
  // The full-screen movie and the video layers' frame step.
  TVideoTagState& videoTagState() { return *videoTagState_; }
  CVelmoraVariables& variables() { return vars_; }
  CScenarioStore& scenarios() { return scenarios_; }
  CFileFactory& files() { return *files_; }
  const std::shared_ptr<CFileFactory>& fileFactory() const { return files_; }
  IEngineWindow* window() const { return window_; }
  int charset() const { return charset_; }
  CEngineLog& engineLog() { return log_; }
  // The var tag's operation table; later subsystems add their operations to it.
  CVarOperations& varOperations() { return *varOperations_; }
  void setVarOperations(std::shared_ptr<CVarOperations> operations) {
    varOperations_ = std::move(operations);
  }
  // Where later subsystems plug in (update and reset steps, state hooks, save files, the
  // Lua tag filter, window buttons).
  CEngineHooks& hooks() { return hooks_; }
  TModeState& modes() { return modes_; }
  // The message layers: text layers by name, the current one, fonts, glyphs and links.
  CMessageLayers& messageLayers() { return *messageLayers_; }
  // The save files and the records a saved game keeps beyond the engine's own fields.
  CSaveData& saveData() { return *saveData_; }
  // Music, effects and voices with their mixer.
  CEngineSound& sound() { return *sound_; }
  // The avoid screen and its keys.
  CAvoidMode* avoidMode() { return avoid_.get(); }
  // The backlog: kept pages, its settings and backlog mode's page view.
  CEngineBacklog& backlog() { return *backlog_; }
  // The Lua host: scripts' state, methods, filters and hook names.
  CLua& lua() { return *lua_; }
  const TModeState& modes() const { return modes_; }
  // Key states and pointer, polled at the start of every update; the roles the waits and
  // modes ask; the system cursor as the mouse tag leaves it.
  CVelmoraInput& input() { return input_; }
  CVelmoraKeyConfig& keyConfig() { return keyConfig_; }
  CMouseCursor& cursor() { return cursor_; }
  // Touch, the input line, the text field and the dialog: window events reach them first.
  CUserInterface& ui() { return *ui_; }
  // HTTP requests, the debugger channel, the debug server and the debug skip's end.
  CVelmoraNet& net() { return *net_; }

  // --- tag table ---
  void registerTag(const std::string& name, TagHandler handler);
  bool hasTag(const std::string& name) const { return tags_.count(name) != 0; }
  // Every registered tag name, sorted (the tag reference is checked against it).
  std::vector<std::string> tagNames() const;
  // Replaces the wait or mode handling of one state (1 to 8).
  void setStateHandler(int32_t state, StateHandler handler);

  // --- running ---
  // Starts (reset false) or restarts the interpreter at the boot scenario. True on failure.
  bool init(bool reset);
  // One frame of interpretation at frame time `now`.
  void update(uint32_t now);
  void execute(const CScriptBlock& tag, bool replaying);
  bool jumpTo(const std::string& file, const std::string& label);
  // Also fails when the call stack is full.
  bool callTo(const std::string& file, const std::string& label);
  // True when the call stack was empty.
  bool returnFromCall();
  // True when the call stack is full; the first refusal of a run is logged at `tag`.
  bool refuseCall(const CScriptBlock& tag, const char* utf8Message);
  void setState(int32_t value);
  void restoreState();
  void enqueue(CScriptBlock tag);
  // Drops every loaded scenario and loads those of the context and the call stack again.
  void reloadScenarios();
  // Runs once at the start of the next update.
  void defer(std::function<void()> call) { deferred_.push_back(std::move(call)); }
  // The save files: writeSaveData(everything, system files, file name); nothing until the
  // save files are connected.
  void writeSaveData(bool everything, bool systemFiles, const std::string& name) {
    hooks_.writeSaveData(everything, systemFiles, name);
  }
  // Shorthands of hooks() for the window and the tween registry.
  void addUpdateStep(CEngineHooks::UpdateStep step) { hooks_.addUpdateStep(std::move(step)); }
  void setSaveDataWriter(CEngineHooks::SaveDataWriter writer) {
    hooks_.setSaveDataWriter(std::move(writer));
  }
  void setWindowButtonHandler(CEngineHooks::WindowButtonHandler handler) {
    hooks_.setWindowButtonHandler(std::move(handler));
  }
  // The close (0), maximise (1) and minimise (2) buttons are offered to the scenario
  // first; true when its handler took the button.
  bool onWindowButton(int button);

  // --- log ---
  void log(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void logTagError(int level, const CScriptBlock& tag, const char* format, ...)
      __attribute__((format(printf, 4, 5)));
  // A fixed message (UTF-8 source text) about a tag, without format directives.
  void logTagMessage(int level, const CScriptBlock& tag, const char* utf8Message);
  bool logEnabled(int level) const { return log_.enabled(level); }

  // --- modes (the flags are in modes(); these change them with their side effects) ---
  void requestMode(Request request) { modes_.request(request); }
  bool takeRequest(Request request) { return modes_.take(request); }
  // A debug skip is fast-forwarding to a run-to index: tags leave out what they would show.
  bool debugSkipping() const { return modes_.debugSkipping(); }
  // Starts a debug skip to the tag index (0 ends it); it also ends at the next stop.
  void setRunToIndex(int32_t index) { modes_.runToIndex = index; }
  bool isSkipping() const { return modes_.skipping(); }
  void setAutoMode(bool on, bool force);
  void setCommandSkip(bool on, bool force);
  void setControlSkip(bool on);
  void setSkipAllowed(bool allowed);
  bool autoMode() const { return modes_.autoMode; }
  bool commandSkip() const { return modes_.commandSkip; }
  int32_t autosaveMode() const { return modes_.autosaveMode; }

  // The right-click routine (run from a wait by the right-click key or `exec`, whose
  // request is Request::RightClick).
  struct RightClickRoutine {
    // Only the rclick tag allows it.
    bool enabled = false;
    bool inside = false;
    int32_t depth = 0;
    std::string file = "rclick.iet";
  };
  RightClickRoutine& rightClick() { return rightClick_; }
  // Event-handler records queued while a mode is active; restoreState runs them.
  void holdHandler(CScriptBlock tag) { heldHandlers_.push_back(std::move(tag)); }

  // --- events ---
  TEventHandlers& events() { return events_; }
  // Runs a handler record: jumps or calls to its place and queues its handler tag. True
  // when it was not run (an empty record, or a place that does not exist).
  bool runHandler(const CScriptBlock& record);
  bool runModeHandler(ModeEvent event) { return runHandler(events_.mode(event)); }
  // A layer, video or sound event of kind (0 click, 1 rollover, ...): runs at once while
  // the interpreter runs or waits, else is held until the mode ends.
  void dispatchEvent(int kind, bool penetration, const CScriptBlock& record);
  // What a layer, video or sound keeps to raise the event.
  std::function<void()> eventCallable(int kind, bool penetration, CScriptBlock record);
  // The record a registering tag leaves: a label without a file names the current file.
  CScriptBlock handlerRecord(const CScriptBlock& tag) const;

  // --- waits ---
  // The waiting states and the reader's modes (mode keys, hide and backlog).
  CWaitLoop& waits() { return *waits_; }
  // The input the waits ask; none answers every question with false.
  IReaderInput* readerInput() const { return readerInput_.get(); }
  void setReaderInput(std::unique_ptr<IReaderInput> input) { readerInput_ = std::move(input); }
  // The current message layer and the effect channels (the sound subsystem connects them,
  // not owned); none behaves as text all shown and no channels.
  IMessageControl* messageControl() const { return messageControl_.get(); }
  void setMessageControl(std::unique_ptr<IMessageControl> control) {
    messageControl_ = std::move(control);
  }
  ISoundQueries* soundQueries() const { return soundQueries_; }
  void setSoundQueries(ISoundQueries* sounds) { soundQueries_ = sounds; }

  // --- interpreter state ---
  int32_t state() const { return caret_.state; }
  uint32_t frameTime() const { return now_; }
  CCaret& caret() { return caret_; }
  const std::deque<CCaret>& callStack() const { return callStack_; }
  // For loading a saved game, which puts a whole stack back.
  std::deque<CCaret>& mutableCallStack() { return callStack_; }
  std::vector<std::string>& macroFiles() { return macroFiles_; }
  CAlreadyRead& alreadyRead() { return alreadyRead_; }
  bool alreadyReadTracking() const { return alreadyReadTracking_; }
  void setAlreadyReadTracking(bool on) { alreadyReadTracking_ = on; }
  uint64_t tagsExecuted() const { return tagsExecuted_; }
  void setMaxTagsPerUpdate(uint64_t tags) { maxTagsPerUpdate_ = tags; }
  // The clock used to notice an update that never yields; the platform clock by default.
  void setWatchdogClock(std::function<uint32_t()> clock) { watchdogClock_ = std::move(clock); }

 private:
  void registerBuiltinTags();
  void runInterpretationLoop();
  // One step of state 0; false when the update must end.
  bool stepRunning(bool& frameDone);
  void executeScenarioTag(const CScenario& scenario);
  void dispatch(const CScriptBlock& raw, bool replaying);
  void callMacro(const CScriptBlock& tag);
  void trace(const CScriptBlock& raw, const CScriptBlock& tag);
  void reportNoYield();
  std::string logIndent() const;
  std::string positionPrefix(const std::string& file, const CScriptBlock& tag) const;
  // Indentation, position and tag text of a line about `tag` run from `file`.
  std::string tagPrefix(const std::string& file, const CScriptBlock& tag) const;
  void writePrefixed(int level, const std::string& prefix, const char* format, ...)
      __attribute__((format(printf, 4, 5)));
  void writeTagLine(int level, const std::string& file, const CScriptBlock& tag,
                    const char* utf8Message);
  void setTouchClickWait(bool on);
  // The scenario of the context, cached by file name.
  const CScenario* currentScenario();

  // Owned subsystems, in construction order. Later services (events, message layers,
  // sound, input, save data) join them here as owned members with one accessor each.
  std::shared_ptr<CFileFactory> files_;
  IEngineWindow* window_;
  int charset_;
  // Before the log and the hooks, whose filters call into it.
  std::unique_ptr<CLua> lua_;
  std::unique_ptr<CScreen> screen_;
  std::shared_ptr<TLayerTagState> layerTagState_;
  std::shared_ptr<TVideoTagState> videoTagState_;
  CVelmoraVariables vars_;
  CScenarioStore scenarios_;
  CEngineLog log_;
  std::shared_ptr<CVarOperations> varOperations_;
  CEngineHooks hooks_;
  TModeState modes_;
  CVelmoraInput input_{CInput::currentDevices()};
  CVelmoraKeyConfig keyConfig_{&input_};
  CMouseCursor cursor_;
  std::unique_ptr<CMessageLayers> messageLayers_;
  std::unique_ptr<CEngineSound> sound_;
  std::unique_ptr<CAvoidMode> avoid_;
  std::unique_ptr<CEngineBacklog> backlog_;
  TEventHandlers events_;
  std::unique_ptr<CWaitLoop> waits_;
  std::unique_ptr<IReaderInput> readerInput_;
  std::unique_ptr<IMessageControl> messageControl_;
  ISoundQueries* soundQueries_ = nullptr;

  // The tag table.
  std::unordered_map<std::string, TagHandler> tags_;
  std::unordered_map<int32_t, StateHandler> stateHandlers_;

  // The interpreter core: context, stacks and what the next update runs first.
  CCaret caret_;
  std::deque<CCaret> callStack_;
  // Set by the first refused call until the stack is empty again, so that a runaway
  // recursion is reported once.
  bool callDepthReported_ = false;
  std::deque<CScriptBlock> heldHandlers_;
  RightClickRoutine rightClick_;
  std::vector<std::function<void()>> deferred_;
  std::vector<std::string> macroFiles_;
  CAlreadyRead alreadyRead_;
  bool alreadyReadTracking_ = true;
  bool currentAlreadyRead_ = false;

  // Frame time and the watchdog of an update that never yields.
  uint32_t now_ = 0;
  uint64_t tagsExecuted_ = 0;
  uint64_t maxTagsPerUpdate_ = kDefaultMaxTagsPerUpdate;
  std::function<uint32_t()> watchdogClock_;

  const CScenario* cachedScenario_ = nullptr;
  std::string cachedScenarioFile_;
  // Index in the cached scenario of the last scenario tag run, for the watchdog's report.
  int32_t lastScenarioIndex_ = -1;

  std::unique_ptr<CSaveData> saveData_;
  // Last, so that it goes first: the touch handler points at the input.
  std::unique_ptr<CUserInterface> ui_;
  // Last, so that its connections go before what they read.
  std::unique_ptr<CVelmoraNet> net_;
};

}  // namespace velmora
