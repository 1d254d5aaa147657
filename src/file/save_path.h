#pragma once
// Names of files the scripts write into the save folder (layer export, thumbnails).

#include <string>

namespace velmora {

// The engine path of name inside saveFolder; ".png" is appended when defaultExtension is
// given and the name has none. True (refused) for an empty name, an absolute name, a
// drive name or one with a ".." component (scripts write only below the save folder), and
// for a name whose last part is empty or "." (it names a folder, not a file).
bool savePathFor(const std::string& saveFolder, const std::string& name, int charset,
                 const std::string& defaultExtension, std::string& enginePath);

// Writes bytes to an engine path, creating missing folders; true on failure.
bool writeSaveFile(const std::string& enginePath, const void* bytes, size_t length, int charset);

}  // namespace velmora
