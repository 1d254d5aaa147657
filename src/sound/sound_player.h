#pragma once
// Output channels: each plays one source on a voice of the engine's mixer, either from a
// static buffer holding the whole sound or streamed through a ring of two halves that the
// frame update refills as the play cursor leaves them.

#include <cstdint>
#include <functional>
#include <memory>

#include "sound/mixer.h"
#include "sound/sound.h"

namespace velmora {

class ISoundPlayer {
 public:
  using FinishHandler = std::function<void()>;
  enum State : int32_t { kStopped = 0, kPlayingOnce = 1, kPlayingLooped = 2 };

  virtual ~ISoundPlayer() = default;
  // Streaming with one-second halves; true on failure.
  virtual bool open(std::shared_ptr<ISound> sound, bool isStatic) = 0;
  virtual void release() = 0;
  // Refills the stream and notices the end; once per frame.
  virtual void update() = 0;
  virtual bool play(bool loop) = 0;
  virtual void stop() = 0;
  virtual int32_t getState() const = 0;
  virtual uint32_t getStartTime() const = 0;
  virtual int32_t getVolume() const = 0;
  virtual int32_t getPan() const = 0;
  virtual FinishHandler getFinishHandler() const = 0;
  virtual void setVolume(int32_t volume) = 0;
  virtual void setPan(int32_t pan) = 0;
  virtual void setFinishHandler(FinishHandler handler) = 0;
  virtual void clearFinishHandler() = 0;
  virtual bool openBuffered(std::shared_ptr<ISound> sound, bool isStatic, int32_t bufferMs) = 0;
  // Holds the output where it is (avoid mode) and resumes it from there.
  virtual void setPaused(bool paused) = 0;
};

class CSoundPlayer final : public ISoundPlayer {
 public:
  class CSilence;
  using Clock = std::function<uint32_t()>;

  // Static buffers larger than this are refused rather than allocated.
  static constexpr int64_t kMaxStaticBytes = 64ll << 20;

  CSoundPlayer(std::shared_ptr<CMixer> mixer, Clock clock);
  ~CSoundPlayer() override;

  bool open(std::shared_ptr<ISound> sound, bool isStatic) override;
  void release() override;
  void update() override;
  bool play(bool loop) override;
  void stop() override;
  int32_t getState() const override { return state_; }
  uint32_t getStartTime() const override { return startTime_; }
  int32_t getVolume() const override { return volume_; }
  int32_t getPan() const override { return pan_; }
  FinishHandler getFinishHandler() const override { return finish_; }
  void setVolume(int32_t volume) override;
  void setPan(int32_t pan) override;
  void setFinishHandler(FinishHandler handler) override { finish_ = std::move(handler); }
  void clearFinishHandler() override { finish_ = nullptr; }
  bool openBuffered(std::shared_ptr<ISound> sound, bool isStatic, int32_t bufferMs) override;
  void setPaused(bool paused) override;

  // Bytes of one half (streaming) and of the whole ring.
  int32_t halfSize() const { return halfSize_; }
  size_t bufferSize() const;

 private:
  // Reads up to `count` bytes from the source into the ring at `offset`, in small pieces
  // so that decoding never holds the mixer's lock. −1 when the source is not open.
  int32_t readInto(size_t offset, int32_t count);
  uint8_t silenceByte() const { return format_.bits == 8 ? 128 : 0; }
  void applyLevels();
  void finished();

  std::shared_ptr<CMixer> mixer_;
  Clock clock_;
  std::shared_ptr<CMixer::CVoice> voice_;
  TPcmFormat format_;
  int32_t halfSize_ = 0;
  int32_t state_ = kStopped;
  uint32_t startTime_ = 0;
  int32_t volume_ = 1000;
  int32_t pan_ = 0;
  FinishHandler finish_;
  std::shared_ptr<ISound> source_;
  bool static_ = false;
  bool nextHalfSecond_ = false;
  int32_t endCountdown_ = 0;
  bool paused_ = false;
};

// An endless source of silence: 44,100 Hz, 16-bit stereo, one second of data.
class CSoundPlayer::CSilence final : public ISound {
 public:
  bool open(std::shared_ptr<CFile>) override { return true; }
  void preload() override {}
  int32_t read(uint8_t* buffer, int32_t count) override;
  void rewind() override {}
  int32_t getSampleRate() const override { return 44100; }
  int16_t getBitsPerSample() const override { return 16; }
  int16_t getChannels() const override { return 2; }
  int32_t getDataSize() const override { return 176400; }
  int32_t getLoopDataSize() const override { return 0; }
};

class ISoundPlayerFactory {
 public:
  virtual ~ISoundPlayerFactory() = default;
  virtual std::shared_ptr<ISoundPlayer> create() = 0;
};

// Makes channels on one mixer. The first channel made starts the output device and a
// silent looping channel that keeps it running for the factory's life.
class CSoundPlayerFactory final : public ISoundPlayerFactory {
 public:
  CSoundPlayerFactory(std::shared_ptr<CMixer> mixer, CSoundPlayer::Clock clock);
  std::shared_ptr<ISoundPlayer> create() override;
  const std::shared_ptr<CMixer>& mixer() const { return mixer_; }

 private:
  std::shared_ptr<CMixer> mixer_;
  CSoundPlayer::Clock clock_;
  std::shared_ptr<ISoundPlayer> silence_;
};

}  // namespace velmora
