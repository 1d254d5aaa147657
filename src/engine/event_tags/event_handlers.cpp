/*
 * Empties every handler record and key map and both per-update flags; the direction fields keep
 * their values.
 */
#include "engine/event_tags/event_handlers.h"

namespace velmora {

void TEventHandlers::reset() {
  for (CScriptBlock& record : modes) record = CScriptBlock();
  push.clear();
  repeat.clear();
  windowButtons.clear();
  windowButtonDefault = CScriptBlock();
  clickTaken = false;
  rolloverTaken = false;
}

}  // namespace velmora
