#pragma once
// Tweens run one after another (a tweenset block): the front one runs, and when it ends
// the next starts in the same frame.

#include <deque>
#include <memory>

#include "display/tween/tween.h"

namespace velmora {

class CTweenQueue final : public ITween {
 public:
  void push(std::shared_ptr<ITween> tween);
  bool empty() const { return tweens_.empty(); }
  std::size_t size() const { return tweens_.size(); }

  bool update(uint32_t now) override;
  void stop() override;
  void finish() override;

 private:
  std::deque<std::shared_ptr<ITween>> tweens_;
  bool finished_ = false;
};

}  // namespace velmora
