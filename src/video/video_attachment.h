#pragma once
// A video driving a layer: the layer node advances it before drawing, and its end runs
// the scenario's video-finish handler.

#include <cstdint>
#include <functional>
#include <memory>

#include "display/velmora_layer.h"
#include "video/video_layer.h"

namespace velmora {

class ILayer;

class CVideoAttachment final : public ILayerAttachment,
                               public std::enable_shared_from_this<CVideoAttachment> {
 public:
  CVideoAttachment(std::unique_ptr<IVideoLayer> video, std::shared_ptr<ILayer> layer,
                   VideoClock clock = platformVideoClock());

  // Updates the video and marks the layer's picture changed; once per clock tick, as
  // both pages of a node may be drawn in one frame.
  void advance() override;
  bool isPlaying() const override { return video_->isPlaying(); }
  // Runs once when a video that does not loop ends; empty removes it.
  void setFinishHandler(std::function<void()> handler) { finishHandler_ = std::move(handler); }
  bool hasFinishHandler() const { return static_cast<bool>(finishHandler_); }
  IVideoLayer& video() { return *video_; }
  const std::shared_ptr<ILayer>& layer() const { return layer_; }

 private:
  std::unique_ptr<IVideoLayer> video_;
  std::shared_ptr<ILayer> layer_;
  VideoClock clock_;
  uint32_t lastAdvance_ = 0;
  bool advanced_ = false;
  std::function<void()> finishHandler_;
};

}  // namespace velmora
