/*
 * Gives a block deep copies of its characters and forwards dirty-flag queries, commits, updates
 * and draws to the ruby row, then the base row, then the attached object. Positions come from
 * layout code elsewhere, and applyProperty pushes them into the display fields. attach places an
 * object relative to the block's own size. detach matches only the same object pointer.
 */
#include "text/text_block.h"

#include <algorithm>

namespace velmora {

namespace {

CTextBlock::CharList cloneChars(const CTextBlock::CharList& chars, bool copyState) {
  CTextBlock::CharList out;
  out.reserve(chars.size());
  for (const auto& c : chars)
    out.push_back(std::dynamic_pointer_cast<CTextChar>(c->clone(copyState)));
  return out;
}

}  // namespace

// Display state (the piece fields) is copied only when copyState is set; size, flags, style and
// both character rows are always copied.
std::shared_ptr<IDisplayObject> CTextBlock::clone(bool copyState) const {
  auto copy = std::make_shared<CTextBlock>();
  if (copyState) copy->copyPieceFrom(*this);
  copy->width_ = width_;
  copy->height_ = height_;
  copy->flags_ = flags_;
  copy->style_ = style_;
  // Each character is cloned with the same copyState, so the copy never shares characters with
  // this block.
  copy->base_ = cloneChars(base_, copyState);
  copy->ruby_ = cloneChars(ruby_, copyState);
  // The attached object belongs to its owner, which shows it on one page at a time.
  copy->attached_ = attached_;
  copy->attachedOwner_ = attachedOwner_;
  copy->attachedBelow_ = attachedBelow_;
  return copy;
}

// A block is dirty when it, any character of either row, or the attached object is dirty.
uint32_t CTextBlock::getDirtyFlags() const {
  uint32_t flags = CDisplayObject::getDirtyFlags();
  for (const auto& c : ruby_) flags |= c->getDirtyFlags();
  for (const auto& c : base_) flags |= c->getDirtyFlags();
  if (attached_) flags |= attached_->getDirtyFlags();
  return flags;
}

void CTextBlock::commitDirtyFlags() {
  CDisplayObject::commitDirtyFlags();
  for (const auto& c : ruby_) c->commitDirtyFlags();
  for (const auto& c : base_) c->commitDirtyFlags();
  if (attached_) attached_->commitDirtyFlags();
}

// The ruby row goes before the base row, so base characters are drawn over ruby characters where
// they overlap.
void CTextBlock::onUpdate(const CMatrix2D& world, float alpha, uint32_t) {
  for (const auto& c : ruby_) c->update(world, alpha);
  for (const auto& c : base_) c->update(world, alpha);
  if (attached_) attached_->update(world, alpha);
}

void CTextBlock::onDraw(const CMatrix2D& world, float alpha, uint32_t) {
  for (const auto& c : ruby_) c->draw(world, alpha);
  for (const auto& c : base_) c->draw(world, alpha);
  if (attached_) attached_->draw(world, alpha);
}

// The anchor is set before pushStored, so the pushed transform turns around the given common point
// rather than the block's own origin.
void CTextBlock::applyProperty(float anchorX, float anchorY) {
  setAnchorX(anchorX);
  setAnchorY(anchorY);
  pushStored();
  for (const auto& c : ruby_) c->applyProperty();
  for (const auto& c : base_) c->applyProperty();
}

// A ruby-only block takes the first ruby index; the last index instead scans both rows for the
// maximum.
int CTextBlock::getFirstIndex() const {
  if (!base_.empty()) return base_.front()->getIndex();
  if (!ruby_.empty()) return ruby_.front()->getIndex();
  return -1;
}

int CTextBlock::getLastIndex() const {
  int last = -1;
  for (const auto& c : base_) last = std::max(last, c->getIndex());
  for (const auto& c : ruby_) last = std::max(last, c->getIndex());
  return last;
}

// A null object still clears the owner and sets the below flag. Otherwise it is placed at (width,
// 0) after the block's end, or at (0, height) under its start.
void CTextBlock::attach(std::shared_ptr<IDisplayObject> object,
                        std::shared_ptr<IDisplayObject> owner, bool below) {
  attached_ = std::move(object);
  attachedOwner_ = owner;
  attachedBelow_ = below;
  if (!attached_) return;
  attached_->setX(below ? 0.0f : width_);
  attached_->setY(below ? height_ : 0.0f);
}

// Only the owner link and the object are cleared; attachedBelow_ keeps its last value until the
// next attach.
bool CTextBlock::detach(const std::shared_ptr<IDisplayObject>& object) {
  if (!attached_ || attached_ != object) return false;
  attached_.reset();
  attachedOwner_.reset();
  return true;
}

}  // namespace velmora
