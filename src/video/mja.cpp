/*
 * Plays an MJA file against a clock. Open reads the index, sizes one buffer for the largest colour
 * JPEG and one for the largest alpha JPEG, and decodes frame 0 into the surface. Each update turns
 * the time since the first update into a frame number and decodes that frame when it changes.
 */
#include "video/mja.h"

#include <algorithm>
#include <cmath>

#include "display/surface.h"
#include "file/file.h"

namespace velmora {

namespace {

// Zero bytes after the data, as the JPEG decoder may look past a truncated end.
constexpr size_t kDecoderSlack = 4096;

}  // namespace

CMja::CMja(VideoClock clock) : clock_(std::move(clock)) {}

bool CMja::open(std::shared_ptr<CFile> file, std::shared_ptr<ISurface> surface, bool loop) {
  if (!file || !surface || readMjaIndex(*file, index_)) return true;
  uint32_t largestColor = 0, largestAlpha = 0;
  for (const TMjaFrame& frame : index_.frames) {
    largestColor = std::max(largestColor, frame.colorSize);
    largestAlpha = std::max(largestAlpha, frame.alphaSize);
  }
  try {
    colorBuffer_.assign(size_t(largestColor) + kDecoderSlack, 0);
    if (index_.hasAlpha()) alphaBuffer_.assign(size_t(largestAlpha) + kDecoderSlack, 0);
  } catch (const std::bad_alloc&) {
    return true;
  }
  file_ = std::move(file);
  surface_ = std::move(surface);
  loop_ = loop;
  startTime_ = 0;
  shownFrame_ = -1;
  if (decodeFrame(0)) return true;
  // A nonzero value is what marks the player as playing; e.g. 25 frames per second give 40 ms per
  // frame.
  msPerFrame_ = 1000.0f / static_cast<float>(index_.framesPerSecond);
  return false;
}

bool CMja::decodeFrame(int32_t frame) {
  const TMjaFrame& record = index_.frames[static_cast<size_t>(frame)];
  if (file_->seek(static_cast<int32_t>(record.colorOffset), 0) != 0 ||
      file_->read(colorBuffer_.data(), static_cast<int32_t>(record.colorSize)) !=
          static_cast<int32_t>(record.colorSize)) {
    return true;
  }
  const uint8_t* alpha = nullptr;
  if (index_.hasAlpha()) {
    // After the colour data the file stands at this frame's alphaSize field, which the index
    // already holds, so a relative seek of 4 reaches the alpha JPEG.
    if (file_->seek(4, 1) != 0 ||
        file_->read(alphaBuffer_.data(), static_cast<int32_t>(record.alphaSize)) !=
            static_cast<int32_t>(record.alphaSize)) {
      return true;
    }
    alpha = alphaBuffer_.data();
  }
  if (jpg_.decode(*surface_, colorBuffer_.data(), record.colorSize, alpha, record.alphaSize)) {
    return true;
  }
  shownFrame_ = frame;
  return false;
}

void CMja::update() {
  if (msPerFrame_ == 0.0f) return;
  const uint32_t now = clock_();
  if (startTime_ == 0) {
    startTime_ = now;
    return;
  }
  const int32_t last = frameCount() - 1;
  const float elapsed = static_cast<float>(uint32_t(now - startTime_));
  // E.g. at 40 ms per frame, 130 ms after the start gives frame 3; the unsigned subtraction keeps
  // the elapsed time right across a clock wrap.
  int64_t frame = static_cast<int64_t>(std::floor(elapsed / msPerFrame_));
  // The last frame is shown either way; looping restarts the timing so frame 0 follows on a later
  // update.
  if (frame >= last) {
    if (loop_) {
      startTime_ = now;
    } else {
      msPerFrame_ = 0.0f;
    }
    frame = last;
  }
  // A frame that no longer decodes leaves the previous picture on screen.
  if (frame != shownFrame_) decodeFrame(static_cast<int32_t>(frame));
  if (msPerFrame_ == 0.0f && completion_) {
    // Taken out first: the completion may replace or drop this video.
    Completion completion = std::move(completion_);
    completion_ = nullptr;
    completion();
  }
}

}  // namespace velmora
