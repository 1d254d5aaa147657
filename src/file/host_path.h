#pragma once
// Engine paths (game charset, '\' separators, Windows case rules) to Linux paths.

#include <string>

namespace velmora {

// The host path of an existing file or folder: '\' -> '/', Shift_JIS -> UTF-8 when the
// charset is 0, and when the exact path is missing each component is matched without
// regard to case (directory listings are cached). When nothing matches, the converted
// path as written.
std::string hostPath(const std::string& enginePath, int charset);
// The converted path without any lookup: '\' -> '/', Shift_JIS -> UTF-8. A path that
// starts with a name given out by engineNameOfHostPath starts with that host path.
std::string hostPathAsWritten(const std::string& enginePath, int charset);
// The name the engine sees a host path by (the game folder, the save folder's base): the
// path in the game's charset. Host paths need not survive that conversion (characters
// outside CP932, bytes that are not UTF-8), so the pair is remembered and paths that
// begin with the name reach the host path itself, never a mangled sibling.
std::string engineNameOfHostPath(const std::string& hostPath, int charset);
// The entry of hostFolder that `name` refers to: the exact name when present, else the
// first (in byte order) that matches without regard to case; empty when none does.
std::string matchHostEntry(const std::string& hostFolder, const std::string& name);
// Forgets cached directory listings (after writes that create files or folders).
void clearHostPathCache();
// Forgets the cached listing of one host folder (after creating or removing an entry in it).
void forgetHostFolder(const std::string& hostFolder);

}  // namespace velmora
