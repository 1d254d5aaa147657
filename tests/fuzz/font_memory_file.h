/*
 * Serves one shared byte buffer as engine files, so no disk is touched. The factory hands out
 * CBufferFile objects that share the same bytes and suffix, and each opens only names ending in
 * that suffix. open returns false and close returns 0 on success. read copies from a per-object
 * position that seek moves and tell reports, and clone can carry over the open flag and position.
 */
#pragma once
// Game files served from one buffer, so the font fuzzers read through the engine's file
// objects without touching the disk: every name ending in `suffix` opens the bytes.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "file/file.h"

namespace velmora::fuzz {

class CBufferFile final : public CFile {
 public:
  CBufferFile(std::shared_ptr<const std::string> bytes, std::string suffix)
      : bytes_(std::move(bytes)), suffix_(std::move(suffix)) {}
  std::shared_ptr<CFile> clone(bool copyState) const override {
    auto other = std::make_shared<CBufferFile>(bytes_, suffix_);
    if (copyState) {
      other->open_ = open_;
      other->position_ = position_;
    }
    return other;
  }
  bool open(const std::string& path) override {
    // The length check comes first, because a shorter path would wrap the start offset and make
    // compare throw.
    open_ = path.size() >= suffix_.size() &&
            path.compare(path.size() - suffix_.size(), suffix_.size(), suffix_) == 0;
    position_ = 0;
    return !open_;
  }
  int32_t read(void* buffer, int32_t length) override {
    // Reading at or past the end gives 0 bytes rather than an error, so a seek beyond the buffer
    // is harmless to later reads.
    if (!open_ || length <= 0 || position_ >= size()) return 0;
    const int32_t n = std::min(length, size() - position_);
    std::copy_n(bytes_->data() + position_, n, static_cast<char*>(buffer));
    position_ += n;
    return n;
  }
  int32_t seek(int32_t offset, int origin) override {
    if (!open_) return -1;
    // Origin 1 counts from the position, 2 from the end and anything else from the start. The sum
    // is taken in 64 bits, so it is refused instead of wrapping: end 100 plus offset INT32_MAX
    // gives 2147483747 and returns -1.
    const int64_t base = origin == 1 ? position_ : origin == 2 ? size() : 0;
    const int64_t target = base + offset;
    if (target < 0 || target > INT32_MAX) return -1;
    position_ = static_cast<int32_t>(target);
    return 0;
  }
  int32_t tell() override { return open_ ? position_ : -1; }
  int32_t getSize() override { return open_ ? size() : -1; }
  int32_t close() override {
    const bool was = open_;
    open_ = false;
    return was ? 0 : -1;
  }

 private:
  int32_t size() const { return static_cast<int32_t>(bytes_->size()); }
  std::shared_ptr<const std::string> bytes_;
  std::string suffix_;
  bool open_ = false;
  int32_t position_ = 0;
};

class CBufferFileFactory final : public CFileFactory {
 public:
  CBufferFileFactory(std::shared_ptr<const std::string> bytes, std::string suffix)
      : bytes_(std::move(bytes)), suffix_(std::move(suffix)) {}
  std::shared_ptr<CFile> create() override {
    return std::make_shared<CBufferFile>(bytes_, suffix_);
  }

 private:
  std::shared_ptr<const std::string> bytes_;
  std::string suffix_;
};

}  // namespace velmora::fuzz
