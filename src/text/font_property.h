#pragma once
// The text property as saved with the game. Records written before the format marker
// stored positions and spaces as integers, alphas as 0-255 and scales as 16.16 fixed
// point; both layouts are read.

#include "stream/serializable.h"
#include "text/text_property.h"

namespace velmora {

class CFontProperty final : public CTextProperty, public ISerializable {
 public:
  CFontProperty() = default;
  explicit CFontProperty(const CTextProperty& property) : CTextProperty(property) {}

  void serialize(CSerializer& serializer) const override;
  void deserialize(CSerializer& serializer) override;
};

}  // namespace velmora
