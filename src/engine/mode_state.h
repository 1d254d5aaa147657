#pragma once
// The reader's modes: auto mode, command and control skip, the debug skip and the requests
// `exec` leaves for the next wait. The flags and their rules live here; the engine mirrors
// a change into the "s.status." variables and, once events exist, runs the mode handlers.

#include <cstdint>
#include <utility>

namespace velmora {

struct TModeState {
  // Requests that `exec` leaves for the next click wait or stop.
  enum class Request { RightClick, Hide, Backlog };

  bool autoMode = false;
  // Auto mode may be switched on by its key; the automode tag sets it.
  bool autoModeAllowed = false;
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
  bool requests[3] = {false, false, false};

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

  void request(Request which) { requests[static_cast<int>(which)] = true; }
  // Answers whether the request was set, and clears it.
  bool take(Request which) { return std::exchange(requests[static_cast<int>(which)], false); }
};

}  // namespace velmora
