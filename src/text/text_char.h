#pragma once
// One character of a text layer: a bitmap layer showing its glyph cell, turning and
// scaling around the cell's centre.

#include <cstdint>
#include <memory>

#include "text/text_piece.h"

namespace velmora {

class ILayer;

class CTextChar : public CTextPiece, public std::enable_shared_from_this<CTextChar> {
 public:
  explicit CTextChar(int index) : index_(index) {}
  ~CTextChar() override = default;

  std::shared_ptr<IDisplayObject> clone(bool copyState) const override;
  // A character's width is its advance.
  float getWidth() const override { return advance_; }
  float getHeight() const override;
  uint32_t getDirtyFlags() const override;
  void commitDirtyFlags() override;
  void onUpdate(const CMatrix2D& world, float alpha, uint32_t flags) override;
  void onDraw(const CMatrix2D& world, float alpha, uint32_t flags) override;

  // Pushes the laid-out position and initial transform into the display fields.
  void applyProperty() { pushStored(); }

  int getIndex() const { return index_; }
  void setIndex(int index) { index_ = index; }
  const std::shared_ptr<ILayer>& getSprite() const { return sprite_; }
  // The glyph's layer; the anchor moves to the cell's centre and the advance becomes the
  // cell width plus kerning.
  void setSprite(std::shared_ptr<ILayer> sprite, float kerning);
  float getAdvance() const { return advance_; }

 protected:
  std::shared_ptr<CTextPiece> self() override { return shared_from_this(); }

 private:
  int index_;
  std::shared_ptr<ILayer> sprite_;
  float advance_ = 0.0f;
};

}  // namespace velmora
