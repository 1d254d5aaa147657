#pragma once
// The waits' questions answered by the engine's current message layer.

#include <string>

#include "engine/wait_tags/message_control.h"

namespace velmora {

class CMessageLayers;

class CMessageLayerControl final : public IMessageControl {
 public:
  explicit CMessageLayerControl(CMessageLayers& layers) : layers_(layers) {}

  void revealPendingText(bool animate) override;
  bool areTextTweensDone() override;
  void stopTextTweens() override;
  bool areClearTweensDone() override;
  // The message layers show the glyph themselves once a click wait's text is shown.
  void showClickGlyph() override {}
  void hideClickGlyph() override;
  void hideText() override;
  void showText() override;
  std::string currentName() override;

 private:
  CMessageLayers& layers_;
};

}  // namespace velmora
