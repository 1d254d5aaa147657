#pragma once
// The reader's modes: auto mode, command and control skip, the debug skip, hide and backlog
// settings and the requests `exec` leaves for the next wait. The flags and their rules live
// here; the engine mirrors a change into the "s.status." variables and runs the mode handlers.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

struct TModeState {
  // Requests that `exec` (and Lua) leave for the next click wait or stop.
  enum class Request { RightClick, LeaveRightClick, Hide, Backlog };
  static constexpr int kRequestCount = 4;

  bool autoMode = false;
  // Auto mode may be switched on by its key; the automode tag sets it.
  bool autoModeAllowed = false;
  // Which role cancels auto mode: the one with the left button, or the one without.
  bool autoStopsByClick = true;
  // The stop tag ends auto mode.
  bool autoStopsByStop = true;
  // Effect channels whose one-shot sound holds an auto-mode page.
  std::vector<std::string> syncChannels;
  // Per message layer name: the layer shown while auto mode is on.
  std::map<std::string, std::string> autoIndicators;
  bool skipAllowed = true;
  bool commandSkip = false;
  // Skip while the control-skip key is held.
  bool controlSkip = false;
  // Command skip goes on through text never read before; init keeps it.
  bool skipUnread = false;
  // Debug fast-forward to this tag index; 0 is off.
  int32_t runToIndex = 0;
  // 0 none; 2 also writes "autosave.dat" at every stop and click wait (the save tags set it).
  int32_t autosaveMode = 0;

  // Hide mode: the hide key is enabled and these layers fade out with the message layers.
  bool hideKeyEnabled = false;
  std::vector<std::string> hideLayers;
  // Backlog mode (the backlog tag sets these): the key, the backlog's layer, the layers it
  // fades out and, per message layer name, a layer shown while it is open.
  bool backlogKeyEnabled = false;
  std::string backlogLayer;
  std::vector<std::string> backlogHideLayers;
  std::map<std::string, std::string> backlogShowLayers;

  bool requests[kRequestCount] = {false, false, false, false};

  // What the engine's start and reset restore.
  void reset();

  // Skipping leaves out waits and what tags would show: a skip key's mode while skipping
  // is allowed, or a debug skip.
  bool skipping() const { return (skipAllowed && (commandSkip || controlSkip)) || runToIndex != 0; }
  bool debugSkipping() const { return runToIndex != 0; }

  // Switching on needs the mode allowed unless forced. Each answers whether the mode
  // changed, so that the caller mirrors it only then.
  bool switchAutoMode(bool on, bool force);
  bool switchCommandSkip(bool on, bool force);
  bool switchControlSkip(bool on);

  void request(Request which) { requests[static_cast<int>(which)] = true; }
  bool requested(Request which) const { return requests[static_cast<int>(which)]; }
  // Answers whether the request was set, and clears it.
  bool take(Request which) { return std::exchange(requests[static_cast<int>(which)], false); }
};

}  // namespace velmora
