/*
 * Decodes Ogg Vorbis through vorbisfile, whose read, seek and tell callbacks go to this object and
 * are served from the CFile or, after preload, from a byte copy of it. read returns 16-bit
 * little-endian signed samples and carries bytes of any split sample frame over to the next call.
 * When the main data runs out it switches for good to a loop companion, if one was found, and
 * rewind then restarts only that companion. open and openDecoder return true on failure.
 */
#include "sound/vorbis.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include <vorbis/vorbisfile.h>

#include "file/file.h"
#include "sound/loop_companion.h"

namespace velmora {

// link records which logical stream of a chained file had its format accepted.
struct CVorbis::Decoder {
  OggVorbis_File file{};
  int link = 0;
};

namespace {

size_t readCallback(void* out, size_t size, size_t count, void* self) {
  // vorbisfile counts in items of size bytes; size 0 returns 0 rather than dividing by zero.
  if (size == 0) return 0;
  return static_cast<CVorbis*>(self)->readSource(out, size * count) / size;
}
int seekCallback(void* self, ogg_int64_t offset, int whence) {
  return static_cast<CVorbis*>(self)->seekSource(offset, whence);
}
// Closing does nothing, so ov_clear leaves the file to file_.
int closeCallback(void*) { return 0; }
long tellCallback(void* self) { return static_cast<CVorbis*>(self)->tellSource(); }

// A damaged stream reports errors one packet at a time; this many in a row end the data.
constexpr int kMaxDecodeErrors = 32;

}  // namespace

CVorbis::CVorbis() = default;

CVorbis::~CVorbis() { closeDecoder(); }

size_t CVorbis::readSource(void* out, size_t bytes) {
  if (inMemory_) {
    // memoryPosition_ never passes the end because seekSource checks its range, so n is 0 at the
    // end of the copy.
    const size_t n = std::min(bytes, memory_.size() - memoryPosition_);
    std::copy_n(memory_.data() + memoryPosition_, n, static_cast<uint8_t*>(out));
    memoryPosition_ += n;
    return n;
  }
  if (!file_) return 0;
  // The request is clamped to CFile's int32 count, and errors come back as 0, which vorbisfile
  // reads as end of file.
  const int32_t got = file_->read(out, static_cast<int32_t>(std::min<size_t>(bytes, INT32_MAX)));
  return got > 0 ? static_cast<size_t>(got) : 0;
}

int CVorbis::seekSource(int64_t offset, int whence) {
  if (inMemory_) {
    int64_t base = whence == SEEK_CUR   ? static_cast<int64_t>(memoryPosition_)
                   : whence == SEEK_END ? static_cast<int64_t>(memory_.size())
                                        : 0;
    const int64_t target = base + offset;
    // A target before the start or past the end fails with −1 and leaves the position where it
    // was.
    if (target < 0 || target > static_cast<int64_t>(memory_.size())) return -1;
    memoryPosition_ = static_cast<size_t>(target);
    return 0;
  }
  if (!file_ || offset < INT32_MIN || offset > INT32_MAX) return -1;
  const int origin = whence == SEEK_CUR ? 1 : whence == SEEK_END ? 2 : 0;
  return file_->seek(static_cast<int32_t>(offset), origin);
}

long CVorbis::tellSource() {
  if (inMemory_) return static_cast<long>(memoryPosition_);
  return file_ ? file_->tell() : -1;
}

void CVorbis::closeDecoder() {
  if (decoder_) ov_clear(&decoder_->file);
  decoder_.reset();
}

bool CVorbis::openDecoder() {
  closeDecoder();
  const ov_callbacks callbacks{&readCallback, &seekCallback, &closeCallback, &tellCallback};
  auto decoder = std::make_unique<Decoder>();
  // On failure decoder_ stays null, since closeDecoder already ran.
  if (ov_open_callbacks(this, &decoder->file, nullptr, 0, callbacks) != 0) return true;
  decoder_ = std::move(decoder);
  return false;
}

bool CVorbis::open(std::shared_ptr<CFile> file) {
  closeDecoder();
  loop_.reset();
  switched_ = false;
  carry_.clear();
  file_ = std::move(file);
  inMemory_ = false;
  memory_.clear();
  memoryPosition_ = 0;
  if (!file_ || file_->seek(0, 0) != 0 || openDecoder()) {
    closeDecoder();
    file_.reset();
    return true;
  }
  const vorbis_info* info = ov_info(&decoder_->file, -1);
  if (info == nullptr || info->rate > INT32_MAX ||
      !isPlayableFormat(static_cast<int32_t>(info->rate), 16, info->channels)) {
    closeDecoder();
    file_.reset();
    return true;
  }
  sampleRate_ = static_cast<int32_t>(info->rate);
  channels_ = static_cast<int16_t>(info->channels);
  const ogg_int64_t samples = ov_pcm_total(&decoder_->file, -1);
  // The length is what the last page claims; a lying one is capped, never allocated.
  const int64_t bytes = samples > 0 ? samples * channels_ * 2 : 0;
  dataSize_ = static_cast<int32_t>(std::min<int64_t>(bytes, INT32_MAX - 1));
  loop_ = openLoopCompanion(*file_, [] { return std::make_shared<CVorbis>(); });
  return false;
}

void CVorbis::preload() {
  if (!file_ || !decoder_) return;
  const int32_t size = file_->getSize();
  if (size > 0) {
    std::vector<uint8_t> copy(static_cast<size_t>(size));
    // The copy is used only when the whole file reads back; otherwise streaming from the file goes
    // on.
    if (file_->seek(0, 0) == 0 && file_->read(copy.data(), size) == size) {
      memory_ = std::move(copy);
      inMemory_ = true;
      memoryPosition_ = 0;
    }
    file_->seek(0, 0);
  }
  // Rewinding reopens the decoder, which then reads from the memory copy if one was made.
  rewind();
  if (loop_) loop_->preload();
}

int32_t CVorbis::read(uint8_t* buffer, int32_t count) {
  // A failed reopen in rewind leaves no decoder, and read then reports −1 unless it has already
  // switched to the companion.
  if (!decoder_) return switched_ && loop_ ? loop_->read(buffer, count) : -1;
  if (buffer == nullptr || count <= 0) return 0;
  if (switched_) return loop_->read(buffer, count);
  int32_t got = 0;
  // Bytes of a sample frame split by the previous request come first.
  const int32_t carried = std::min(count, static_cast<int32_t>(carry_.size()));
  std::copy_n(carry_.begin(), carried, buffer);
  carry_.erase(carry_.begin(), carry_.begin() + carried);
  got += carried;
  const int32_t frameBytes = channels_ * 2;
  int errors = 0;
  while (got < count) {
    int link = 0;
    // The decoder hands out whole sample frames: a tail shorter than one goes through a
    // frame-sized buffer and the rest is carried to the next request.
    uint8_t frame[16];
    // For example, with a count of 10 and stereo (4-byte frames), 8 bytes come straight, then 4
    // are decoded into frame, 2 are copied and 2 are carried.
    const bool tail = count - got < frameBytes;
    char* target = tail ? reinterpret_cast<char*>(frame) : reinterpret_cast<char*>(buffer + got);
    const long n =
        ov_read(&decoder_->file, target, tail ? frameBytes : count - got, 0, 2, 1, &link);
    // 0 is the end of the stream.
    if (n == 0) break;
    if (n < 0) {
      // A hole or a bad packet is skipped; a stream that keeps failing has ended.
      if (n == OV_HOLE || n == OV_EBADLINK) {
        // Only holes and bad links are retried; the counter resets after every good read, so 32
        // failures in a row end the data.
        if (++errors < kMaxDecodeErrors) continue;
      }
      break;
    }
    errors = 0;
    if (link != decoder_->link) {
      // A chained stream may change its format; bytes in another layout would be noise.
      const vorbis_info* info = ov_info(&decoder_->file, link);
      // A format change ends the main data here, and the loop companion, if any, takes over below.
      if (info == nullptr || info->channels != channels_ || info->rate != sampleRate_) break;
      decoder_->link = link;
    }
    if (tail) {
      const int32_t used = std::min(static_cast<int32_t>(n), count - got);
      std::copy_n(frame, used, buffer + got);
      carry_.assign(frame + used, frame + n);
      got += used;
      break;
    }
    got += static_cast<int32_t>(n);
  }
  // Any short read of the main data with a companion present switches permanently.
  if (got < count && loop_) {
    switched_ = true;
    const int32_t more = loop_->read(buffer + got, count - got);
    if (more > 0) got += more;
  }
  return got;
}

void CVorbis::rewind() {
  carry_.clear();
  if (switched_ && loop_) {
    loop_->rewind();
    return;
  }
  if (inMemory_) {
    memoryPosition_ = 0;
  } else if (file_) {
    // vorbisfile must start again from the top, so the decoder is reopened after moving the source
    // back to 0.
    file_->seek(0, 0);
  } else {
    return;
  }
  if (openDecoder()) return;
  decoder_->link = 0;
}

}  // namespace velmora
