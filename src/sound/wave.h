/*
 * Declares a PCM WAVE source that serves its data chunk from the file, then hands over for good to
 * a loop companion if one exists.
 */
#pragma once
// RIFF WAVE files with uncompressed PCM, read straight from the file object.

#include <cstdint>
#include <memory>

#include "sound/sound.h"

namespace velmora {

class CWave final : public ISound {
 public:
  bool open(std::shared_ptr<CFile> file) override;
  void preload() override {}
  int32_t read(uint8_t* buffer, int32_t count) override;
  void rewind() override;
  int32_t getSampleRate() const override { return sampleRate_; }
  int16_t getBitsPerSample() const override { return bits_; }
  int16_t getChannels() const override { return channels_; }
  int32_t getDataSize() const override { return dataSize_; }
  int32_t getLoopDataSize() const override { return loop_ ? loop_->getDataSize() : 0; }

 private:
  bool parse();

  std::shared_ptr<CFile> file_;
  int32_t sampleRate_ = 0;
  int16_t bits_ = 0;
  int16_t channels_ = 0;
  int32_t dataSize_ = 0;
  int32_t dataOffset_ = 0;
  // Bytes already read from the data chunk, from 0 to dataSize_.
  int32_t position_ = 0;
  // False after a failed open, which makes read return −1.
  bool opened_ = false;
  std::shared_ptr<ISound> loop_;
  bool switched_ = false;
};

}  // namespace velmora
