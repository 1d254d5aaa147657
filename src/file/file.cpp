#include "file/file.h"

#include <climits>
#include <filesystem>
#include <system_error>

#include "file/host_path.h"
#include "file/process_state.h"

namespace velmora {

namespace {

// Regular files only (links to them included): fopen succeeds on a folder on Linux, a
// FIFO blocks the open until a writer comes, and a device such as /dev/zero never ends, while
// the engine expects each of these to fail as a missing file does.
std::FILE* openForReading(const std::string& hostName) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(hostName, error)) return nullptr;
  return std::fopen(hostName.c_str(), "rb");
}

}  // namespace

CFile::CFile() : charset_(programCharset()) {}

CFile::~CFile() {
  if (handle_) std::fclose(handle_);
}

std::shared_ptr<CFile> CFile::clone(bool copyState) const {
  auto other = std::make_shared<CFile>();
  if (copyState) copyStateTo(*other);
  return other;
}

void CFile::copyStateTo(CFile& other) const {
  other.close();
  other.charset_ = charset_;
  if (!handle_) return;
  // Reopening the same host file gives the copy its own handle, so each object closes
  // exactly the handle it owns.
  std::FILE* handle = openForReading(hostName_);
  if (!handle) return;
  const long position = std::ftell(handle_);
  if (position > 0) std::fseek(handle, position, SEEK_SET);
  other.handle_ = handle;
  other.name_ = name_;
  other.hostName_ = hostName_;
}

bool CFile::open(const std::string& path) {
  close();
  std::string host = hostPathAsWritten(path, charset_);
  std::FILE* handle = openForReading(host);
  if (!handle) {
    // Only a missing exact path pays for the case-insensitive lookup.
    std::string matched = hostPath(path, charset_);
    if (matched != host) {
      handle = openForReading(matched);
      host = std::move(matched);
    }
  }
  if (!handle) return true;
  handle_ = handle;
  name_ = path;
  hostName_ = std::move(host);
  return false;
}

int32_t CFile::read(void* buffer, int32_t length) {
  if (!handle_ || !buffer || length <= 0) return 0;
  return static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(length), handle_));
}

int32_t CFile::seek(int32_t offset, int origin) {
  if (!handle_) return -1;
  int whence = SEEK_SET;
  switch (origin) {
    case 0:
      whence = SEEK_SET;
      break;
    case 1:
      whence = SEEK_CUR;
      break;
    case 2:
      whence = SEEK_END;
      break;
    default:
      return -1;
  }
  return std::fseek(handle_, offset, whence) == 0 ? 0 : -1;
}

int32_t CFile::tell() {
  if (!handle_) return -1;
  const long position = std::ftell(handle_);
  // Positions past what the 32-bit interface can say are reported as unreadable.
  return position < 0 || position > INT32_MAX ? -1 : static_cast<int32_t>(position);
}

int32_t CFile::getSize() {
  if (!handle_) return -1;
  const long position = std::ftell(handle_);
  if (position < 0) return -1;
  if (std::fseek(handle_, 0, SEEK_END) != 0) return -1;
  const long size = std::ftell(handle_);
  std::fseek(handle_, position, SEEK_SET);
  return size < 0 || size > INT32_MAX ? -1 : static_cast<int32_t>(size);
}

int64_t CFile::getHostFileSize() {
  static_assert(sizeof(long) >= sizeof(int64_t), "host file positions are 64-bit");
  if (!handle_) return -1;
  const long position = std::ftell(handle_);
  if (position < 0 || std::fseek(handle_, 0, SEEK_END) != 0) return -1;
  const long size = std::ftell(handle_);
  std::fseek(handle_, position, SEEK_SET);
  return size;
}

int32_t CFile::close() {
  if (!handle_) return -1;
  std::fclose(handle_);
  handle_ = nullptr;
  name_.clear();
  hostName_.clear();
  return 0;
}

std::shared_ptr<CFile> CFileFactory::create() { return std::make_shared<CFile>(); }

}  // namespace velmora
