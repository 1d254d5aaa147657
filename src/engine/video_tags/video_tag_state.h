#pragma once
// What the video tag keeps between frames: the full-screen movie, the video layers it
// made, and the input check of the video wait.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/video_tags/full_screen_video.h"

namespace velmora {

class CVelmoraLayer;

struct TVideoTagState {
  std::unique_ptr<CFullScreenVideo> fullScreen;
  // Nodes of video layers, to keep power saving drawing them while they play.
  std::vector<std::weak_ptr<CVelmoraLayer>> layers;
  // Whether the click role (0) or the right-click role (1) was pressed this frame; the
  // reader's input answers it (tests may answer it themselves).
  std::function<bool(int32_t role)> rolePressed;
};

}  // namespace velmora
