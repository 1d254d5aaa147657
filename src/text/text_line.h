#pragma once
// One line of a text layer: blocks side by side, standing on the line's bottom, aligned
// when the line is finished.

#include <cstdint>
#include <memory>
#include <vector>

#include "display/display_object.h"
#include "text/text_block.h"

namespace velmora {

struct CTextProperty;

class CTextLine final : public CDisplayObject {
 public:
  using COneBlock = CTextBlock;
  using BlockList = std::vector<std::shared_ptr<CTextBlock>>;

  CTextLine() = default;
  ~CTextLine() override = default;

  std::shared_ptr<IDisplayObject> clone(bool copyState) const override;
  float getWidth() const override { return width_; }
  float getHeight() const override { return height_; }
  uint32_t getDirtyFlags() const override;
  void commitDirtyFlags() override;
  void onUpdate(const CMatrix2D& world, float alpha, uint32_t flags) override;
  void onDraw(const CMatrix2D& world, float alpha, uint32_t flags) override;

  const BlockList& getBlocks() const { return blocks_; }
  int getBaseCount() const { return baseCount_; }
  // No block, or only an indent spacer (one block without characters).
  bool isBlank() const {
    return blocks_.empty() || (blocks_.size() == 1 && !blocks_[0]->hasChars());
  }

  // Appends without any test.
  void addBlock(std::shared_ptr<CTextBlock> block);
  // Removes the last block; the height becomes that of the tallest block left.
  std::shared_ptr<CTextBlock> removeLastBlock();
  // Aligns the blocks, gives an empty line its height, stands blocks on the bottom and
  // turns a vertical line.
  void finishLine(const CTextProperty& property);
  // The line turns around the text area's origin, its blocks around the entire anchor.
  void applyProperty(const CTextProperty& property);

 private:
  float width_ = 0.0f;
  float height_ = 0.0f;
  int baseCount_ = 0;
  BlockList blocks_;
};

}  // namespace velmora
