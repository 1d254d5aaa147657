#pragma once
// Lint findings as text lines ("file(line): message", as the engine logs scenario errors)
// or as a JSON array for editors.

#include <functional>
#include <string>
#include <vector>

#include "lint_game.h"

namespace velmora::tool {

// `terminalText` turns game text (the game's charset) into UTF-8.
std::string formatFindings(const std::vector<TLintFinding>& findings, bool json,
                           const std::function<std::string(const std::string&)>& terminalText);

}  // namespace velmora::tool
