/*
 * Implements the mixer channel. openBuffered sizes a voice to the whole sound (static) or to a
 * ring of two halves of bufferMs each. play rewinds the source and primes the voice, and update
 * refills one half each time the play cursor crosses into the other. A once-through stream is
 * padded with silence and counted down before the finish handler runs. open, openBuffered and play
 * return true on failure, and release resets every per-source field except volume, pan, pause and
 * handler.
 */
#include "sound/sound_player.h"

#include <algorithm>
#include <cstring>

#include "sound/sound_levels.h"

namespace velmora {

namespace {
// Decoded in pieces this large, each copied into the ring under the mixer's lock.
constexpr int32_t kReadChunk = 16384;
}  // namespace

// Zero bytes are silence for this 16-bit source, and returning the full count means the source
// never runs out.
int32_t CSoundPlayer::CSilence::read(uint8_t* buffer, int32_t count) {
  if (buffer == nullptr || count <= 0) return 0;
  std::memset(buffer, 0, static_cast<size_t>(count));
  return count;
}

CSoundPlayer::CSoundPlayer(std::shared_ptr<CMixer> mixer, Clock clock)
    : mixer_(std::move(mixer)), clock_(std::move(clock)) {}

CSoundPlayer::~CSoundPlayer() { release(); }

size_t CSoundPlayer::bufferSize() const { return voice_ ? voice_->size() : 0; }

bool CSoundPlayer::open(std::shared_ptr<ISound> sound, bool isStatic) {
  return openBuffered(std::move(sound), isStatic, 1000);
}

void CSoundPlayer::release() {
  voice_.reset();
  source_.reset();
  format_ = TPcmFormat();
  halfSize_ = 0;
  state_ = kStopped;
  startTime_ = 0;
  static_ = false;
  nextHalfSecond_ = false;
  endCountdown_ = 0;
}

bool CSoundPlayer::openBuffered(std::shared_ptr<ISound> sound, bool isStatic, int32_t bufferMs) {
  release();
  // release has already run, so a refused open leaves the channel empty rather than holding the
  // previous sound.
  if (!sound || !mixer_ || bufferMs <= 0) return true;
  const TPcmFormat format{sound->getSampleRate(), sound->getBitsPerSample(), sound->getChannels()};
  if (!isPlayableFormat(format.rate, format.bits, format.channels)) return true;
  mixer_->start();
  // For example, with a block align of 4 bytes at 44,100 Hz and 1000 ms, half is 176,400 bytes and
  // the ring is 352,800.
  const int64_t half = static_cast<int64_t>(format.blockAlign()) *
                       (static_cast<int64_t>(format.rate) * bufferMs / 1000);
  int64_t size = 2 * half;
  if (isStatic) {
    // A static buffer holds the main data followed by the loop companion's data, so both fit in
    // one voice.
    size = static_cast<int64_t>(std::max(0, sound->getDataSize())) +
           std::max(0, sound->getLoopDataSize());
    if (size > kMaxStaticBytes) return true;
  }
  // halfSize_ is int32 and a whole ring is twice it, so both must stay representable.
  if (half <= 0 || half > INT32_MAX / 2 || size <= 0) return true;
  voice_ = mixer_->createVoice(format, static_cast<size_t>(size));
  if (!voice_ || voice_->size() == 0) {
    release();
    return true;
  }
  format_ = format;
  halfSize_ = static_cast<int32_t>(half);
  source_ = std::move(sound);
  static_ = isStatic;
  // Volume and pan survive release, so a reopened channel keeps its last levels and pause state.
  applyLevels();
  voice_->setPaused(paused_);
  return false;
}

void CSoundPlayer::setPaused(bool paused) {
  paused_ = paused;
  if (voice_) voice_->setPaused(paused);
}

int32_t CSoundPlayer::readInto(size_t offset, int32_t count) {
  uint8_t chunk[kReadChunk];
  int32_t total = 0;
  while (total < count) {
    const int32_t ask = std::min(kReadChunk, count - total);
    const int32_t got = source_->read(chunk, ask);
    // An error after some bytes still returns those bytes; −1 is reported only when nothing was
    // read.
    if (got < 0) return total == 0 ? -1 : total;
    if (got > 0)
      voice_->write(offset + static_cast<size_t>(total), chunk, static_cast<size_t>(got));
    // Capping at ask keeps total honest if a source reports more than it was asked for; a short
    // piece means the source is at its end.
    total += std::min(got, ask);
    if (got < ask) break;
  }
  return total;
}

bool CSoundPlayer::play(bool loop) {
  if (!voice_) return true;
  // Playing an already playing channel counts as success and does not restart it.
  if (state_ != kStopped) return false;
  // A static voice is filled completely, a stream only in its first half; update writes the rest.
  const int32_t fill = static_ ? static_cast<int32_t>(voice_->size()) : halfSize_;
  endCountdown_ = 0;
  source_->rewind();
  int32_t filled = readInto(0, fill);
  if (filled <= 0) {
    release();
    return true;
  }
  while (filled < fill) {
    if (!loop) {
      voice_->fill(static_cast<size_t>(filled), static_cast<size_t>(fill - filled), silenceByte());
      // The countdown lets the already written audio drain through the ring before update reports
      // the end.
      endCountdown_ = 2;
      break;
    }
    // A looped sound shorter than the fill is read again from the start, as often as needed; a
    // pass that yields nothing fails the play.
    source_->rewind();
    const int32_t more = readInto(static_cast<size_t>(filled), fill - filled);
    if (more <= 0) {
      release();
      return true;
    }
    filled += more;
  }
  // Streams always run round their ring and are stopped by update.
  voice_->play(!static_ || loop);
  state_ = loop ? kPlayingLooped : kPlayingOnce;
  startTime_ = clock_ ? clock_() : 0;
  nextHalfSecond_ = true;
  return false;
}

void CSoundPlayer::finished() {
  // Stopping first means the handler sees a stopped channel and may play it again.
  stop();
  // A copy: the handler may replace or clear this channel's handler.
  if (FinishHandler handler = finish_) handler();
}

void CSoundPlayer::update() {
  if (state_ == kStopped || !voice_) return;
  if (static_) {
    // A looped static voice never finishes here; only a once-through one that the mixer has
    // stopped does.
    if (state_ == kPlayingOnce && !voice_->isPlaying()) finished();
    return;
  }
  const size_t cursor = voice_->cursor();
  const size_t half = static_cast<size_t>(halfSize_);
  // Nothing is done until the cursor crosses into the half named by nextHalfSecond_.
  if (nextHalfSecond_ ? cursor >= half : cursor < half) return;
  const size_t offset = nextHalfSecond_ ? half : 0;
  int32_t filled = readInto(offset, halfSize_);
  if (filled < 0) {
    // The source has gone: nothing more can be heard.
    stop();
    return;
  }
  if (filled < halfSize_) {
    if (state_ == kPlayingOnce) {
      voice_->fill(offset + static_cast<size_t>(filled), half - static_cast<size_t>(filled),
                   silenceByte());
      // With the countdown at 2 (set by play or by the first short refill), it drops to 1 on the
      // next short refill and reaches 0 on the one after, which calls finished.
      if (endCountdown_ == 0) {
        endCountdown_ = 2;
      } else if (--endCountdown_ == 0) {
        finished();
        return;
      }
    } else {
      while (filled < halfSize_) {
        source_->rewind();
        const int32_t more = readInto(offset + static_cast<size_t>(filled), halfSize_ - filled);
        if (more <= 0) break;
        filled += more;
      }
      // A loop that delivers nothing more leaves silence, not the last pass's bytes.
      if (filled < halfSize_)
        voice_->fill(offset + static_cast<size_t>(filled), half - static_cast<size_t>(filled),
                     silenceByte());
    }
  }
  nextHalfSecond_ = !nextHalfSecond_;
}

void CSoundPlayer::stop() {
  // Stopping a released or already stopped channel does nothing and never calls the finish
  // handler.
  if (!voice_ || state_ == kStopped) return;
  state_ = kStopped;
  startTime_ = 0;
  voice_->stop();
}

void CSoundPlayer::setVolume(int32_t volume) {
  volume_ = volume;
  applyLevels();
}

void CSoundPlayer::setPan(int32_t pan) {
  pan_ = pan;
  applyLevels();
}

void CSoundPlayer::applyLevels() {
  // The mixer takes levels in hundredths of a decibel.
  if (voice_) voice_->setLevels(volumeToHundredthsDb(volume_), panToHundredthsDb(pan_));
}

CSoundPlayerFactory::CSoundPlayerFactory(std::shared_ptr<CMixer> mixer, CSoundPlayer::Clock clock)
    : mixer_(std::move(mixer)), clock_(std::move(clock)) {}

std::shared_ptr<ISoundPlayer> CSoundPlayerFactory::create() {
  if (!silence_) {
    auto silence = std::make_shared<CSoundPlayer>(mixer_, clock_);
    // open and play return false on success; until both succeed, the silent channel is tried again
    // on every create.
    if (!silence->open(std::make_shared<CSoundPlayer::CSilence>(), true) && !silence->play(true))
      silence_ = std::move(silence);
  }
  return std::make_shared<CSoundPlayer>(mixer_, clock_);
}

}  // namespace velmora
