#pragma once
// Full-screen movies (WMV, MPEG, MP4, ...) through FFmpeg's libraries: frames are decoded
// on the main thread when the engine's clock reaches them and scaled into a surface the
// size of the game screen; the sound is resampled to 44,100 Hz stereo and handed to a sink.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace velmora {

class CFile;
class ISurface;

class CMoviePlayer final {
 public:
  // Interleaved 16-bit stereo samples at 44,100 Hz, already scaled by the volume.
  using AudioSink = std::function<void(const int16_t* samples, int32_t frames)>;
  static constexpr int32_t kSampleRate = 44100;

  CMoviePlayer();
  ~CMoviePlayer();
  CMoviePlayer(const CMoviePlayer&) = delete;
  CMoviePlayer& operator=(const CMoviePlayer&) = delete;

  // Reads the container and opens the decoders. True on failure (no video stream, an
  // unknown or damaged format).
  bool open(std::shared_ptr<CFile> file);
  // Empty when FFmpeg's libraries load (they are loaded with the first movie), otherwise
  // why they do not.
  static std::string unavailableReason();
  int32_t width() const;
  int32_t height() const;
  // Hundredths of a decibel (0 full volume, -10000 silent).
  void setVolume(int32_t hundredthsDb);
  // Without a sink the sound is not decoded.
  void setAudioSink(AudioSink sink) { sink_ = std::move(sink); }
  // Shows the frame due at `now` (the first call starts the movie) in the surface, scaled
  // to its size. True when a new picture was written.
  bool update(uint32_t now, ISurface& surface);
  // The last frame has been shown (or the data ended in damage).
  bool finished() const { return finished_; }
  // Frames written into a surface so far.
  int64_t framesShown() const { return framesShown_; }

 private:
  struct TState;
  // Decodes the next picture into the pending frame; false at the end.
  bool decodeNextPicture();
  // Reads one packet: pictures are queued, sound is decoded for the sink.
  void readPacket();
  // Reads on until the sound reaches `until` seconds (or the queue is full).
  void readSoundAhead(double until);
  void decodeAudio();
  void show(ISurface& surface);

  std::unique_ptr<TState> state_;
  AudioSink sink_;
  float gain_ = 1.0f;
  uint32_t startTime_ = 0;
  bool pendingValid_ = false;
  bool finished_ = false;
  int64_t framesShown_ = 0;
};

}  // namespace velmora
