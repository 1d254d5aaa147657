#pragma once
// Save files on disk: names are checked to stay inside the save folder, writes replace
// the old file only once the new one is safely on the disk, reads take the whole file.

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

// The largest save file read; anything bigger is not one of ours.
inline constexpr std::size_t kMaxSaveFileBytes = 256u << 20;

// Writes bytes as `name` in saveFolder (an engine path), creating missing folders. True on
// failure with the reason in error: a name leaving the folder, a folder that cannot be made,
// or a write that did not reach the disk (the previous file is then kept as it was).
bool writeSaveFileDurably(const std::string& saveFolder, const std::string& name,
                          const std::vector<uint8_t>& bytes, int charset, std::string& error);

// Reads the whole of `name` in saveFolder. True on failure (missing, refused name, too
// large, unreadable) with the reason in error.
bool readSaveFile(const std::string& saveFolder, const std::string& name, int charset,
                  std::vector<uint8_t>& bytes, std::string& error);

}  // namespace velmora
