#pragma once
// Where the click-wait glyph of one message layer stands: a layer of the layer tree shown
// at line waits and one at page waits, at a fixed place or following the text.

#include <cstdint>
#include <string>

#include "stream/serializable.h"

namespace velmora {

class CGlyphInfo final : public ISerializable {
 public:
  bool homing = false;
  bool hasLineGlyph = false;
  bool hasPageGlyph = false;
  std::string lineGlyphLayer;
  std::string pageGlyphLayer;
  // With homing the offset from the end of the text, otherwise the layer's own position.
  int32_t lineGlyphX = 0;
  int32_t lineGlyphY = 0;
  int32_t pageGlyphX = 0;
  int32_t pageGlyphY = 0;

  void serialize(CSerializer& serializer) const override;
  void deserialize(CSerializer& serializer) override;

  bool operator==(const CGlyphInfo&) const = default;
};

}  // namespace velmora
