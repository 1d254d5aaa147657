/*
 * Draws one glyph through an optional sprite layer and reports the sprite's dirty state and height
 * as its own. The character's width is its advance, which setSprite derives from the sprite width
 * and kerning.
 */
#include "text/text_char.h"

#include "display/layer.h"

namespace velmora {

std::shared_ptr<IDisplayObject> CTextChar::clone(bool copyState) const {
  auto copy = std::make_shared<CTextChar>(index_);
  if (copyState) copy->copyPieceFrom(*this);
  // Unlike a text block's attached object, the sprite is cloned, so the copy can be transformed on
  // its own.
  if (sprite_) copy->sprite_ = std::dynamic_pointer_cast<ILayer>(sprite_->clone(copyState));
  copy->advance_ = advance_;
  return copy;
}

// A character without a sprite has zero height and, since its advance is then 0, zero width.
float CTextChar::getHeight() const { return sprite_ ? sprite_->getHeight() : 0.0f; }

uint32_t CTextChar::getDirtyFlags() const {
  return CDisplayObject::getDirtyFlags() | (sprite_ ? sprite_->getDirtyFlags() : 0);
}

void CTextChar::commitDirtyFlags() {
  CDisplayObject::commitDirtyFlags();
  if (sprite_) sprite_->commitDirtyFlags();
}

void CTextChar::onUpdate(const CMatrix2D& world, float alpha, uint32_t) {
  if (sprite_) sprite_->update(world, alpha);
}

void CTextChar::onDraw(const CMatrix2D& world, float alpha, uint32_t) {
  if (sprite_) sprite_->draw(world, alpha);
}

// For example, a sprite 24 wide and 30 high with kerning 2 gives an anchor of (12, 15) and an
// advance of 26. A null sprite only zeroes the advance and leaves the anchor as it was.
void CTextChar::setSprite(std::shared_ptr<ILayer> sprite, float kerning) {
  sprite_ = std::move(sprite);
  if (!sprite_) {
    advance_ = 0.0f;
    return;
  }
  setAnchorX(sprite_->getWidth() / 2.0f);
  setAnchorY(sprite_->getHeight() / 2.0f);
  advance_ = sprite_->getWidth() + kerning;
}

}  // namespace velmora
