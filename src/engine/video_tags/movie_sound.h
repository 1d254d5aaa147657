#pragma once
// A movie's sound as a voice of the engine's mixer: a ring of two seconds of 44,100 Hz
// stereo that the movie writes ahead of the play cursor, with silence kept ahead of what
// was written so that a late movie is heard as a gap rather than as old sound.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "sound/mixer.h"

namespace velmora {

class CMovieSound final {
 public:
  static constexpr int32_t kRate = 44100;

  // A silent voice; null mixer or a voice that cannot be made leaves the sound unheard.
  explicit CMovieSound(const std::shared_ptr<CMixer>& mixer);
  ~CMovieSound();
  CMovieSound(const CMovieSound&) = delete;
  CMovieSound& operator=(const CMovieSound&) = delete;

  // Appends interleaved stereo frames after those written before.
  void write(const int16_t* samples, int32_t frames);
  // Starts the voice at the start of the ring.
  void play();
  bool hasVoice() const { return voice_ != nullptr; }
  uint64_t bytesWritten() const { return written_; }

 private:
  // Fills the ring from byte `from` (ring position) for `count` bytes, wrapping.
  void writeRing(size_t from, const uint8_t* bytes, size_t count);
  void clearRing(size_t from, size_t count);

  std::shared_ptr<CMixer::CVoice> voice_;
  uint64_t written_ = 0;
};

}  // namespace velmora
