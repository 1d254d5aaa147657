#pragma once
// The avoid screen: a picture that hides the game at once and silences it until the reader
// leaves it. While it is shown nothing else of the update runs.

#include <cstdint>
#include <memory>
#include <string>

namespace velmora {

class CVelmora;
class ILayer;
class IReaderInput;

class CAvoidMode final {
 public:
  explicit CAvoidMode(CVelmora& engine) : engine_(engine) {}

  // The `avoid` tag: an empty picture turns the avoid keys off.
  void configure(std::string picture, int32_t windowButtonPolicy);
  const std::string& picture() const { return picture_; }
  // What a window button does while the screen is shown: 0 nothing, 1 the window's own
  // action, 2 leave the screen and handle the button.
  int32_t windowButtonPolicy() const { return windowButtonPolicy_; }
  bool on() const { return on_; }

  // Shows or drops the screen; nothing when unchanged.
  void set(bool on);
  // The avoid keys at the start of an update; true when the update ends here.
  bool modeKeys(IReaderInput* input);

 private:
  CVelmora& engine_;
  std::string picture_;
  int32_t windowButtonPolicy_ = 0;
  bool on_ = false;
  std::shared_ptr<ILayer> overlay_;
};

}  // namespace velmora
