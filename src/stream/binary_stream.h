#pragma once
// Byte buffer of the serialisation stream: appended in chunks while writing, read from
// one flat CMemory.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "stream/memory.h"

namespace velmora {

class CBinaryStream {
 public:
  CBinaryStream() = default;
  virtual ~CBinaryStream() = default;
  CBinaryStream(const CBinaryStream&) = delete;
  CBinaryStream& operator=(const CBinaryStream&) = delete;

  // Appends n bytes at the write position; earlier chunks are never moved.
  void write(const void* data, int32_t n);
  // Copies n bytes from the read position and advances. True (and nothing copied, position
  // unchanged) when the buffer does not hold n bytes there.
  // Inline: index readers call this for every value they decode.
  bool read(void* data, int32_t n) {
    if (buffer_ && n >= 0 && position_ >= 0 && n <= buffer_->size() - position_) {
      if (n > 0 && data)
        std::memcpy(data, buffer_->data() + position_, static_cast<std::size_t>(n));
      position_ += n;
      return false;
    }
    ++shortReads_;
    return true;
  }
  // Concatenates the chunks into one buffer, keeps it as the read buffer and returns it;
  // empty when nothing was written.
  std::shared_ptr<CMemory> flatten();
  // Discards the chunks and reads from the given buffer, starting at 0.
  void beginRead(std::shared_ptr<CMemory> buffer);
  // Forgets everything written or read.
  void clear();

  int32_t position() const { return position_; }
  void setPosition(int32_t position) { position_ = position; }
  // Size of the read buffer (0 when none).
  int32_t size() const { return buffer_ ? buffer_->size() : 0; }
  // Bytes between the read position and the end of the buffer; 0 when outside it.
  int32_t remaining() const;
  const std::shared_ptr<CMemory>& buffer() const { return buffer_; }
  // Reads that failed for lack of bytes; lets container readers stop at damage.
  uint32_t shortReads() const { return shortReads_; }

  int32_t chunkSize() const { return chunkSize_; }
  void setChunkSize(int32_t size) { chunkSize_ = size > 0 ? size : 1; }
  // Number of chunks written so far (their growth is part of the stream's contract).
  std::size_t chunkCount() const { return chunks_.size(); }
  int32_t chunkLength(std::size_t i) const { return chunks_[i]->size(); }

 private:
  std::vector<std::shared_ptr<CMemory>> chunks_;
  std::shared_ptr<CMemory> buffer_;
  int32_t chunkSize_ = 1024;
  int32_t position_ = 0;
  int32_t fill_ = 0;
  int32_t room_ = 0;
  uint32_t shortReads_ = 0;
};

}  // namespace velmora
