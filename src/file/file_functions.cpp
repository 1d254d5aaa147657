#include "file/file_functions.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "file/host_path.h"
#include "file/process_state.h"
#include "platform/local_time.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

void forgetParentOf(const std::string& hostName) {
  forgetHostFolder(fs::path(hostName).parent_path().string());
}

std::vector<std::string> splitHostPath(const std::string& host) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t end = host.find('/', start);
    parts.push_back(host.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// The index of the first component of `host` inside the save folder, or npos when the
// path does not begin with the save folder as the engine names it (how saves, lysave and
// savess build their paths).
size_t firstGuardedComponent(const std::string& enginePath, const std::string& host, int charset) {
  std::string folder = saveFolder();
  std::replace(folder.begin(), folder.end(), '/', '\\');
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  if (folder.empty() || enginePath.size() <= folder.size() ||
      enginePath.compare(0, folder.size(), folder) != 0 || enginePath[folder.size()] != '\\') {
    return std::string::npos;
  }
  const std::string hostFolder = hostPathAsWritten(folder, charset);
  if (host.compare(0, hostFolder.size(), hostFolder) != 0 || host[hostFolder.size()] != '/') {
    return std::string::npos;
  }
  return splitHostPath(hostFolder).size();
}

bool isFolder(const std::string& host) {
  std::error_code error;
  return fs::is_directory(host, error);
}

bool isLink(const std::string& host) {
  std::error_code error;
  return fs::is_symlink(fs::symlink_status(host, error));
}

// Also true for a link that points nowhere: opening it would create its target.
bool entryExists(const std::string& host) {
  std::error_code error;
  return fs::symlink_status(host, error).type() != fs::file_type::not_found && !error;
}

}  // namespace

int setCurrentFolder(const std::string& path, int charset) {
  std::error_code error;
  fs::current_path(hostPath(path, charset), error);
  return error ? -1 : 0;
}

bool hostFileForWrite(const std::string& path, int charset, std::string& hostFile) {
  std::string enginePath = path;
  std::replace(enginePath.begin(), enginePath.end(), '/', '\\');
  // Converting the whole path first splits it only at real separators: a 0x5C trail byte
  // of a multibyte character is part of its character.
  const std::string host = hostPathAsWritten(enginePath, charset);
  if (host.empty() || host.back() == '/') return true;
  const std::vector<std::string> parts = splitHostPath(host);
  const size_t guarded = firstGuardedComponent(enginePath, host, charset);
  const auto below = [guarded](size_t i) { return i >= guarded; };

  // When the folder exists as written nothing needs matching or creating; otherwise one
  // walk matches the existing leading folders and creates the rest, so the work grows
  // with the path's length, not with its depth squared.
  const size_t lastSeparator = host.rfind('/');
  const bool folderAsWritten =
      lastSeparator == std::string::npos || isFolder(host.substr(0, lastSeparator + 1));
  bool existing = true;
  bool createdAny = false;
  std::string current;  // the folder reached so far, with its trailing '/'
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (below(i) && part == "..") return true;
    if (part.empty() || part == "." || part == "..") {
      current += part + '/';
      continue;
    }
    std::string name = part;
    if (!folderAsWritten && existing) {
      name = matchHostEntry(current, part);
      if (name.empty()) {
        existing = false;
        name = part;
      }
    }
    const std::string next = current + name;
    const bool driveOnly = i == 0 && part.size() == 2 && part[1] == ':';
    if (!existing && !driveOnly) {
      std::error_code error;
      // Only the first new folder changes a listing anyone may have cached.
      if (fs::create_directory(next, error) && !createdAny) {
        forgetHostFolder(current);
        createdAny = true;
      }
    }
    if (below(i) && isLink(next)) return true;
    current = next + '/';
  }
  const std::string& last = parts.back();
  std::string name = last;
  if (existing && !entryExists(current + last)) {
    const std::string matched = matchHostEntry(current, last);
    if (!matched.empty()) name = matched;
  }
  hostFile = current + name;
  return below(parts.size() - 1) && isLink(hostFile);
}

bool createFileForWrite(const std::string& path, std::FILE** out, int charset) {
  std::string host;
  if (hostFileForWrite(path, charset, host)) return true;
  std::FILE* handle = std::fopen(host.c_str(), "wb");
  if (!handle) return true;
  forgetParentOf(host);
  if (out) {
    *out = handle;
  } else {
    std::fclose(handle);
  }
  return false;
}

int removeFile(const std::string& path, int charset) {
  const std::string host = hostPath(path, charset);
  std::error_code error;
  // Deleting a file never removes a folder, as on Windows.
  if (fs::is_directory(host, error)) return -1;
  const int result = std::remove(host.c_str());
  if (result == 0) forgetParentOf(host);
  return result == 0 ? 0 : -1;
}

int64_t getFileUpdateTime(const std::string& path, std::tm* out, int charset) {
  const std::string host = hostPath(path, charset);
  std::error_code error;
  if (!fs::is_regular_file(host, error)) return 0;
  std::FILE* probe = std::fopen(host.c_str(), "rb");  // must be readable, as on Windows
  if (!probe) return 0;
  std::fclose(probe);
  const fs::file_time_type written = fs::last_write_time(host, error);
  if (error) return 0;
  const auto system = std::chrono::file_clock::to_sys(written);
  const std::time_t seconds = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(system));
  std::tm local{};
  if (platform::localTime(seconds, local)) return 0;
  local.tm_isdst = 0;
  if (out) *out = local;
  return static_cast<int64_t>(seconds);
}

}  // namespace velmora
