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
// lint [-g GAMEDIR] NAME...: prints every parser error as the engine logs it.
int runLintCommand(const std::vector<std::string>& args);

}  // namespace velmora::tool
