#pragma once
// A stable text form of a loaded scenario, for tools and tests.

#include <string>
#include <string_view>

#include "script/scenario.h"

namespace velmora {

// Backslash, double quote and bytes below 0x20 as C escapes; other bytes unchanged.
std::string escapeForDump(std::string_view text);
// One line "*LABEL INDEX" per label sorted by name, then one line
// "INDEX LINE NAME KEY=\"VALUE\"..." per tag.
std::string dumpScenario(const CScenario& scenario);

}  // namespace velmora
