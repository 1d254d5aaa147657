#pragma once
// Text animations: one definition of the scetween tag, as the text layer runs it on its
// characters or blocks, and the step order that spreads the delays over the text.

#include <cstdint>
#include <string_view>
#include <vector>

namespace velmora {

// The animated property; the entire forms animate blocks instead of characters.
enum TextTweenParam : int {
  kTweenLeft = 0,
  kTweenTop,
  kTweenAlpha,
  kTweenXScale,
  kTweenYScale,
  kTweenRotate,
  kTextTweenParamCount,
};

struct CTextTween {
  TextTweenParam param = kTweenAlpha;
  bool blockMode = false;  // one tween per block, delayed by the characters before it
  int32_t ease = 0;
  // Offset from the laid-out value (alpha 0-1, scales 1 = 100 %): entering animations
  // run from value + diff to the value, leaving ones from the value to value + diff.
  float diff = 0.0f;
  int32_t delay = 0;  // per step
  int32_t time = 0;
  bool randomDelay = false;  // the steps are shuffled
  bool entering = true;

  // A definition from the tag's words and numbers: alpha diffs are 0-255 and scale diffs
  // percent there. True when param names no property.
  static bool fromTag(std::string_view param, int32_t ease, float diff, int32_t delay, int32_t time,
                      bool randomDelay, bool entering, CTextTween& out);
};

using TextTweenList = std::vector<CTextTween>;

// Steps of the animated text, in line and block order: one per base character, one per
// ruby character (spread over its base's steps) and, per animated block, the number of
// base characters of the animated blocks before it.
struct CTextTweenOrder {
  std::vector<double> base;
  std::vector<double> ruby;
  std::vector<int> blocks;
};

}  // namespace velmora
