#pragma once
// The engine's motion-JPEG container (.mja): every frame is a JPEG, optionally with a
// greyscale JPEG as its alpha channel. Frames are decoded on the main thread when due.

#include <cstdint>
#include <memory>
#include <vector>

#include "image/jpg.h"
#include "video/mja_index.h"
#include "video/video_layer.h"

namespace velmora {

class CMja final : public IVideoLayer {
 public:
  explicit CMja(VideoClock clock = platformVideoClock());

  bool open(std::shared_ptr<CFile> file, std::shared_ptr<ISurface> surface, bool loop) override;
  void update() override;
  bool isPlaying() const override { return msPerFrame_ != 0.0f; }
  // Frames are shown when due; nothing is skipped, so there is no margin.
  void setDelayMargin(int32_t) override {}
  void setCompletion(Completion completion) override { completion_ = std::move(completion); }

  int32_t frameCount() const { return static_cast<int32_t>(index_.frames.size()); }
  // The frame last written into the surface (-1 before the first).
  int32_t shownFrame() const { return shownFrame_; }
  bool hasAlpha() const { return index_.hasAlpha(); }

 private:
  // True when the frame's data cannot be read or decoded (the surface keeps its pixels).
  bool decodeFrame(int32_t frame);

  VideoClock clock_;
  std::shared_ptr<CFile> file_;
  std::shared_ptr<ISurface> surface_;
  CJpg jpg_;
  TMjaIndex index_;
  std::vector<uint8_t> colorBuffer_;
  std::vector<uint8_t> alphaBuffer_;
  float msPerFrame_ = 0.0f;  // 0 once stopped
  uint32_t startTime_ = 0;   // 0 until the first update
  bool loop_ = false;
  int32_t shownFrame_ = -1;
  Completion completion_;
};

}  // namespace velmora
