#pragma once
// velmora-tool commands on pack archives. Each takes the words after the command name
// and returns the process exit status.

#include <string>
#include <vector>

#include "pack/pack_file.h"

namespace velmora::tool {

int packCommand(const std::vector<std::string>& args);
int lsCommand(const std::vector<std::string>& args);
int catCommand(const std::vector<std::string>& args);
int unpackCommand(const std::vector<std::string>& args);

// The file-name charset of an archive's entry names: UTF-8 when every name is valid
// UTF-8 (as `pack` writes host names), else Shift_JIS.
int entryCharset(const CPackFile::CPackFileInfo& pack);
// Host path components of an entry path in that charset (split only at real separators,
// converted to UTF-8), or empty when the entry would leave the destination folder
// (absolute, drive letter, "." or "..", empty parts, NUL bytes).
std::vector<std::string> safeEntryComponents(const std::string& entryPath, int charset);
// The entry path for messages: UTF-8, control bytes (NUL included) as \xNN.
std::string shownEntryName(const std::string& entryPath, int charset);

}  // namespace velmora::tool
