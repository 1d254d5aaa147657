#pragma once
// The thirty-one easing curves of tweens: value at elapsed time t of a change c from
// begin b over duration d.

#include <string_view>

namespace velmora {

enum EaseType : int {
  kEaseLinear = 0,
  kEaseInQuad,
  kEaseOutQuad,
  kEaseInOutQuad,
  kEaseInCubic,
  kEaseOutCubic,
  kEaseInOutCubic,
  kEaseInQuart,
  kEaseOutQuart,
  kEaseInOutQuart,
  kEaseInQuint,
  kEaseOutQuint,
  kEaseInOutQuint,
  kEaseInExpo,
  kEaseOutExpo,
  kEaseInOutExpo,
  kEaseInCirc,
  kEaseOutCirc,
  kEaseInOutCirc,
  kEaseInSine,
  kEaseOutSine,
  kEaseInOutSine,
  kEaseInBack,
  kEaseOutBack,
  kEaseInOutBack,
  kEaseInElastic,
  kEaseOutElastic,
  kEaseInOutElastic,
  kEaseInBounce,
  kEaseOutBounce,
  kEaseInOutBounce,
  kEaseCount,
};

// shapeA: overshoot of the back curves, amplitude of the elastic ones; shapeB: period of
// the elastic ones; 0 selects the default. An unknown type eases linearly.
double ease(int type, double t, double b, double c, double d, double shapeA = 0.0,
            double shapeB = 0.0);

// The curve named by a tag's "ease" parameter; an unknown name gives linear (0).
int easeFromName(std::string_view name);

}  // namespace velmora
