/*
 * Reset restores the defaults except skipUnread, and each switch refuses a switch-on that is not
 * allowed or a change to the value already set.
 */
#include "engine/mode_state.h"

namespace velmora {

void TModeState::reset() {
  const bool keptSkipUnread = skipUnread;
  *this = TModeState{};
  skipUnread = keptSkipUnread;
}

bool TModeState::switchAutoMode(bool on, bool force) {
  // Switching off never needs permission. Asking for the current value answers false, so the
  // caller mirrors nothing.
  if ((on && !force && !autoModeAllowed) || on == autoMode) return false;
  autoMode = on;
  return true;
}

bool TModeState::switchCommandSkip(bool on, bool force) {
  if ((on && !force && !skipAllowed) || on == commandSkip) return false;
  commandSkip = on;
  return true;
}

bool TModeState::switchControlSkip(bool on) {
  if ((on && !skipAllowed) || on == controlSkip) return false;
  controlSkip = on;
  return true;
}

}  // namespace velmora
