#pragma once
// A decoded sound source: PCM bytes in the WAVE layout (8-bit unsigned or 16-bit signed
// little-endian, interleaved), read in order and rewound for loops.

#include <cstdint>
#include <memory>

namespace velmora {

class CFile;

class ISound {
 public:
  virtual ~ISound() = default;
  // Parses the stream; true on failure.
  virtual bool open(std::shared_ptr<CFile> file) = 0;
  // Reads the whole file into memory and decodes from there.
  virtual void preload() = 0;
  // Fills buffer with up to `count` PCM bytes; fewer at the end of the data, -1 when the
  // source is not open.
  virtual int32_t read(uint8_t* buffer, int32_t count) = 0;
  // Starts again: from the loop body once the intro has been played through.
  virtual void rewind() = 0;
  virtual int32_t getSampleRate() const = 0;
  virtual int16_t getBitsPerSample() const = 0;
  virtual int16_t getChannels() const = 0;
  virtual int32_t getDataSize() const = 0;
  // PCM bytes of the loop body, 0 without one.
  virtual int32_t getLoopDataSize() const = 0;
};

// Formats the mixer can play; decoders refuse anything else.
inline bool isPlayableFormat(int32_t rate, int bits, int channels) {
  return rate > 0 && rate <= 384000 && (bits == 8 || bits == 16) &&
         (channels == 1 || channels == 2);
}

}  // namespace velmora
