#pragma once
// Writes and reads the text animation definitions of scetween held in a std::any, in both
// layouts of the record: version 1 (diff as a float, already in layer units) and the older
// one without a version, whose diff is an integer in the tag's units.

#include <any>

#include "stream/serializable.h"
#include "text/text_tween.h"

namespace velmora {

class CTweenInfoSerializer final : public ISerializerExtension {
 public:
  bool writeValue(CSerializer& serializer, const std::any& value) override;
  // A record naming no animated property (the "none" property or a value out of range)
  // leaves the holder empty: there is nothing to animate.
  bool readValue(CSerializer& serializer, std::any& value) override;

  // The diff an old record's integer stands for.
  static float oldDiff(TextTweenParam param, int32_t n);
};

// Registers one CTweenInfoSerializer in the process-wide list, once.
void registerTweenInfoSerializer();

// The definitions held in a list of holders; holders of anything else are dropped.
TextTweenList textTweensOf(const std::vector<std::any>& holders);
std::vector<std::any> holdersOf(const TextTweenList& tweens);

}  // namespace velmora
