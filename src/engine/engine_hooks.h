#pragma once
// The points where later subsystems plug into the engine: steps of every update and of
// init, state-change hooks, the save files, the Lua tag and event filters and the window
// buttons.
// The engine runs them; the subsystems register them once when they are built.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "script/script_block.h"

namespace velmora {

class CEngineHooks final {
 public:
  // A step answering true ends the update there.
  using UpdateStep = std::function<bool(uint32_t now)>;
  using ResetStep = std::function<void(bool reset)>;
  using StateHook = std::function<void(int32_t left, int32_t entered)>;
  // writeSaveData(everything, system files, file name).
  using SaveDataWriter = std::function<void(bool, bool, const std::string&)>;
  // True consumes the tag; a failure sets the error text.
  using TagFilter = std::function<bool(const CScriptBlock&, std::string& error)>;
  // Sees a handler record before it runs: 0 go on, 2 the event is dropped, any other
  // answer the event is consumed. A failure sets the error text (and answers 0).
  using EventFilter = std::function<int(const CScriptBlock& record, std::string& error)>;
  // True when the scenario took the close (0), maximise (1) or minimise (2) button.
  using WindowButtonHandler = std::function<bool(int button)>;

  // Run by update in this order before the interpretation loop (timers, input, stage,
  // sound, debug server, volumes, cursor, mode keys).
  void addUpdateStep(UpdateStep step) { updateSteps_.push_back(std::move(step)); }
  // Settings of later subsystems that init resets.
  void addResetStep(ResetStep step) { resetSteps_.push_back(std::move(step)); }
  // Runs after every state change (hide-in, backlog-in handlers, the click glyph, Lua
  // click-wait hooks).
  void addStateHook(StateHook hook) { stateHooks_.push_back(std::move(hook)); }
  // Absent until the save files exist.
  void setSaveDataWriter(SaveDataWriter writer) { saveDataWriter_ = std::move(writer); }
  // Loads the global and system files at start-up.
  void setSaveDataLoader(std::function<void()> loader) { saveDataLoader_ = std::move(loader); }
  void setTagFilter(TagFilter filter) { tagFilter_ = std::move(filter); }
  void setEventFilter(EventFilter filter) { eventFilter_ = std::move(filter); }
  void setWindowButtonHandler(WindowButtonHandler handler) {
    windowButtonHandler_ = std::move(handler);
  }

  // True when a step ended the update.
  bool runUpdateSteps(uint32_t now) const {
    for (const auto& step : updateSteps_) {
      if (step(now)) return true;
    }
    return false;
  }
  void runResetSteps(bool reset) const {
    for (const auto& step : resetSteps_) step(reset);
  }
  void runStateHooks(int32_t left, int32_t entered) const {
    for (const auto& hook : stateHooks_) hook(left, entered);
  }
  void writeSaveData(bool everything, bool systemFiles, const std::string& name) const {
    if (saveDataWriter_) saveDataWriter_(everything, systemFiles, name);
  }
  void loadSaveData() const {
    if (saveDataLoader_) saveDataLoader_();
  }
  bool hasTagFilter() const { return static_cast<bool>(tagFilter_); }
  bool filterTag(const CScriptBlock& tag, std::string& error) const {
    return tagFilter_ && tagFilter_(tag, error);
  }
  int filterEvent(const CScriptBlock& record, std::string& error) const {
    return eventFilter_ ? eventFilter_(record, error) : 0;
  }
  bool windowButton(int button) const {
    return windowButtonHandler_ ? windowButtonHandler_(button) : false;
  }

 private:
  std::vector<UpdateStep> updateSteps_;
  std::vector<ResetStep> resetSteps_;
  std::vector<StateHook> stateHooks_;
  SaveDataWriter saveDataWriter_;
  std::function<void()> saveDataLoader_;
  TagFilter tagFilter_;
  EventFilter eventFilter_;
  WindowButtonHandler windowButtonHandler_;
};

}  // namespace velmora
