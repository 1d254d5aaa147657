// Null audio device and WAV recording.

#include "platform/headless/null_audio.h"

#include <algorithm>

namespace velmora::platform {
namespace {

// Writes the low bytes of value least significant first, the order WAVE headers and samples use.
void putLe(unsigned char* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

// RIFF sizes are 32-bit: recording stops before the data would overflow them.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;

}  // namespace

WavRecorder::~WavRecorder() { close(); }

bool WavRecorder::open(const std::string& path, int sampleRate) {
  // Reopening finishes any earlier file first, so that file's header holds its final sizes.
  close();
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) return true;
  dataBytes_ = 0;
  sampleRate_ = sampleRate;
  // The size fields at offsets 4 and 40 stay zero until updateHeader fills them in.
  unsigned char header[44] = {};
  std::copy_n("RIFF", 4, header);
  std::copy_n("WAVEfmt ", 8, header + 8);
  putLe(header + 16, 16, 4);                                     // fmt chunk size
  putLe(header + 20, 1, 2);                                      // PCM
  putLe(header + 22, 2, 2);                                      // channels
  // At 44100 Hz the byte rate is 176400: two channels of two bytes each per frame.
  putLe(header + 24, static_cast<uint32_t>(sampleRate), 4);      // sample rate
  putLe(header + 28, static_cast<uint32_t>(sampleRate) * 4, 4);  // byte rate
  putLe(header + 32, 4, 2);                                      // block align
  putLe(header + 34, 16, 2);                                     // bits per sample
  std::copy_n("data", 4, header + 36);
  if (std::fwrite(header, 1, sizeof header, file_) != sizeof header) {
    std::fclose(file_);
    file_ = nullptr;
    return true;
  }
  return false;
}

void WavRecorder::write(const int16_t* samples, int frames) {
  if (file_ == nullptr || frames <= 0) return;
  uint64_t bytes = static_cast<uint64_t>(frames) * 4;
  // A write that would pass the limit is dropped whole rather than cut short.
  if (dataBytes_ + bytes > kMaxDataBytes) return;
  std::vector<unsigned char> out(bytes);
  // Samples are interleaved left and right, so frames * 2 values are written. The cast to uint16_t
  // keeps the two's-complement bits of negative samples.
  for (int i = 0; i < frames * 2; ++i)
    putLe(out.data() + i * 2, static_cast<uint16_t>(samples[i]), 2);
  // Only bytes that actually reached the file are counted, so after a short write the header still
  // matches the data.
  dataBytes_ += std::fwrite(out.data(), 1, out.size(), file_);
}

void WavRecorder::updateHeader() {
  if (file_ == nullptr) return;
  unsigned char size[4];
  // The RIFF size covers everything after its own 8 bytes: the 36 remaining header bytes plus the
  // data.
  putLe(size, static_cast<uint32_t>(36 + dataBytes_), 4);
  if (std::fseek(file_, 4, SEEK_SET) == 0) std::fwrite(size, 1, 4, file_);
  putLe(size, static_cast<uint32_t>(dataBytes_), 4);
  if (std::fseek(file_, 40, SEEK_SET) == 0) std::fwrite(size, 1, 4, file_);
  // Seeking back to the end makes later writes append after the data instead of overwriting the
  // header.
  std::fseek(file_, 0, SEEK_END);
  std::fflush(file_);
}

void WavRecorder::close() {
  if (file_ == nullptr) return;
  updateHeader();
  std::fclose(file_);
  file_ = nullptr;
}

NullAudioStream::NullAudioStream(int sampleRate, AudioPull pull, uint64_t startMs,
                                 std::shared_ptr<WavRecorder> recorder)
    : sampleRate_(sampleRate),
      pull_(std::move(pull)),
      startMs_(startMs),
      recorder_(std::move(recorder)) {}

void NullAudioStream::advanceTo(uint64_t nowMs) {
  if (!open_ || nowMs <= startMs_) return;
  // Counting from the start keeps every frame's share exact: no rounding drift.
  uint64_t due = static_cast<uint64_t>(sampleRate_) * (nowMs - startMs_) / 1000;
  if (due <= framesPulled_) return;
  uint64_t frames = due - framesPulled_;
  framesPulled_ = due;
  // One frame's share is small; chunking only guards absurd clock jumps.
  constexpr uint64_t kChunk = 1 << 16;
  while (frames > 0) {
    int n = static_cast<int>(std::min(frames, kChunk));
    // The buffer is zeroed before each pull, so a pull that writes nothing, or a missing pull,
    // yields silence.
    buffer_.assign(static_cast<size_t>(n) * 2, 0);
    if (pull_) pull_(buffer_.data(), n);
    if (recorder_) recorder_->write(buffer_.data(), n);
    frames -= static_cast<uint64_t>(n);
  }
}

void NullAudioStream::close() {
  if (!open_) return;
  open_ = false;
  // Closing writes the header so the file is valid as it stands, but leaves the file open for
  // other streams sharing the recorder.
  if (recorder_) recorder_->updateHeader();
  recorder_.reset();
}

}  // namespace velmora::platform
