#pragma once
// The handler records the scenario registers for mode changes, keys, window buttons and
// the screen direction, and the click and rollover flags of one update. Layer, video and
// sound handlers live with their objects; these are the engine's own.

#include <array>
#include <cstdint>
#include <map>

#include "script/script_block.h"

namespace velmora {

// The mode events, each with one record.
enum class ModeEvent : int {
  AutoModeIn,
  AutoModeOut,
  CommandSkipIn,
  CommandSkipOut,
  ControlSkipIn,
  ControlSkipOut,
  HideIn,
  HideOut,
  BacklogIn,
  BacklogOut,
  DirectionChange,
};
inline constexpr int kModeEventCount = 11;

// Window buttons as the main window reports them.
enum WindowButton : int { kWindowClose = 0, kWindowMaximize = 1, kWindowMinimize = 2 };

struct TEventHandlers {
  using KeyMap = std::map<int32_t, CScriptBlock>;

  std::array<CScriptBlock, kModeEventCount> modes;
  // setonpush without and with keyrepeat, by key index.
  KeyMap push;
  KeyMap repeat;
  KeyMap windowButtons;
  CScriptBlock windowButtonDefault;
  // Taken by the first non-penetrating click or rollover handler of an update.
  bool clickTaken = false;
  bool rolloverTaken = false;
  // The platform writes the current direction; the waits compare it with the previous.
  int32_t direction = 0;
  int32_t previousDirection = 0;

  CScriptBlock& mode(ModeEvent event) { return modes[static_cast<int>(event)]; }
  // What init empties: every record and map (the screen direction stays).
  void reset();
};

}  // namespace velmora
