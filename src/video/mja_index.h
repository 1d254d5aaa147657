#pragma once
// The MJA container: "MJA", a flags byte (bit 0: every frame carries an alpha image), the
// frame rate as a little-endian uint32, then frame records back to back: colorSize, the
// colour JPEG, and with the flag alphaSize and a greyscale JPEG of the same size.

#include <cstdint>
#include <vector>

namespace velmora {

class CFile;

inline constexpr uint8_t kMjaAlphaFlag = 0x01;
inline constexpr int32_t kMjaHeaderSize = 8;

struct TMjaFrame {
  uint32_t colorOffset = 0;  // of the colour data
  uint32_t colorSize = 0;
  uint32_t alphaSize = 0;
};

struct TMjaIndex {
  uint8_t flags = 0;
  uint32_t framesPerSecond = 0;
  std::vector<TMjaFrame> frames;
  // A frame record ran past the end of the file; the frames before it are kept.
  bool truncated = false;
  bool hasAlpha() const { return (flags & kMjaAlphaFlag) != 0; }
};

// Reads the header and the frame records without their image data. True on failure: a
// wrong signature, a frame rate of 0, or no complete frame.
bool readMjaIndex(CFile& file, TMjaIndex& index);

}  // namespace velmora
