/*
 * Holds one row of text blocks and keeps its width, tallest height and base character count
 * current as blocks are added or removed. finishLine sets each block's stored left and top from
 * the alignment and row height. applyProperty then turns those stored values into anchors relative
 * to the text area. Dirty flags, updates and drawing are passed on to every block.
 */
#include "text/text_line.h"

#include <algorithm>

#include "text/text_property.h"

namespace velmora {

std::shared_ptr<IDisplayObject> CTextLine::clone(bool copyState) const {
  auto copy = std::make_shared<CTextLine>();
  if (copyState) copy->copyStateFrom(*this);
  copy->width_ = width_;
  copy->height_ = height_;
  copy->baseCount_ = baseCount_;
  for (const auto& b : blocks_)
    copy->blocks_.push_back(std::dynamic_pointer_cast<CTextBlock>(b->clone(copyState)));
  return copy;
}

uint32_t CTextLine::getDirtyFlags() const {
  uint32_t flags = CDisplayObject::getDirtyFlags();
  for (const auto& b : blocks_) flags |= b->getDirtyFlags();
  return flags;
}

void CTextLine::commitDirtyFlags() {
  CDisplayObject::commitDirtyFlags();
  for (const auto& b : blocks_) b->commitDirtyFlags();
}

void CTextLine::onUpdate(const CMatrix2D& world, float alpha, uint32_t) {
  for (const auto& b : blocks_) b->update(world, alpha);
}

void CTextLine::onDraw(const CMatrix2D& world, float alpha, uint32_t) {
  for (const auto& b : blocks_) b->draw(world, alpha);
}

void CTextLine::addBlock(std::shared_ptr<CTextBlock> block) {
  width_ += block->getWidth();
  // Width is the sum of block widths and height is the tallest block, so blocks sit side by side
  // with no gap until finishLine.
  height_ = std::max(height_, block->getHeight());
  baseCount_ += static_cast<int>(block->getBaseChars().size());
  blocks_.push_back(std::move(block));
  addDirtyFlags(kDirtyShape);
}

std::shared_ptr<CTextBlock> CTextLine::removeLastBlock() {
  if (blocks_.empty()) return nullptr;
  std::shared_ptr<CTextBlock> block = std::move(blocks_.back());
  blocks_.pop_back();
  width_ -= block->getWidth();
  baseCount_ -= static_cast<int>(block->getBaseChars().size());
  // Height is rebuilt from the remaining blocks, because a maximum cannot be undone by
  // subtraction.
  height_ = 0.0f;
  for (const auto& b : blocks_) height_ = std::max(height_, b->getHeight());
  addDirtyFlags(kDirtyShape);
  return block;
}

void CTextLine::finishLine(const CTextProperty& p) {
  // Equalize with fewer than two blocks becomes left, which also keeps the gap below from dividing
  // by zero.
  const int32_t align = p.align == kAlignEqualize && blocks_.size() < 2 ? kAlignLeft : p.align;
  float x = align == kAlignCenter  ? (p.width - width_) / 2.0f
            : align == kAlignRight ? p.width - width_
                                   : 0.0f;
  // Example: area width 640, line width 580, three blocks, equalize: gap (640 - 580) / 2 = 30.
  // Centre would instead start at x = 30, and right at x = 60.
  const float gap =
      align == kAlignEqualize ? (p.width - width_) / static_cast<float>(blocks_.size() - 1) : 0.0f;
  for (const auto& b : blocks_) {
    b->setStored(kTweenLeft, x);
    x += b->getWidth() + gap;
  }
  if (height_ == 0.0f) height_ = p.rowHeight();
  // Each block's top is the line height minus its own height, so every block stands on the line's
  // bottom.
  for (const auto& b : blocks_) b->setStored(kTweenTop, height_ - b->getHeight());
  if (p.vertical) setRotate(90.0f);
  addDirtyFlags(kDirtyShape);
}

void CTextLine::applyProperty(const CTextProperty& p) {
  setAnchorX(p.left - getX());
  setAnchorY(p.top - getY());
  for (const auto& b : blocks_) {
    b->applyProperty(p.entireAnchorX - b->getStored(kTweenLeft),
                     p.entireAnchorY - (getY() - p.top) - b->getStored(kTweenTop));
  }
}

}  // namespace velmora
