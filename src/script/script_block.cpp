#include "script/script_block.h"

#include "stream/serializer.h"

namespace velmora {

void CScriptBlock::serialize(CSerializer& serializer) const {
  serializer.write(line, 2);
  serializer.writeString(name, 3);
  serializer.write(params);
}

void CScriptBlock::deserialize(CSerializer& serializer) {
  int32_t oldStyle = 0;
  serializer.read(oldStyle, 1);
  serializer.read(line, 2);
  // The parameters follow the name in sequence, so they are only where the name is.
  if (!serializer.readString(name, 3)) serializer.read(params);
  if (oldStyle != 0) {
    params["data"] = std::move(name);
    name = "print";
  }
}

}  // namespace velmora
