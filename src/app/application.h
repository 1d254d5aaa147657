#pragma once
// The program from start to exit: command line, game folder, system.ini, single
// instance, save folder, window, boot, frames, tear-down.

#include <string>
#include <vector>

namespace velmora {

// Exit status of the program.
enum ExitStatus : int { kExitOk = 0, kExitStartFailed = 1, kExitUsage = 2 };

// `arguments` are argv[1..]. Returns the process exit status.
int runApplication(const std::vector<std::string>& arguments);

}  // namespace velmora
