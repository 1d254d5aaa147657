#include "video/mja_index.h"

#include "file/file.h"

namespace velmora {

namespace {

bool readUint32(CFile& file, uint32_t& value) {
  uint8_t bytes[4];
  if (file.read(bytes, 4) != 4) return true;
  value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
          uint32_t(bytes[3]) << 24;
  return false;
}

}  // namespace

bool readMjaIndex(CFile& file, TMjaIndex& index) {
  index = TMjaIndex();
  uint8_t header[kMjaHeaderSize];
  if (file.seek(0, 0) != 0 || file.read(header, kMjaHeaderSize) != kMjaHeaderSize) return true;
  if (header[0] != 'M' || header[1] != 'J' || header[2] != 'A') return true;
  index.flags = header[3];
  index.framesPerSecond = uint32_t(header[4]) | uint32_t(header[5]) << 8 |
                          uint32_t(header[6]) << 16 | uint32_t(header[7]) << 24;
  if (index.framesPerSecond == 0) return true;
  const int64_t size = file.getSize();
  int64_t position = kMjaHeaderSize;
  // Sizes come from the file: a record is kept only when its data lies inside the file, so
  // a damaged size can neither reach past the end nor ask for a huge buffer.
  while (position < size) {
    TMjaFrame frame;
    if (file.seek(static_cast<int32_t>(position), 0) != 0 || readUint32(file, frame.colorSize)) {
      index.truncated = true;
      break;
    }
    int64_t next = position + 4 + int64_t(frame.colorSize);
    frame.colorOffset = static_cast<uint32_t>(position + 4);
    if (index.hasAlpha()) {
      if (next + 4 > size || file.seek(static_cast<int32_t>(next), 0) != 0 ||
          readUint32(file, frame.alphaSize)) {
        index.truncated = true;
        break;
      }
      next += 4 + int64_t(frame.alphaSize);
    }
    if (next > size || frame.colorSize == 0 || (index.hasAlpha() && frame.alphaSize == 0)) {
      index.truncated = true;
      break;
    }
    index.frames.push_back(frame);
    position = next;
  }
  return index.frames.empty();
}

}  // namespace velmora
