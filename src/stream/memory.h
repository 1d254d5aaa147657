/*
 * Wraps a shared byte vector with an offset and a size, so several views can share one array
 * without copying. data() points at the offset, and indexing goes through it without bounds
 * checks.
 */
#pragma once
// A view of a shared byte array, passed around without copying.

#include <cstdint>
#include <memory>
#include <vector>

namespace velmora {

class CMemory {
 public:
  explicit CMemory(int32_t size = 0);
  CMemory(std::shared_ptr<std::vector<uint8_t>> array, int32_t offset, int32_t size);
  virtual ~CMemory() = default;

  uint8_t* data() { return array_->data() + offset_; }
  const uint8_t* data() const { return array_->data() + offset_; }
  int32_t size() const { return size_; }
  int32_t offset() const { return offset_; }
  const std::shared_ptr<std::vector<uint8_t>>& array() const { return array_; }
  uint8_t& operator[](int32_t i) { return data()[i]; }
  uint8_t operator[](int32_t i) const { return data()[i]; }

 private:
  std::shared_ptr<std::vector<uint8_t>> array_;
  int32_t offset_ = 0;
  int32_t size_ = 0;
};

}  // namespace velmora
