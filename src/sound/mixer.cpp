/*
 * Each voice's mixInto adds its resampled, gain-scaled frames into a float accumulator, which
 * mix() then rounds into the device's 16-bit buffer. Voices enter the shared list in createVoice
 * and leave it in their own destructor. Every voice setter takes the shared mutex, so a pull never
 * sees a half-changed voice.
 */
#include "sound/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sound/sound.h"
#include "sound/sound_levels.h"

namespace velmora {

// Reached from both the device thread and the frame loop; the accumulator is kept between pulls so
// it is not reallocated each callback.
struct CMixer::Shared {
  std::mutex mutex;
  std::vector<CVoice*> voices;
  std::vector<float> accumulator;
};

CMixer::CMixer(int outputRate)
    : outputRate_(outputRate > 0 ? outputRate : kOutputRate), shared_(std::make_shared<Shared>()) {}

CMixer::~CMixer() {
  // The device thread must be gone before the voices it reads.
  if (device_) device_->close();
  device_.reset();
}

bool CMixer::start(DeviceOpener opener) {
  if (device_) return false;
  // The platform device is tried only once; an explicit opener may still retry after a failed
  // start.
  if (startTried_ && !opener) return true;
  startTried_ = true;
  platform::AudioPull pull = [this](int16_t* out, int frames) { mix(out, frames); };
  if (opener) {
    device_ = opener(outputRate_, std::move(pull));
  } else if (platform::hasCurrent()) {
    device_ = platform::current().openAudio(outputRate_, std::move(pull));
  }
  return device_ == nullptr;
}

std::shared_ptr<CMixer::CVoice> CMixer::createVoice(const TPcmFormat& format, size_t bytes) {
  if (!isPlayableFormat(format.rate, format.bits, format.channels)) return nullptr;
  // The voice is registered only after it is fully constructed, and under the lock, so the device
  // thread never mixes a half-built voice.
  auto voice = std::make_shared<CVoice>(shared_, format, bytes, outputRate_);
  std::lock_guard lock(shared_->mutex);
  shared_->voices.push_back(voice.get());
  return voice;
}

std::size_t CMixer::voiceCount() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->voices.size();
}

void CMixer::mix(int16_t* out, int frames) {
  if (out == nullptr || frames <= 0) return;
  std::lock_guard lock(shared_->mutex);
  const size_t samples = static_cast<size_t>(frames) * 2;
  // Most of the time nothing plays: silence costs no mixing.
  if (shared_->voices.empty()) {
    std::fill_n(out, samples, int16_t{0});
    return;
  }
  std::vector<float>& sum = shared_->accumulator;
  // Grows only, keeping its largest size across calls.
  if (sum.size() < samples) sum.resize(samples);
  std::fill_n(sum.begin(), samples, 0.0f);
  for (CVoice* voice : shared_->voices) voice->mixInto(sum.data(), frames);
  for (size_t i = 0; i < samples; ++i) {
    // Clamped first, so that the conversion (to nearest, ties to even) is always in range.
    out[i] = static_cast<int16_t>(std::lrint(std::clamp(sum[i], -32768.0f, 32767.0f)));
  }
}

CMixer::CVoice::CVoice(std::shared_ptr<Shared> shared, const TPcmFormat& format, size_t bytes,
                       int outputRate)
    : shared_(std::move(shared)), format_(format) {
  // Cut to whole frames and filled with the format's silence (128 for unsigned 8-bit, 0 for
  // 16-bit): 10 bytes of 16-bit stereo (4-byte frames) become 8 bytes, 2 frames.
  const size_t block = static_cast<size_t>(format.blockAlign());
  bytes -= bytes % block;
  buffer_.assign(bytes, format.bits == 8 ? 128 : 0);
  frames_ = bytes / block;
  // Source frames per output frame in 32.32 fixed point: 22050 Hz into 44100 Hz gives (22050 <<
  // 32) / 44100 = 2^31, half a source frame per output frame.
  step_ = (static_cast<uint64_t>(format.rate) << 32) / static_cast<uint64_t>(outputRate);
}

CMixer::CVoice::~CVoice() {
  // Unregisters under the lock so that a mix in progress never reads a destroyed voice.
  std::lock_guard lock(shared_->mutex);
  std::erase(shared_->voices, this);
}

void CMixer::CVoice::write(size_t offset, const uint8_t* bytes, size_t count) {
  // A write crossing the ring's end is cut there, not wrapped to the start.
  if (offset >= buffer_.size() || bytes == nullptr) return;
  count = std::min(count, buffer_.size() - offset);
  std::lock_guard lock(shared_->mutex);
  std::memcpy(buffer_.data() + offset, bytes, count);
}

void CMixer::CVoice::fill(size_t offset, size_t count, uint8_t value) {
  if (offset >= buffer_.size()) return;
  count = std::min(count, buffer_.size() - offset);
  std::lock_guard lock(shared_->mutex);
  std::memset(buffer_.data() + offset, value, count);
}

void CMixer::CVoice::play(bool loop) {
  std::lock_guard lock(shared_->mutex);
  playing_ = frames_ != 0;
  loop_ = loop;
}

void CMixer::CVoice::stop() {
  std::lock_guard lock(shared_->mutex);
  playing_ = false;
  position_ = 0;
}

bool CMixer::CVoice::isPlaying() const {
  std::lock_guard lock(shared_->mutex);
  return playing_;
}

void CMixer::CVoice::setPaused(bool paused) {
  std::lock_guard lock(shared_->mutex);
  paused_ = paused;
}

size_t CMixer::CVoice::cursor() const {
  std::lock_guard lock(shared_->mutex);
  // Integer frame part of the position times the frame size: 3.5 frames of 16-bit stereo gives 3 ×
  // 4 = 12 bytes.
  return static_cast<size_t>(position_ >> 32) * static_cast<size_t>(format_.blockAlign());
}

void CMixer::CVoice::setLevels(int32_t volume, int32_t pan) {
  // Pan attenuates only the opposite side: positive pans lower the left channel.
  const float left = hundredthsDbToAmplitude(volume - std::max(pan, 0));
  const float right = hundredthsDbToAmplitude(volume + std::min(pan, 0));
  std::lock_guard lock(shared_->mutex);
  left_ = left;
  right_ = right;
}

namespace {

template <int Bits>
inline float sampleAt(const uint8_t* p) {
  if constexpr (Bits == 8) {
    // Unsigned 8-bit is centred on 128 and widened to the 16-bit range: 0 becomes -32768, 255
    // becomes 32512.
    return static_cast<float>((static_cast<int>(*p) - 128) * 256);
  } else {
    int16_t v;
    std::memcpy(&v, p, 2);
    return static_cast<float>(v);
  }
}

}  // namespace

template <int Bits, int Channels>
void CMixer::CVoice::mixFormat(float* accumulator, int frames) {
  constexpr int kBlock = Channels * Bits / 8;
  const uint8_t* data = buffer_.data();
  // The ring's length in the same 32.32 units as the position.
  const uint64_t end = frames_ << 32;
  constexpr float kScale = 1.0f / 4294967296.0f;
  uint64_t position = position_;
  for (int i = 0; i < frames; ++i) {
    const uint64_t index = position >> 32;
    uint64_t next = index + 1;
    // Neighbour for interpolation: at the last frame a looping voice blends toward frame 0, while
    // a one-shot holds its last frame.
    if (next >= frames_) next = loop_ ? 0 : index;
    // Fraction as 0..1: position 5.25 frames gives t = 0.25, so the output is 75% of frame 5 plus
    // 25% of frame 6.
    const float t = static_cast<float>(position & 0xFFFFFFFFu) * kScale;
    const uint8_t* a = data + index * kBlock;
    const uint8_t* b = data + next * kBlock;
    float l = sampleAt<Bits>(a);
    l += (sampleAt<Bits>(b) - l) * t;
    float r = l;
    if constexpr (Channels == 2) {
      r = sampleAt<Bits>(a + Bits / 8);
      r += (sampleAt<Bits>(b + Bits / 8) - r) * t;
    }
    accumulator[2 * i] += l * left_;
    accumulator[2 * i + 1] += r * right_;
    position += step_;
    if (position >= end) {
      if (!loop_) {
        playing_ = false;
        // Parked at the end; the rest of this pull adds nothing for this voice.
        position = end;
        break;
      }
      position -= end;
      // Steps longer than the whole ring (a tiny buffer) still land inside it.
      if (position >= end) position %= end;
    }
  }
  position_ = position;
}

void CMixer::CVoice::mixInto(float* accumulator, int frames) {
  // Picks one of four instantiations so the per-sample loop has no format branches.
  if (!playing_ || paused_ || frames_ == 0) return;
  if (format_.bits == 8) {
    if (format_.channels == 1)
      mixFormat<8, 1>(accumulator, frames);
    else
      mixFormat<8, 2>(accumulator, frames);
  } else {
    if (format_.channels == 1)
      mixFormat<16, 1>(accumulator, frames);
    else
      mixFormat<16, 2>(accumulator, frames);
  }
}

}  // namespace velmora
