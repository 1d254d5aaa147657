/*
 * Keeps two values for each animatable property: the laid-out value and an animation offset. Their
 * sum is written to the display field whenever setOffset or pushStored changes either one.
 * startTween runs a float tween on a single offset through the tween registry, and the tween
 * reaches the piece only through a weak reference.
 */
#include "text/text_piece.h"

#include "display/tween/tween_registry.h"
#include "display/tween/typed_tween.h"

namespace velmora {

void CTextPiece::setOffset(TextTweenParam param, float offset) {
  offset_[param] = offset;
  pushOne(param);
}

void CTextPiece::pushStored() {
  for (int p = 0; p < kTextTweenParamCount; ++p) pushOne(static_cast<TextTweenParam>(p));
}

void CTextPiece::pushOne(TextTweenParam param) {
  // Example: stored alpha 1 with offset -1 shows alpha 0.
  const float v = stored_[param] + offset_[param];
  switch (param) {
    case kTweenLeft:
      setX(v);
      break;
    case kTweenTop:
      setY(v);
      break;
    case kTweenAlpha:
      setAlpha(v);
      break;
    case kTweenXScale:
      setXScale(v);
      break;
    case kTweenYScale:
      setYScale(v);
      break;
    case kTweenRotate:
      setRotate(v);
      break;
    default:
      break;
  }
}

int CTextPiece::startTween(const CTextTween& tween, int32_t delay) {
  // Entering tweens run from diff back to 0 and leaving ones from 0 to diff, so entering text ends
  // at its laid-out values.
  const float from = tween.entering ? tween.diff : 0.0f;
  const float to = tween.entering ? 0.0f : tween.diff;
  const std::weak_ptr<CTextPiece> piece = self();
  const TextTweenParam param = tween.param;
  auto setter = [piece, param](float offset) {
    // Once the piece is gone the tween writes nothing.
    if (const std::shared_ptr<CTextPiece> p = piece.lock()) p->setOffset(param, offset);
  };
  // The start value shows at once, not only from the registry's next step.
  setOffset(param, from);
  auto t = std::make_shared<TTween<float>>(std::move(setter), from, to, tween.time, tween.ease);
  t->setDelay(delay);
  return tweenRegistry().add(std::move(t));
}

void CTextPiece::copyPieceFrom(const CTextPiece& other) {
  copyStateFrom(other);
  stored_ = other.stored_;
  // Offsets belong to running animations, which stay with the original.
}

}  // namespace velmora
