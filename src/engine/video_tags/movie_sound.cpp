/*
 * Feeds a movie's 16-bit stereo sound into a mixer voice used as a ring buffer: the constructor
 * makes a zeroed voice, play starts it looping, and each write stores frames at the running byte
 * count modulo the ring, then zeroes the bytes just after.
 */
#include "engine/video_tags/movie_sound.h"

#include <algorithm>

namespace velmora {

namespace {

constexpr size_t kFrameBytes = 4;  // 16-bit stereo
// Two seconds: 44,100 × 2 × 4 = 352,800 bytes; the silence ahead is an eighth, 44,100 bytes.
constexpr size_t kRingBytes = size_t(CMovieSound::kRate) * 2 * kFrameBytes;
constexpr size_t kSilenceAhead = kRingBytes / 8;

}  // namespace

CMovieSound::CMovieSound(const std::shared_ptr<CMixer>& mixer) {
  if (!mixer) return;
  voice_ = mixer->createVoice(TPcmFormat{kRate, 16, 2}, kRingBytes);
  if (voice_) voice_->fill(0, kRingBytes, 0);
}

CMovieSound::~CMovieSound() {
  if (voice_) voice_->stop();
}

void CMovieSound::play() {
  if (voice_) voice_->play(true);
}

void CMovieSound::writeRing(size_t from, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    const size_t part = std::min(count, kRingBytes - from);
    voice_->write(from, bytes, part);
    bytes += part;
    count -= part;
    from = 0;
  }
}

void CMovieSound::clearRing(size_t from, size_t count) {
  while (count > 0) {
    const size_t part = std::min(count, kRingBytes - from);
    voice_->fill(from, part, 0);
    count -= part;
    from = 0;
  }
}

void CMovieSound::write(const int16_t* samples, int32_t frames) {
  if (!voice_ || !samples || frames <= 0) return;
  // More than the ring at once keeps only its end.
  size_t bytes = size_t(frames) * kFrameBytes;
  const auto* data = reinterpret_cast<const uint8_t*>(samples);
  // A write over 308,700 bytes keeps its last 308,700; counting the dropped bytes in written_
  // keeps later writes where they would have landed.
  if (bytes > kRingBytes - kSilenceAhead) {
    const size_t dropped = bytes - (kRingBytes - kSilenceAhead);
    data += dropped;
    bytes -= dropped;
    written_ += dropped;
  }
  const size_t at = size_t(written_ % kRingBytes);
  writeRing(at, data, bytes);
  written_ += bytes;
  clearRing(size_t(written_ % kRingBytes), kSilenceAhead);
}

}  // namespace velmora
