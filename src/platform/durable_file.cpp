#include "platform/durable_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::platform {

namespace {

std::string reason(const char* step) { return std::string(step) + ": " + std::strerror(errno); }

// A name no other writer of this process or another one uses at the same time.
std::string temporaryName(const std::string& hostPath) {
  static std::atomic<unsigned> counter{0};
  return hostPath + ".tmp" + std::to_string(static_cast<long>(::getpid())) + "-" +
         std::to_string(counter.fetch_add(1));
}

bool writeAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return true;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return false;
}

// The rename itself reaches the disk only once the folder is synced; a failure here no
// longer endangers either version of the file, so it is not reported.
void syncFolderOf(const std::string& hostPath) {
  const std::size_t slash = hostPath.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : hostPath.substr(0, slash));
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool writeFileDurably(const std::string& hostPath, const void* data, std::size_t size,
                      std::string& error) {
  const std::string temporary = temporaryName(hostPath);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = reason("create");
    return true;
  }
  const char* failedStep = nullptr;
  if (size > 0 && writeAll(fd, data, size)) {
    failedStep = "write";
  } else if (::fsync(fd) != 0) {
    failedStep = "sync";
  }
  if (failedStep != nullptr) error = reason(failedStep);
  if (::close(fd) != 0 && failedStep == nullptr) {
    failedStep = "close";
    error = reason(failedStep);
  }
  if (failedStep == nullptr && ::rename(temporary.c_str(), hostPath.c_str()) != 0) {
    failedStep = "rename";
    error = reason(failedStep);
  }
  if (failedStep != nullptr) {
    ::unlink(temporary.c_str());
    return true;
  }
  syncFolderOf(hostPath);
  return false;
}

}  // namespace velmora::platform
