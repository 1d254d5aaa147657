#pragma once
// velmora-tool commands on pack archives. Each takes the words after the command name
// and returns the process exit status.

#include <string>
#include <vector>

namespace velmora::tool {

int packCommand(const std::vector<std::string>& args);
int lsCommand(const std::vector<std::string>& args);
int catCommand(const std::vector<std::string>& args);
int unpackCommand(const std::vector<std::string>& args);

// Host path components of an entry path, or empty when the entry would leave the
// destination folder (absolute, drive letter, "." or "..", empty parts, NUL bytes).
std::vector<std::string> safeEntryComponents(const std::string& entryPath);

}  // namespace velmora::tool
