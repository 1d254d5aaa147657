#pragma once
// The headless audio device: pulls mixed samples at the virtual clock's pace and can
// record them to a WAV file.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace velmora::platform {

// Appends 16-bit stereo PCM to a RIFF WAVE file; the header sizes are fixed at close.
class WavRecorder final {
 public:
  ~WavRecorder();
  // True on failure.
  bool open(const std::string& path, int sampleRate);
  void write(const int16_t* samples, int frames);
  // Writes the current sizes into the header so the file is valid as it stands.
  void updateHeader();
  void close();
  int sampleRate() const { return sampleRate_; }

 private:
  int sampleRate_ = 0;
  std::FILE* file_ = nullptr;
  uint64_t dataBytes_ = 0;
};

// Shared between the device handed to the engine and the platform that drives it.
class NullAudioStream final {
 public:
  // `recorder` (may be null) receives every pulled sample; it is shared so that a device
  // opened again later goes on recording into the same file.
  NullAudioStream(int sampleRate, AudioPull pull, uint64_t startMs,
                  std::shared_ptr<WavRecorder> recorder);
  // Pulls the samples of the time up to `nowMs` (virtual, unwrapped milliseconds).
  void advanceTo(uint64_t nowMs);
  void close();
  bool isOpen() const { return open_; }
  int sampleRate() const { return sampleRate_; }
  uint64_t framesPulled() const { return framesPulled_; }

 private:
  int sampleRate_;
  AudioPull pull_;
  uint64_t startMs_;
  uint64_t framesPulled_ = 0;
  bool open_ = true;
  std::vector<int16_t> buffer_;
  std::shared_ptr<WavRecorder> recorder_;
};

class NullAudioDevice final : public IAudioDevice {
 public:
  explicit NullAudioDevice(std::shared_ptr<NullAudioStream> stream) : stream_(std::move(stream)) {}
  ~NullAudioDevice() override { close(); }
  int sampleRate() const override { return stream_->sampleRate(); }
  void close() override { stream_->close(); }

 private:
  std::shared_ptr<NullAudioStream> stream_;
};

}  // namespace velmora::platform
