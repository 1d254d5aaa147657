#include "stream/memory.h"

#include <algorithm>

namespace velmora {

CMemory::CMemory(int32_t size)
    : array_(std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(std::max(size, 0)))),
      size_(std::max(size, 0)) {}

// A view that does not fit its array is narrowed to the part that does, so indexing
// through data() never leaves the array.
CMemory::CMemory(std::shared_ptr<std::vector<uint8_t>> array, int32_t offset, int32_t size)
    : array_(array ? std::move(array) : std::make_shared<std::vector<uint8_t>>()) {
  const int64_t total = static_cast<int64_t>(array_->size());
  const int64_t start = std::clamp<int64_t>(offset, 0, total);
  const int64_t length = std::clamp<int64_t>(size, 0, total - start);
  offset_ = static_cast<int32_t>(start);
  size_ = static_cast<int32_t>(length);
}

}  // namespace velmora
