#pragma once
// Ogg Vorbis files decoded by vorbisfile through the engine's file objects (loose files
// and pack entries alike), or from an in-memory copy once preloaded. Output is 16-bit.

#include <cstdint>
#include <memory>
#include <vector>

#include "sound/sound.h"

namespace velmora {

class CVorbis final : public ISound {
 public:
  CVorbis();
  ~CVorbis() override;
  CVorbis(const CVorbis&) = delete;
  CVorbis& operator=(const CVorbis&) = delete;

  bool open(std::shared_ptr<CFile> file) override;
  void preload() override;
  int32_t read(uint8_t* buffer, int32_t count) override;
  void rewind() override;
  int32_t getSampleRate() const override { return sampleRate_; }
  int16_t getBitsPerSample() const override { return 16; }
  int16_t getChannels() const override { return channels_; }
  int32_t getDataSize() const override { return dataSize_; }
  int32_t getLoopDataSize() const override { return loop_ ? loop_->getDataSize() : 0; }

  // The decoder's callbacks.
  size_t readSource(void* out, size_t bytes);
  int seekSource(int64_t offset, int whence);
  long tellSource();

 private:
  struct Decoder;
  bool openDecoder();
  void closeDecoder();

  std::shared_ptr<CFile> file_;
  std::vector<uint8_t> memory_;
  bool inMemory_ = false;
  size_t memoryPosition_ = 0;
  std::unique_ptr<Decoder> decoder_;
  int32_t sampleRate_ = 0;
  int16_t channels_ = 0;
  int32_t dataSize_ = 0;
  std::shared_ptr<ISound> loop_;
  bool switched_ = false;
  std::vector<uint8_t> carry_;
};

}  // namespace velmora
