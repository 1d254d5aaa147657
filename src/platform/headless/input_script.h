#pragma once
// The headless input script: one `FRAME COMMAND ARGS` line per scripted event.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace velmora::platform {

struct ScriptedEvent {
  uint64_t frame = 0;
  Event event;
};

// Parses a whole script. Returns the events sorted by frame (file order within a frame);
// on a malformed line returns an empty list and sets `error` to "FILE:LINE: message".
std::vector<ScriptedEvent> parseInputScript(const std::string& text,
                                            const std::string& fileNameForErrors,
                                            std::string& error);

}  // namespace velmora::platform
