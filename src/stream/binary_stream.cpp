/*
 * Collects written bytes in a growing list of chunks and serves reads from one flat buffer. write
 * fills the last chunk and appends a new chunk when it is full. flatten trims the last chunk to
 * its filled bytes, joins the chunks when there are several, and makes the result the read buffer.
 * beginRead and clear reset the position and the chunk state.
 */
#include "stream/binary_stream.h"

#include <algorithm>
#include <cstring>

namespace velmora {

void CBinaryStream::write(const void* data, int32_t n) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (n > 0) {
    if (room_ == 0) {
      // The new chunk is the largest of twice the previous chunk's fill, the bytes still to write,
      // and chunkSize_; with 1024 and small writes, chunks grow 1024, 2048, 4096.
      const int32_t length = std::max({2 * fill_, n, chunkSize_});
      chunks_.push_back(std::make_shared<CMemory>(length));
      fill_ = 0;
      room_ = length;
    }
    const int32_t part = std::min(n, room_);
    std::memcpy(chunks_.back()->data() + fill_, bytes, static_cast<std::size_t>(part));
    bytes += part;
    n -= part;
    fill_ += part;
    room_ -= part;
    position_ += part;
  }
}

int32_t CBinaryStream::remaining() const {
  if (!buffer_ || position_ < 0 || position_ >= buffer_->size()) return 0;
  return buffer_->size() - position_;
}

std::shared_ptr<CMemory> CBinaryStream::flatten() {
  if (chunks_.empty()) return buffer_ = nullptr;
  // The last chunk only holds fill bytes.
  auto& last = chunks_.back();
  // A new view on the same array trims the size without copying. room_ is zeroed so a later write
  // opens a new chunk instead of writing past the trimmed view.
  last = std::make_shared<CMemory>(last->array(), last->offset(), fill_);
  room_ = 0;
  if (chunks_.size() == 1) return buffer_ = chunks_.front();
  int64_t total = 0;
  for (const auto& chunk : chunks_) total += chunk->size();
  auto flat = std::make_shared<CMemory>(static_cast<int32_t>(total));
  int32_t at = 0;
  for (const auto& chunk : chunks_) {
    std::memcpy(flat->data() + at, chunk->data(), static_cast<std::size_t>(chunk->size()));
    at += chunk->size();
  }
  // Afterwards the single chunk is the flat buffer, with fill_ at its end and room_ still 0.
  chunks_.assign(1, flat);
  fill_ = flat->size();
  return buffer_ = flat;
}

void CBinaryStream::beginRead(std::shared_ptr<CMemory> buffer) {
  chunks_.clear();
  buffer_ = std::move(buffer);
  position_ = 0;
  fill_ = 0;
  room_ = 0;
}

void CBinaryStream::clear() {
  chunks_.clear();
  buffer_.reset();
  position_ = 0;
  fill_ = 0;
  room_ = 0;
  shortReads_ = 0;
}

}  // namespace velmora
