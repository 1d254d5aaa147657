#pragma once
// What characters and blocks share: their laid-out position and initial transform, plus
// the offsets that text animations move. Layout pushes value + offset into the display
// fields, so laying out again while an animation runs does not undo it.

#include <array>
#include <cstdint>
#include <memory>

#include "display/display_object.h"
#include "text/text_tween.h"

namespace velmora {

class CTextPiece : public CDisplayObject {
 public:
  CTextPiece() = default;
  ~CTextPiece() override = default;

  float getStored(TextTweenParam param) const { return stored_[param]; }
  void setStored(TextTweenParam param, float value) { stored_[param] = value; }
  void setPosition(float x, float y) {
    stored_[kTweenLeft] = x;
    stored_[kTweenTop] = y;
  }
  float getOffset(TextTweenParam param) const { return offset_[param]; }
  // Moves the property to its laid-out value + offset at once.
  void setOffset(TextTweenParam param, float offset);
  // Display fields from the laid-out values and the running animations' offsets.
  void pushStored();
  // Starts one tween of this piece and returns its id in the tween registry.
  int startTween(const CTextTween& tween, int32_t delay);

 protected:
  void copyPieceFrom(const CTextPiece& other);
  // Whether a tween may still write to this piece: it holds the piece weakly.
  virtual std::shared_ptr<CTextPiece> self() = 0;

 private:
  void pushOne(TextTweenParam param);

  std::array<float, kTextTweenParamCount> stored_{0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f};
  std::array<float, kTextTweenParamCount> offset_{};
};

}  // namespace velmora
