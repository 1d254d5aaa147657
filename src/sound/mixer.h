#pragma once
// The engine's mixer: every sound channel is a voice holding a ring buffer of PCM in its
// own format; the audio device pulls the mix, resampled to the device rate, scaled by each
// voice's decibel gain and pan, summed and clipped to 16-bit stereo. The voices' shared
// state is guarded by one lock, taken by the device thread around a mix and by the frame
// loop around each change; decoding happens outside it.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/platform.h"

namespace velmora {

struct TPcmFormat {
  int32_t rate = 0;
  int16_t bits = 0;
  int16_t channels = 0;
  int32_t blockAlign() const { return channels * (bits / 8); }
};

class CMixer final {
 public:
  struct Shared;
  class CVoice;
  using DeviceOpener =
      std::function<std::unique_ptr<platform::IAudioDevice>(int rate, platform::AudioPull pull)>;

  static constexpr int kOutputRate = 44100;

  explicit CMixer(int outputRate = kOutputRate);
  ~CMixer();
  CMixer(const CMixer&) = delete;
  CMixer& operator=(const CMixer&) = delete;

  // Opens the output device the first time; the platform's device when `opener` is empty.
  // True when no device could be opened (the mixer then waits to be pulled by hand).
  bool start(DeviceOpener opener = {});
  bool hasDevice() const { return device_ != nullptr; }
  int outputRate() const { return outputRate_; }

  // A silent, stopped voice with a buffer of `bytes` (whole sample frames); it leaves
  // the mix when its last owner drops it. Null for an unplayable format.
  std::shared_ptr<CVoice> createVoice(const TPcmFormat& format, size_t bytes);
  // Writes `frames` stereo frames of the mix; what the device callback calls.
  void mix(int16_t* out, int frames);
  std::size_t voiceCount() const;

 private:
  int outputRate_;
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<platform::IAudioDevice> device_;
  bool startTried_ = false;
};

class CMixer::CVoice final {
 public:
  CVoice(std::shared_ptr<Shared> shared, const TPcmFormat& format, size_t bytes, int outputRate);
  ~CVoice();
  CVoice(const CVoice&) = delete;
  CVoice& operator=(const CVoice&) = delete;

  const TPcmFormat& format() const { return format_; }
  size_t size() const { return buffer_.size(); }

  // Copies PCM into the ring at `offset` (clipped to the buffer).
  void write(size_t offset, const uint8_t* bytes, size_t count);
  void fill(size_t offset, size_t count, uint8_t value);
  // Starts at the current position; a looping voice wraps around the ring, else it stops
  // at its end.
  void play(bool loop);
  // Stops and moves the position back to 0.
  void stop();
  bool isPlaying() const;
  // A paused voice keeps its position and is not heard.
  void setPaused(bool paused);
  // The play position in bytes within the ring.
  size_t cursor() const;
  // Attenuations in hundredths of a decibel, as the volume and pan conversions give them.
  void setLevels(int32_t volume, int32_t pan);

  // Adds this voice into `accumulator` (stereo floats); called with the lock held.
  void mixInto(float* accumulator, int frames);

 private:
  template <int Bits, int Channels>
  void mixFormat(float* accumulator, int frames);

  std::shared_ptr<Shared> shared_;
  TPcmFormat format_;
  std::vector<uint8_t> buffer_;
  uint64_t frames_ = 0;
  // Fixed point 32.32 position in source frames, and the step per output frame.
  uint64_t position_ = 0;
  uint64_t step_ = 0;
  bool playing_ = false;
  bool loop_ = false;
  bool paused_ = false;
  float left_ = 1.0f;
  float right_ = 1.0f;
};

}  // namespace velmora
