#pragma once
// Something that moves over time and is advanced once per frame.

#include <cstdint>

namespace velmora {

class ITween {
 public:
  virtual ~ITween() = default;
  // Advances to now (milliseconds); true once finished.
  virtual bool update(uint32_t now) = 0;
  // Ends where it is: no end value, no completion.
  virtual void stop() = 0;
  // Jumps to the end value, ends and runs the completion; nothing when already finished.
  virtual void finish() = 0;
};

}  // namespace velmora
