#pragma once
// velmora-tool commands on scenarios: dump, compile and lint. Each takes the words after
// the command name, prints problems to standard error and returns the exit status
// (0 success, 1 failure or errors found, 2 usage error).

#include <string>
#include <vector>

namespace velmora::tool {

// dump [-g GAMEDIR] NAME: the label table and tag list as the engine loads them.
int runDumpCommand(const std::vector<std::string>& args);
// compile [-g GAMEDIR] NAME OUT: writes the compiled form of NAME to OUT.
int runCompileCommand(const std::vector<std::string>& args);
// lint [--json] [-g GAMEDIR | GAMEDIR] [NAME...]: what would break the game at run time
// (see lint_game.h); status 1 when anything is found.
int runLintCommand(const std::vector<std::string>& args);

}  // namespace velmora::tool
