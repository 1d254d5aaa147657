/*
 * CTweenInfoSerializer writes a CTextTween held in a std::any as keyed fields and reads it back,
 * handling both the versioned record and the older unversioned one whose diff is an integer.
 * registerTweenInfoSerializer adds one instance to the serializer's extension list once per
 * process; textTweensOf and holdersOf convert between a holder list and a TextTweenList.
 */
#include "save/tween_info_serializer.h"

#include <memory>
#include <vector>

#include "stream/serializer.h"

namespace velmora {

namespace {

enum Key : int32_t {
  kLeaving = 1,
  kUnused = 2,
  kDiff = 3,
  kEase = 4,
  kProperty = 5,
  kDelay = 6,
  kTime = 7,
  kEntire = 8,
  kRandomDelay = 9,
  kVersion = 10,
};
constexpr int32_t kRecordVersion = 1;

}  // namespace

float CTweenInfoSerializer::oldDiff(TextTweenParam param, int32_t n) {
  switch (param) {
    case kTweenAlpha:
      // Alpha 0 to 255 maps to 0 to 1; for example 128 gives about 0.502.
      return static_cast<float>(n) / 255.0f;
    case kTweenXScale:
    case kTweenYScale: {
      // 16.16 fixed-point percent, the fraction kept in whole hundredths.
      const int32_t whole = n >> 16;
      // For example n = 0x00328000: whole is 50, the fraction 0x8000 x 100 / 65536 gives 50
      // hundredths, so 50.5 percent becomes 0.505.
      const int32_t hundredths = static_cast<int32_t>((n & 0xFFFF) * 100 / 65536);
      return (static_cast<float>(whole) + static_cast<float>(hundredths) / 100.0f) / 100.0f;
    }
    default:
      return static_cast<float>(n);
  }
}

bool CTweenInfoSerializer::writeValue(CSerializer& serializer, const std::any& value) {
  const auto* tween = std::any_cast<CTextTween>(&value);
  // Returning false declines any value that is not a CTextTween.
  if (tween == nullptr) return false;
  serializer.write(kRecordVersion, kVersion);
  serializer.write(static_cast<int32_t>(tween->param), kProperty);
  serializer.write(tween->blockMode, kEntire);
  serializer.write(tween->ease, kEase);
  serializer.write(tween->diff, kDiff);
  serializer.write(tween->time, kTime);
  serializer.write(tween->delay, kDelay);
  serializer.write(tween->randomDelay, kRandomDelay);
  // Key 2 is always written as zero.
  serializer.write(int32_t{0}, kUnused);
  // The record stores leaving, the inverse of entering.
  serializer.write(!tween->entering, kLeaving);
  return true;
}

bool CTweenInfoSerializer::readValue(CSerializer& serializer, std::any& value) {
  int32_t version = 0;
  // A record without the version key leaves 0, which selects the old integer diff below.
  serializer.read(version, kVersion);
  // Without the property key the count stands, which is out of range and so leaves the holder
  // empty.
  int32_t property = kTextTweenParamCount;
  serializer.read(property, kProperty);
  CTextTween tween;
  serializer.read(tween.blockMode, kEntire);
  serializer.read(tween.ease, kEase);
  const bool known = property >= 0 && property < kTextTweenParamCount;
  // param is set before diff because the old conversion depends on it.
  if (known) tween.param = static_cast<TextTweenParam>(property);
  if (version >= 1) {
    serializer.read(tween.diff, kDiff);
  } else {
    int32_t n = 0;
    // The diff is converted only when read returns false; otherwise it keeps the default.
    if (!serializer.read(n, kDiff)) tween.diff = oldDiff(tween.param, n);
  }
  serializer.read(tween.time, kTime);
  serializer.read(tween.delay, kDelay);
  serializer.read(tween.randomDelay, kRandomDelay);
  bool leaving = false;
  serializer.read(leaving, kLeaving);
  tween.entering = !leaving;
  // The text layer indexes its property tables by param.
  if (known) {
    value = tween;
  } else {
    value.reset();
  }
  // The record counts as read even when the holder is left empty.
  return true;
}

void registerTweenInfoSerializer() {
  // A function-local static initialises once, so repeated calls register nothing more.
  static const bool registered = [] {
    registerSerializerExtension(std::make_shared<CTweenInfoSerializer>());
    return true;
  }();
  (void)registered;
}

TextTweenList textTweensOf(const std::vector<std::any>& holders) {
  TextTweenList tweens;
  for (const std::any& holder : holders) {
    if (const auto* tween = std::any_cast<CTextTween>(&holder)) tweens.push_back(*tween);
  }
  return tweens;
}

std::vector<std::any> holdersOf(const TextTweenList& tweens) {
  return std::vector<std::any>(tweens.begin(), tweens.end());
}

}  // namespace velmora
