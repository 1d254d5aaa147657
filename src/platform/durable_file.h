#pragma once
// Replacing a file without ever leaving it half written: the new bytes go to a temporary
// file in the same folder, reach the disk, and only then take the old file's name.

#include <cstddef>
#include <string>

namespace velmora::platform {

// Writes size bytes to hostPath through a temporary sibling that is flushed, synced and
// renamed over it. True on failure, with error naming the step and the system's reason;
// the previous file (or whatever is in the way, a folder for example) is then untouched and
// no temporary file is left behind.
bool writeFileDurably(const std::string& hostPath, const void* data, std::size_t size,
                      std::string& error);

}  // namespace velmora::platform
