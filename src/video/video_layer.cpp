/*
 * The default video clock reads the current platform's clock at each call, or gives 0 when no
 * platform is current.
 */
#include "video/video_layer.h"

#include "platform/platform.h"

namespace velmora {

VideoClock platformVideoClock() {
  return
      []() -> uint32_t { return platform::hasCurrent() ? platform::current().clock().now() : 0u; };
}

}  // namespace velmora
