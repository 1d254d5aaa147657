/*
 * Serves game files from an in-memory map of path to contents, so engine tests need no folder on
 * disk. MemoryFileFactory moves the map into one shared const FileMap, and each MemoryFile it
 * creates or clones shares that map. A file keeps only a pointer to the contents it found and its
 * own read position. open answers false on success; read, seek, tell and getSize then work on that
 * string until close.
 */
#pragma once
// Game files kept in memory, so that engine tests need no folder on disk.

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "file/file.h"

namespace velmora::test {

using FileMap = std::map<std::string, std::string>;

class MemoryFile final : public CFile {
 public:
  explicit MemoryFile(std::shared_ptr<const FileMap> files) : files_(std::move(files)) {}
  // The argument is ignored, and clones share the map but not the open state: a clone starts with
  // nothing open.
  std::shared_ptr<CFile> clone(bool) const override { return std::make_shared<MemoryFile>(files_); }
  bool open(const std::string& path) override {
    close();
    const auto found = files_->find(path);
    // A missing path answers true, the failure value here, and leaves the file closed by the
    // close() above.
    if (found == files_->end()) return true;
    // The pointer stays valid as long as the shared map lives, and files_ holds that map.
    data_ = &found->second;
    name_ = path;
    position_ = 0;
    return false;
  }
  int32_t read(void* buffer, int32_t length) override {
    if (!data_ || length <= 0) return 0;
    // Reads at most what is left. With 10 bytes, position 7 and length 5, n is 3; at the end n is
    // 0.
    const auto n = static_cast<int32_t>(
        std::min<std::size_t>(static_cast<std::size_t>(length), data_->size() - position_));
    std::memcpy(buffer, data_->data() + position_, static_cast<std::size_t>(n));
    position_ += static_cast<std::size_t>(n);
    return n;
  }
  int32_t seek(int32_t offset, int origin) override {
    if (!data_) return -1;
    // Origin 0 counts from the start, origin 1 from the position, and any other value from the
    // end.
    const int64_t base = origin == 0   ? 0
                         : origin == 1 ? static_cast<int64_t>(position_)
                                       : static_cast<int64_t>(data_->size());
    const int64_t target = base + offset;
    // Seeking exactly to the end is allowed, and a failed seek keeps the old position.
    if (target < 0 || target > static_cast<int64_t>(data_->size())) return -1;
    position_ = static_cast<std::size_t>(target);
    return 0;
  }
  int32_t tell() override { return data_ ? static_cast<int32_t>(position_) : -1; }
  int32_t getSize() override { return data_ ? static_cast<int32_t>(data_->size()) : -1; }
  int32_t close() override {
    // Closing a file that is not open answers -1. The position is reset by the next open, not
    // here.
    if (!data_) return -1;
    data_ = nullptr;
    name_.clear();
    return 0;
  }

 private:
  std::shared_ptr<const FileMap> files_;
  const std::string* data_ = nullptr;
  std::size_t position_ = 0;
};

class MemoryFileFactory final : public CFileFactory {
 public:
  explicit MemoryFileFactory(FileMap files) : files_(std::make_shared<FileMap>(std::move(files))) {}
  std::shared_ptr<CFile> create() override { return std::make_shared<MemoryFile>(files_); }

 private:
  std::shared_ptr<const FileMap> files_;
};

}  // namespace velmora::test
