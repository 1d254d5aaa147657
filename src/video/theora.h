#pragma once
// Ogg Theora video layers. Each video decodes on a thread of its own, one frame ahead of
// what is shown; the main thread takes finished frames under the decoder's mutex. A
// second video named stem_m.ext beside the file, when present, gives the alpha channel
// through its brightness.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "video/video_layer.h"

namespace velmora {

class CTheoraReader;

class CTheora final : public IVideoLayer {
 public:
  explicit CTheora(VideoClock clock = platformVideoClock());
  ~CTheora() override;

  bool open(std::shared_ptr<CFile> file, std::shared_ptr<ISurface> surface, bool loop) override;
  void update() override;
  bool isPlaying() const override;
  void setDelayMargin(int32_t milliseconds) override { delayMargin_ = milliseconds; }
  void setCompletion(Completion completion) override { completion_ = std::move(completion); }
  // Stops the decoding thread and frees the decoder and its buffers.
  void close();

  float msPerFrame() const { return msPerFrame_; }
  int32_t maxSkip() const { return maxSkip_; }
  int32_t delayMargin() const { return delayMargin_; }
  bool hasMask() const { return mask_ != nullptr; }
  // Frame numbers as the main thread sees them (under the lock).
  int32_t requestedFrame() const;
  int32_t decodedFrame() const;
  // Frames the decoding thread passed over to catch up.
  int32_t skippedFrames() const;

  // The mask stream's name for a video file: movie.ogv -> movie_m.ogv.
  static std::string maskName(const std::string& name);

 private:
  // Reads the headers and starts the thread; lumaOnly keeps only the Y plane (masks).
  bool start(std::shared_ptr<CFile> file, bool loop, bool lumaOnly);
  void decodeLoop();
  // Copies the decoded frame into the back buffer (outside the lock).
  void takeDecodedFrame();
  // Waits until the requested frame is decoded or the stream has ended.
  void waitForRequested(std::unique_lock<std::mutex>& lock);
  void request(int32_t frame);
  // Copies the published picture (and the mask's brightness) into the surface.
  void showPublished();

  VideoClock clock_;
  std::unique_ptr<CTheoraReader> reader_;
  std::unique_ptr<CTheora> mask_;
  std::shared_ptr<ISurface> surface_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  bool lumaOnly_ = false;

  mutable std::mutex mutex_;
  std::condition_variable condition_;
  std::thread thread_;
  // Shared with the thread under mutex_.
  std::vector<uint8_t> published_;  // B, G, R, A rows, or Y rows for a mask
  bool frameReady_ = false;
  int32_t decodedFrame_ = -1;
  int32_t requestedFrame_ = 0;
  int32_t skipped_ = 0;
  bool finished_ = false;
  bool closing_ = false;
  // The thread's own.
  std::vector<uint8_t> back_;

  // The main thread's own.
  std::vector<uint8_t> maskLuma_;
  float msPerFrame_ = 0.0f;
  int32_t delayMargin_ = -1;
  int32_t maxSkip_ = 0;
  uint32_t startTime_ = 0;
  bool loop_ = false;
  bool open_ = false;
  Completion completion_;
};

}  // namespace velmora
