/*
 * Plays a Theora video with a decoding thread. The main thread asks for frame numbers with
 * request. The worker decodes one packet per frame until it reaches that number, converting into
 * back_ and swapping it into published_ under the mutex. Update waits for the outstanding frame,
 * copies published_ into the surface, then requests the next frame from the clock, skipping ahead
 * when late. A luma-only second CTheora decodes the mask file named by maskName and supplies the
 * alpha bytes. Start launches the thread; close joins it before the buffers it uses are freed.
 */
#include "video/theora.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <system_error>

#include "display/surface.h"
#include "file/file.h"
#include "video/theora_reader.h"
#include "video/ycbcr.h"

namespace velmora {

CTheora::CTheora(VideoClock clock) : clock_(std::move(clock)) {}

CTheora::~CTheora() { close(); }

// E.g. "movies/intro.ogv" gives "movies/intro_m.ogv". A dot only before the last slash, as in
// "a.b/clip", or no dot at all, appends "_m" to the whole name.
std::string CTheora::maskName(const std::string& name) {
  const size_t slash = name.find_last_of("\\/");
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name + "_m";
  return name.substr(0, dot) + "_m" + name.substr(dot);
}

// Returns true on failure. Any earlier playback is closed first, and the thread is started only
// after every field it reads is set.
bool CTheora::start(std::shared_ptr<CFile> file, bool loop, bool lumaOnly) {
  close();
  reader_ = std::make_unique<CTheoraReader>();
  if (reader_->open(std::move(file))) {
    reader_.reset();
    return true;
  }
  const th_info& info = reader_->info();
  width_ = static_cast<int32_t>(info.pic_width);
  height_ = static_cast<int32_t>(info.pic_height);
  const double rate = double(info.fps_numerator) / double(info.fps_denominator);
  msPerFrame_ = static_cast<float>(1000.0 / rate);
  // E.g. 29.97 fps gives about 33.37 ms per frame and a skip of at most 30 frames, about a second.
  maxSkip_ = static_cast<int32_t>(std::min<double>(std::ceil(rate), INT32_MAX));
  loop_ = loop;
  lumaOnly_ = lumaOnly;
  startTime_ = 0;
  decodedFrame_ = -1;
  requestedFrame_ = 0;
  skipped_ = 0;
  frameReady_ = false;
  finished_ = false;
  closing_ = false;
  try {
    // One byte per pixel for a luma-only mask, four for BGRA colour.
    const size_t bytes = size_t(width_) * size_t(height_) * (lumaOnly ? 1u : 4u);
    published_.assign(bytes, 0);
    back_.assign(bytes, 0);
    thread_ = std::thread(&CTheora::decodeLoop, this);
  } catch (const std::bad_alloc&) {
    reader_.reset();
    return true;
  } catch (const std::system_error&) {
    reader_.reset();
    return true;
  }
  open_ = true;
  return false;
}

bool CTheora::open(std::shared_ptr<CFile> file, std::shared_ptr<ISurface> surface, bool loop) {
  if (!file || !surface) return true;
  const std::string name = file->getName();
  // A second file object, reopened below under the mask's name.
  std::shared_ptr<CFile> maskFile = file->clone(false);
  if (start(std::move(file), loop, false)) return true;
  if (maskFile && !maskFile->open(maskName(name))) {
    mask_ = std::make_unique<CTheora>(clock_);
    // A mask that does not decode, or of another size, is left out.
    if (mask_->start(std::move(maskFile), loop, true) || mask_->width_ != width_ ||
        mask_->height_ != height_) {
      mask_.reset();
    }
  }
  // An alpha surface is made only when a mask of the same size decodes.
  if (surface->create(width_, height_, mask_ ? kSurfaceArgb32 : kSurfaceRgb32, false)) {
    close();
    return true;
  }
  surface_ = std::move(surface);
  // The first frame is in the surface when open returns.
  showPublished();
  return false;
}

// closing_ is set under the lock so the worker's wait sees it. The join comes before the reader
// and buffers are released, since the worker uses them.
void CTheora::close() {
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
    }
    condition_.notify_all();
    thread_.join();
  }
  if (mask_) mask_->close();
  reader_.reset();
  std::vector<uint8_t>().swap(published_);
  std::vector<uint8_t>().swap(back_);
  std::vector<uint8_t>().swap(maskLuma_);
  open_ = false;
}

bool CTheora::isPlaying() const { return open_; }

// These lock because the worker thread writes the counters.
int32_t CTheora::requestedFrame() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requestedFrame_;
}

int32_t CTheora::decodedFrame() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return decodedFrame_;
}

int32_t CTheora::skippedFrames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return skipped_;
}

// Runs on the worker without the lock and writes only back_, cropped to the picture region at
// pic_x, pic_y. Clear bits of pixel_fmt halve the chroma: 4:2:0 (0) gives shifts 1 and 1, 4:2:2
// (2) gives 1 and 0, 4:4:4 (3) gives 0 and 0.
void CTheora::takeDecodedFrame() {
  th_ycbcr_buffer buffer;
  if (th_decode_ycbcr_out(reader_->decoder(), buffer) != 0) return;
  const th_info& info = reader_->info();
  const int32_t x0 = static_cast<int32_t>(info.pic_x);
  const int32_t y0 = static_cast<int32_t>(info.pic_y);
  if (lumaOnly_) {
    for (int32_t row = 0; row < height_; ++row) {
      const uint8_t* in = buffer[0].data + ptrdiff_t(y0 + row) * buffer[0].stride + x0;
      std::memcpy(back_.data() + size_t(row) * size_t(width_), in, size_t(width_));
    }
    return;
  }
  TYCbCrPlanes planes;
  planes.y = buffer[0].data;
  planes.cb = buffer[1].data;
  planes.cr = buffer[2].data;
  planes.yStride = buffer[0].stride;
  planes.cStride = buffer[1].stride;
  planes.width = width_;
  planes.height = height_;
  planes.xShift = (info.pixel_fmt & 1) ? 0 : 1;
  planes.yShift = (info.pixel_fmt & 2) ? 0 : 1;
  planes.x0 = x0;
  planes.y0 = y0;
  // The colour conversion runs here rather than on the main thread, which then only copies
  // rows into the surface.
  convertYCbCrToBgra(planes, back_.data(), width_ * 4);
}

// The lock is released around reading and decoding, so the main thread can copy published_
// meanwhile. Each packet counts as one frame whether it decodes, fails or is skipped.
void CTheora::decodeLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  bool packetSinceRewind = false;
  for (;;) {
    condition_.wait(lock,
                    [this] { return closing_ || (!finished_ && requestedFrame_ > decodedFrame_); });
    if (closing_) return;
    const int32_t pending = requestedFrame_ - decodedFrame_;
    lock.unlock();
    ogg_packet packet;
    bool got = reader_->nextPacket(packet);
    // A file without a single frame is not read again and again.
    if (!got && loop_ && packetSinceRewind && !reader_->rewind()) {
      packetSinceRewind = false;
      got = reader_->nextPacket(packet);
    }
    // The finished flag keeps the wait below blocked until close, and wakes the main thread out of
    // waitForRequested.
    if (!got) {
      lock.lock();
      finished_ = true;
      condition_.notify_all();
      continue;
    }
    packetSinceRewind = true;
    bool skipped = false;
    bool decoded = false;
    // While behind, predicted frames are passed over; key frames still decode, so the
    // picture catches up at the next one.
    if (pending > 1 && th_packet_iskeyframe(&packet) == 0) {
      skipped = true;
    } else {
      ogg_int64_t granule = 0;
      if (th_decode_packetin(reader_->decoder(), &packet, &granule) == 0) {
        takeDecodedFrame();
        decoded = true;
      }
    }
    lock.lock();
    if (decoded) {
      // After the swap published_ holds the newest picture and back_ the old buffer to overwrite
      // next.
      published_.swap(back_);
      frameReady_ = true;
    }
    if (skipped) ++skipped_;
    ++decodedFrame_;
    condition_.notify_all();
  }
}

void CTheora::waitForRequested(std::unique_lock<std::mutex>& lock) {
  // A closed video has nothing more to wait for.
  condition_.wait(lock,
                  [this] { return finished_ || closing_ || decodedFrame_ >= requestedFrame_; });
}

void CTheora::request(int32_t frame) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requestedFrame_ = frame;
  }
  condition_.notify_all();
}

// Colour rows are copied under this video's lock, the mask's luma under the mask's lock. The alpha
// bytes are rewritten whenever either side changed, because a colour copy overwrites byte 3 of
// every BGRA pixel. The size check leaves alpha alone until the mask has published a frame.
void CTheora::showPublished() {
  if (!surface_) return;
  bool colourNew = false;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    waitForRequested(lock);
    if (frameReady_) {
      frameReady_ = false;
      colourNew = true;
      const size_t rowBytes = size_t(width_) * 4u;
      for (int32_t row = 0; row < height_; ++row) {
        uint8_t* out = surface_->getRow(row);
        if (out) std::memcpy(out, published_.data() + size_t(row) * rowBytes, rowBytes);
      }
    }
  }
  bool maskNew = false;
  if (mask_) {
    std::unique_lock<std::mutex> lock(mask_->mutex_);
    mask_->waitForRequested(lock);
    if (mask_->frameReady_) {
      mask_->frameReady_ = false;
      maskLuma_ = mask_->published_;
      maskNew = true;
    }
  }
  if (mask_ && (colourNew || maskNew) && maskLuma_.size() == size_t(width_) * size_t(height_)) {
    for (int32_t row = 0; row < height_; ++row) {
      uint8_t* out = surface_->getRow(row);
      if (!out) continue;
      const uint8_t* alpha = maskLuma_.data() + size_t(row) * size_t(width_);
      for (int32_t x = 0; x < width_; ++x) out[x * 4 + 3] = alpha[x];
    }
  }
  if (colourNew || maskNew) surface_->extendEdges();
}

// Waiting first keeps the main thread in step with the worker, so the frame asked for last time is
// published before it is shown.
void CTheora::update() {
  if (!open_) return;
  bool ended = false;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    waitForRequested(lock);
    ended = finished_;
  }
  if (ended) {
    close();
    if (completion_) {
      // Taken out first: the completion may replace or drop this video.
      Completion completion = std::move(completion_);
      completion_ = nullptr;
      completion();
    }
    return;
  }
  const uint32_t now = clock_();
  if (startTime_ == 0) startTime_ = now;
  showPublished();
  // E.g. 130 ms after the start at 40 ms per frame is frame 3; a negative difference means the
  // decoder is ahead and nothing new is asked for.
  const int64_t frame =
      static_cast<int64_t>(std::floor(float(uint32_t(now - startTime_)) / msPerFrame_));
  int32_t requested = 0;
  int64_t diff = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    diff = frame - decodedFrame_;
    requested = requestedFrame_;
  }
  if (diff < 0) return;
  // The next frame is normally one past the last request. When the lag exceeds a non-negative
  // margin it also jumps by the lag, capped at maxSkip_; e.g. 3 frames at 40 ms is 120 ms, beyond
  // a 100 ms margin, so next grows by 3.
  int64_t next = int64_t(requested) + 1;
  if (diff > 0 && delayMargin_ >= 0 && float(delayMargin_) < float(diff) * msPerFrame_) {
    next += std::min<int64_t>(diff, maxSkip_);
  }
  next = std::min<int64_t>(next, INT32_MAX);
  request(static_cast<int32_t>(next));
  // The mask is asked for the same frame so its alpha stays in step with the colour.
  if (mask_) mask_->request(static_cast<int32_t>(next));
}

}  // namespace velmora
