#include "video/video_attachment.h"

#include "display/display_object.h"
#include "display/layer.h"

namespace velmora {

CVideoAttachment::CVideoAttachment(std::unique_ptr<IVideoLayer> video,
                                   std::shared_ptr<ILayer> layer, VideoClock clock)
    : video_(std::move(video)), layer_(std::move(layer)), clock_(std::move(clock)) {
  video_->setCompletion([this] {
    // Copied first: the handler may remove the layer and with it this attachment.
    if (std::function<void()> handler = finishHandler_) handler();
  });
}

void CVideoAttachment::advance() {
  const uint32_t now = clock_();
  if (advanced_ && now == lastAdvance_) return;
  advanced_ = true;
  lastAdvance_ = now;
  // The finish handler may drop the layer, and this with it, in the middle of the update.
  const std::shared_ptr<CVideoAttachment> keep = shared_from_this();
  video_->update();
  if (layer_) layer_->addDirtyFlags(kDirtyShape);
}

}  // namespace velmora
