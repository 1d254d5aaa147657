#include "input/touch_source.h"

#include "platform/platform.h"

namespace velmora {

bool CMultiTouch::handleEvent(const platform::Event& event, uint32_t now) {
  using platform::EventType;
  if (event.type != EventType::TouchDown && event.type != EventType::TouchMove &&
      event.type != EventType::TouchUp) {
    return false;
  }
  available_ = true;
  // Contact ids are small numbers for the gestures; SDL's finger ids fit.
  const auto id = static_cast<int32_t>(event.touchId);
  const TPoint<int> point(event.x, event.y);
  if (event.type == EventType::TouchDown) {
    touchDown(id, point, now);
  } else if (event.type == EventType::TouchMove) {
    touchMove(id, point, now);
  } else {
    touchUp(id, point, now);
  }
  return true;
}

}  // namespace velmora
