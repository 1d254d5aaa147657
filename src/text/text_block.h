#pragma once
// An unbreakable unit of a text line: base characters with optional ruby characters
// above them, flags for line breaking and indents, and optionally an attached object
// (the click-wait glyph).

#include <cstdint>
#include <memory>
#include <vector>

#include "text/text_char.h"
#include "text/text_piece.h"

namespace velmora {

// Block flags.
enum TextBlockFlag : uint32_t {
  kBlockNoLineStart = 1,  // must not begin a line
  kBlockNoLineEnd = 2,    // must not end a line
  kBlockOpensIndent = 4,
  kBlockClosesIndent = 8,
};

class CTextBlock final : public CTextPiece, public std::enable_shared_from_this<CTextBlock> {
 public:
  using COneChar = CTextChar;
  using CharList = std::vector<std::shared_ptr<CTextChar>>;

  CTextBlock() = default;
  ~CTextBlock() override = default;

  std::shared_ptr<IDisplayObject> clone(bool copyState) const override;
  float getWidth() const override { return width_; }
  float getHeight() const override { return height_; }
  uint32_t getDirtyFlags() const override;
  void commitDirtyFlags() override;
  void onUpdate(const CMatrix2D& world, float alpha, uint32_t flags) override;
  void onDraw(const CMatrix2D& world, float alpha, uint32_t flags) override;

  void setSize(float width, float height) {
    width_ = width;
    height_ = height;
  }
  uint32_t getFlags() const { return flags_; }
  void setFlags(uint32_t flags) { flags_ = flags; }
  uint32_t getStyle() const { return style_; }
  void setStyle(uint32_t style) { style_ = style; }
  CharList& getBaseChars() { return base_; }
  const CharList& getBaseChars() const { return base_; }
  CharList& getRubyChars() { return ruby_; }
  const CharList& getRubyChars() const { return ruby_; }
  bool hasChars() const { return !base_.empty() || !ruby_.empty(); }

  // The anchor is the common point all blocks turn around; then the block and its
  // characters push their laid-out values.
  void applyProperty(float anchorX, float anchorY);
  // Index of the first base character (of the first ruby character without base); -1
  // for a block without characters.
  int getFirstIndex() const;
  int getLastIndex() const;

  // Puts the object after the block's end, or below its start (the next line's start).
  void attach(std::shared_ptr<IDisplayObject> object, std::shared_ptr<IDisplayObject> owner,
              bool below);
  // True when the object was attached here (it is then detached).
  bool detach(const std::shared_ptr<IDisplayObject>& object);
  const std::shared_ptr<IDisplayObject>& getAttached() const { return attached_; }
  bool isAttachedBelow() const { return attachedBelow_; }

 protected:
  std::shared_ptr<CTextPiece> self() override { return shared_from_this(); }

 private:
  float width_ = 0.0f;
  float height_ = 0.0f;
  uint32_t flags_ = 0;
  uint32_t style_ = 0;
  CharList base_;
  CharList ruby_;
  std::shared_ptr<IDisplayObject> attached_;
  std::weak_ptr<IDisplayObject> attachedOwner_;
  bool attachedBelow_ = false;
};

}  // namespace velmora
