#include "file/file_functions.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "file/encoding.h"
#include "file/host_path.h"
#include "platform/local_time.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

void forgetParentOf(const std::string& hostName) {
  forgetHostFolder(fs::path(hostName).parent_path().string());
}

}  // namespace

int setCurrentFolder(const std::string& path, int charset) {
  std::error_code error;
  fs::current_path(hostPath(path, charset), error);
  return error ? -1 : 0;
}

bool createFileForWrite(const std::string& path, std::FILE** out, int charset) {
  std::string enginePath = path;
  std::replace(enginePath.begin(), enginePath.end(), '/', '\\');
  // Each real separator ends a folder that must exist; a 0x5C trail byte of a
  // multibyte character is stepped over with its lead byte.
  size_t i = 0;
  while (i < enginePath.size()) {
    const auto b = static_cast<unsigned char>(enginePath[i]);
    if (b == '\\' && i > 0) {
      const std::string folder = enginePath.substr(0, i);
      const bool driveOnly = folder.size() == 2 && folder[1] == ':';
      if (!driveOnly) {
        const std::string host = hostPathForCreate(folder, charset);
        std::error_code error;
        if (!fs::exists(host, error) && fs::create_directory(host, error)) forgetParentOf(host);
      }
    }
    i += 1 + static_cast<size_t>(leadExtra(b, charset));
  }
  const std::string host = hostPathForCreate(enginePath, charset);
  std::FILE* handle = host.empty() ? nullptr : std::fopen(host.c_str(), "wb");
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
