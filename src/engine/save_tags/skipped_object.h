#pragma once
// An object whose fields are not read: entering and leaving it keeps the reader on the
// objects that follow.

#include "stream/serializable.h"

namespace velmora {

class CSkippedObject final : public ISerializable {
 public:
  void serialize(CSerializer&) const override {}
  void deserialize(CSerializer&) override {}
};

}  // namespace velmora
