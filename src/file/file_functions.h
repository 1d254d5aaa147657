#pragma once
// Writing, deleting, dating files and changing the current folder, for engine paths
// (game charset, '\' separators).

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

namespace velmora {

// Host result: 0 on success.
int setCurrentFolder(const std::string& path, int charset);
// Creates the missing folders on the path, then creates or truncates the file for
// binary writing. False on success; the open file goes to *out when given, else it is
// closed at once. True on failure.
bool createFileForWrite(const std::string& path, std::FILE** out, int charset);
// The host path createFileForWrite writes `path` to, after creating the missing folders
// on the way; existing components are matched without regard to case. Below the save
// folder a symbolic link or ".." component is refused. True on failure (no file name,
// refused); a folder that cannot be made shows when the file is opened.
bool hostFileForWrite(const std::string& path, int charset, std::string& hostFile);
// Host result: 0 on success.
int removeFile(const std::string& path, int charset);
// Seconds since 1970 of the last write (local calendar time in *out); 0 when missing.
int64_t getFileUpdateTime(const std::string& path, std::tm* out, int charset);

}  // namespace velmora
