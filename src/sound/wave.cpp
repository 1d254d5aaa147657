#include "sound/wave.h"

#include <algorithm>
#include <cstring>

#include "file/file.h"
#include "sound/loop_companion.h"

namespace velmora {

namespace {

uint32_t le32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

bool readExact(CFile& file, uint8_t* out, int32_t count) { return file.read(out, count) == count; }

}  // namespace

bool CWave::open(std::shared_ptr<CFile> file) {
  file_ = std::move(file);
  opened_ = false;
  switched_ = false;
  loop_.reset();
  position_ = 0;
  if (!file_ || parse()) {
    file_.reset();
    return true;
  }
  opened_ = true;
  loop_ = openLoopCompanion(*file_, [] { return std::make_shared<CWave>(); });
  return false;
}

bool CWave::parse() {
  CFile& file = *file_;
  const int64_t fileSize = file.getSize();
  if (fileSize < 12 || file.seek(0, 0) != 0) return true;
  uint8_t header[12];
  if (!readExact(file, header, 12) || std::memcmp(header, "RIFF", 4) != 0 ||
      std::memcmp(header + 8, "WAVE", 4) != 0)
    return true;

  // Walks chunk headers from the current position until `id`; the others are skipped by
  // exactly their size. A chunk reaching past the end of the file ends the walk, so a
  // lying size can neither loop back nor run far away.
  int64_t position = 12;
  auto findChunk = [&](const char* id, uint32_t& size) {
    for (;;) {
      uint8_t chunk[8];
      if (file.seek(static_cast<int32_t>(position), 0) != 0 || !readExact(file, chunk, 8))
        return true;
      size = le32(chunk + 4);
      position += 8;
      if (std::memcmp(chunk, id, 4) == 0) return false;
      position += size;
      if (position > fileSize) return true;
    }
  };

  uint32_t size = 0;
  if (findChunk("fmt ", size)) return true;
  uint8_t fmt[16];
  if (!readExact(file, fmt, 16)) return true;
  const uint16_t tag = le16(fmt);
  const uint16_t channels = le16(fmt + 2);
  const uint32_t rate = le32(fmt + 4);
  const uint32_t byteRate = le32(fmt + 8);
  const uint16_t blockAlign = le16(fmt + 12);
  const uint16_t bits = le16(fmt + 14);
  if (tag != 1 || (channels != 1 && channels != 2)) return true;
  const uint32_t frameBytes = channels * (bits / 8u);
  if (static_cast<uint64_t>(frameBytes) * rate != byteRate || blockAlign != frameBytes) return true;
  // Zero rates and sample sizes other than 8 or 16 bits cannot be played.
  if (!isPlayableFormat(static_cast<int32_t>(std::min<uint32_t>(rate, INT32_MAX)), bits, channels))
    return true;
  position += size;
  if (position > fileSize) return true;
  if (findChunk("data", size)) return true;

  sampleRate_ = static_cast<int32_t>(rate);
  bits_ = static_cast<int16_t>(bits);
  channels_ = static_cast<int16_t>(channels);
  dataOffset_ = static_cast<int32_t>(position);
  // A data size larger than the file (a truncated or still-growing recording) plays what
  // is there; whole sample frames only.
  const int64_t available = fileSize - position;
  int64_t data = std::min<int64_t>(size, available);
  data -= data % frameBytes;
  dataSize_ = static_cast<int32_t>(data);
  return false;
}

int32_t CWave::read(uint8_t* buffer, int32_t count) {
  if (!opened_) return -1;
  if (buffer == nullptr || count <= 0) return 0;
  if (switched_) return loop_->read(buffer, count);
  const int32_t wanted = std::min(count, dataSize_ - position_);
  int32_t got = 0;
  if (wanted > 0 && file_->seek(dataOffset_ + position_, 0) == 0) {
    got = std::max(0, file_->read(buffer, wanted));
    position_ += got;
  }
  if (got < count && loop_) {
    switched_ = true;
    const int32_t more = loop_->read(buffer + got, count - got);
    if (more > 0) got += more;
  }
  return got;
}

void CWave::rewind() {
  if (!opened_) return;
  if (switched_) {
    loop_->rewind();
    return;
  }
  position_ = 0;
}

}  // namespace velmora
