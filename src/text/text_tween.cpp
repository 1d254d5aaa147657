/*
 * Turns the words and numbers of a scetween tag into a CTextTween, matching the property name
 * against a fixed list and rescaling the offset to the units the text layer animates in.
 */
#include "text/text_tween.h"

#include <array>
#include <string_view>

namespace velmora {

bool CTextTween::fromTag(std::string_view param, int32_t ease, float diff, int32_t delay,
                         int32_t time, bool randomDelay, bool entering, CTextTween& out) {
  static constexpr std::array<std::string_view, kTextTweenParamCount> kNames{
      "left", "top", "alpha", "xscale", "yscale", "rotate"};
  constexpr std::string_view kEntire = "entire";
  // A name such as entirealpha sets block mode and is then matched as alpha.
  const bool blockMode = param.substr(0, kEntire.size()) == kEntire;
  if (blockMode) param.remove_prefix(kEntire.size());
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (param != kNames[i]) continue;
    out.param = static_cast<TextTweenParam>(i);
    out.blockMode = blockMode;
    out.ease = ease;
    // Diffs arrive in tag units: an alpha diff of 255 becomes 1.0 and a scale diff of 50 becomes
    // 0.5.
    out.diff = out.param == kTweenAlpha                                 ? diff / 255.0f
               : out.param == kTweenXScale || out.param == kTweenYScale ? diff / 100.0f
                                                                        : diff;
    out.delay = delay;
    out.time = time;
    out.randomDelay = randomDelay;
    out.entering = entering;
    return false;
  }
  // An unknown name leaves out untouched.
  return true;
}

}  // namespace velmora
