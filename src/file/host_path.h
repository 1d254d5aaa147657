#pragma once
// Engine paths (game charset, '\' separators, Windows case rules) to Linux paths.

#include <string>

namespace velmora {

// The host path of an existing file or folder: '\' -> '/', Shift_JIS -> UTF-8 when the
// charset is 0, and when the exact path is missing each component is matched without
// regard to case (directory listings are cached). When nothing matches, the converted
// path as written.
std::string hostPath(const std::string& enginePath, int charset);
// The converted path without any lookup: '\' -> '/', Shift_JIS -> UTF-8.
std::string hostPathAsWritten(const std::string& enginePath, int charset);
// As hostPath, but when only a leading part exists, that part is matched and the rest
// stays as written: the path a new file or folder should be created at.
std::string hostPathForCreate(const std::string& enginePath, int charset);
// Forgets cached directory listings (after writes that create files or folders).
void clearHostPathCache();
// Forgets the cached listing of one host folder (after creating or removing an entry in it).
void forgetHostFolder(const std::string& hostFolder);

}  // namespace velmora
