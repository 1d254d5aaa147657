#pragma once
// Where the game lives: the game folder and the main pack archive.

#include <string>

#include "app/command_line.h"

namespace velmora {

// The first positional argument when it names a folder, else `currentFolder` when it
// holds system.ini or a .pfs file, else the folder of `programFile`. The result is an
// absolute Linux path without a trailing separator.
std::string chooseGameFolder(const ArgumentMap& arguments, const std::string& currentFolder,
                             const std::string& programFile);

// The archive named like the program with ".pfs" in the game folder, else "root.pfs"
// there, else the program file itself. Candidates are probed by opening them.
std::string choosePackPath(const std::string& gameFolder, const std::string& programFile,
                           int charset);

}  // namespace velmora
