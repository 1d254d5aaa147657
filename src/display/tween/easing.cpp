/*
 * Evaluates the easing curves by type: ease dispatches each EaseType to a closed formula over t/d
 * and shares helpers for the power, bounce and elastic families. easeFromName maps a tag's curve
 * name to its type. The curves run from b at t = 0 toward b + c at t = d, and the back and elastic
 * ones overshoot in between.
 */
#include "display/tween/easing.h"

#include <cmath>

namespace velmora {

namespace {

// Single-precision constants kept in double, as the curves were tuned with them.
constexpr double kHalfPi = 1.5707963705062866;
constexpr double kPi = 3.1415927410125732;
constexpr double kTwoPi = 6.2831854820251465;
constexpr double kBackDefault = 1.7015800476074219;
constexpr double kBackInOutFactor = 1.524999976158142;
constexpr double kElasticPeriod = 0.30000001192092896;
constexpr double kElasticInOutPeriod = 0.45000001788139343;

double pow2(double e) { return std::pow(2.0, e); }

// Uses four parabolas of the same curvature, each lifted by a larger offset, and picks one by the
// span that holds t/d; the last span ends at u = 1 with a value within rounding of c.
double bounceOut(double t, double b, double c, double d) {
  double u = t / d;
  if (u < 0.3636363744735718) return c * (7.5625 * u * u) + b;
  if (u < 0.7272727489471436) {
    u -= 0.5454545617103577;
    return c * (7.5625 * u * u + 0.75) + b;
  }
  if (u < 0.9090909361839294) {
    u -= 0.8181818127632141;
    return c * (7.5625 * u * u + 0.9375) + b;
  }
  u -= 0.9545454382896423;
  return c * (7.5625 * u * u + 0.984375) + b;
}

// Mirrors bounceOut in both time and value: t = d gives c - bounceOut(0) + b = c + b, and t = 0
// gives roughly b.
double bounceIn(double t, double b, double c, double d) {
  return c - bounceOut(d - t, 0, c, d) + b;
}

// Amplitude and phase of the elastic curves.
void elasticShape(double c, double p, double& a, double& s) {
  // On entry a holds the caller's amplitude. An amplitude of zero, or one below the whole part of
  // |c|, becomes c with the phase set to a quarter period, so c = 100 and p = 300 give a = 100 and
  // s = 75; otherwise the phase comes from asin(c/a).
  if (a == 0.0 || a < std::trunc(std::fabs(c))) {
    a = c;
    s = p * 0.25;
  } else {
    s = p / kTwoPi * std::asin(c / a);
  }
}

// Plain (t/d)^n scaled by c: n = 3, t = 500, d = 1000 and c = 80 give 10.
double powerIn(int n, double t, double b, double c, double d) { return c * std::pow(t / d, n) + b; }

double powerOut(int n, double t, double b, double c, double d) {
  // u runs from -1 at t = 0 to 0 at t = d. The quart form is negated because u^4 is never
  // negative, while the odd powers only need 1 added. Any n other than 3 or 4 takes the quint
  // form.
  const double u = t / d - 1.0;
  switch (n) {
    case 3:
      return c * (u * u * u + 1.0) + b;
    case 4:
      return -c * (u * u * u * u - 1.0) + b;
    default:
      return c * (u * u * u * u * u + 1.0) + b;
  }
}

double powerInOut(int n, double t, double b, double c, double d) {
  // u counts half-durations, so the first half ends at u = 1 with c/2 + b; the second half shifts
  // u back by 2 to reuse the out form over [-1, 0].
  double u = t / (d / 2.0);
  if (u < 1.0) return c / 2.0 * std::pow(u, n) + b;
  u -= 2.0;
  switch (n) {
    case 3:
      return c / 2.0 * (u * u * u + 2.0) + b;
    case 4:
      return -c / 2.0 * (u * u * u * u - 2.0) + b;
    default:
      return c / 2.0 * (u * u * u * u * u + 2.0) + b;
  }
}

}  // namespace

// t is not clamped to [0, d], so a t outside that range extrapolates the chosen formula.
double ease(int type, double t, double b, double c, double d, double shapeA, double shapeB) {
  // A zero or negative duration has no course to follow: it is already at its end.
  if (!(d > 0.0)) return b + c;
  switch (type) {
    case kEaseInQuad: {
      const double u = t / d;
      return c * u * u + b;
    }
    case kEaseOutQuad: {
      const double u = t / d;
      return -c * u * (u - 2.0) + b;
    }
    case kEaseInOutQuad: {
      double u = t / (d / 2.0);
      if (u < 1.0) return c / 2.0 * u * u + b;
      u -= 1.0;
      return -c / 2.0 * (u * (u - 2.0) - 1.0) + b;
    }
    case kEaseInCubic:
      return powerIn(3, t, b, c, d);
    case kEaseOutCubic:
      return powerOut(3, t, b, c, d);
    case kEaseInOutCubic:
      return powerInOut(3, t, b, c, d);
    case kEaseInQuart:
      return powerIn(4, t, b, c, d);
    case kEaseOutQuart:
      return powerOut(4, t, b, c, d);
    case kEaseInOutQuart:
      return powerInOut(4, t, b, c, d);
    case kEaseInQuint:
      return powerIn(5, t, b, c, d);
    case kEaseOutQuint:
      return powerOut(5, t, b, c, d);
    case kEaseInOutQuint:
      return powerInOut(5, t, b, c, d);
    case kEaseInExpo:
      // 2^(10(u-1)) is about 0.001 at u = 0 rather than 0, so t = 0 is pinned to b exactly; the
      // out and in-out cases pin their ends the same way.
      if (t == 0.0) return b;
      return c * pow2(10.0 * (t / d - 1.0)) + b;
    case kEaseOutExpo:
      if (t == d) return b + c;
      return c * (1.0 - pow2(-10.0 * t / d)) + b;
    case kEaseInOutExpo: {
      if (t == 0.0) return b;
      if (t == d) return b + c;
      const double u = t / (d / 2.0);
      if (u < 1.0) return c / 2.0 * pow2(10.0 * (u - 1.0)) + b;
      return c / 2.0 * (2.0 - pow2(-10.0 * (u - 1.0))) + b;
    }
    case kEaseInCirc: {
      const double u = t / d;
      return -c * (std::sqrt(1.0 - u * u) - 1.0) + b;
    }
    case kEaseOutCirc: {
      const double u = t / d - 1.0;
      return c * std::sqrt(1.0 - u * u) + b;
    }
    case kEaseInOutCirc: {
      double u = t / (d / 2.0);
      if (u < 1.0) return -c / 2.0 * (std::sqrt(1.0 - u * u) - 1.0) + b;
      u -= 2.0;
      return c / 2.0 * (std::sqrt(1.0 - u * u) + 1.0) + b;
    }
    case kEaseInSine:
      return -c * std::cos(t / d * kHalfPi) + c + b;
    case kEaseOutSine:
      return c * std::sin(t / d * kHalfPi) + b;
    case kEaseInOutSine:
      return -c / 2.0 * (std::cos(kPi * t / d) - 1.0) + b;
    case kEaseInBack: {
      // A shapeA of 0 picks the default overshoot; a larger s makes the curve dip further below b
      // before it rises.
      const double s = shapeA == 0.0 ? kBackDefault : shapeA;
      const double u = t / d;
      return c * u * u * ((s + 1.0) * u - s) + b;
    }
    case kEaseOutBack: {
      const double s = shapeA == 0.0 ? kBackDefault : shapeA;
      const double u = t / d - 1.0;
      return c * (u * u * ((s + 1.0) * u + s) + 1.0) + b;
    }
    case kEaseInOutBack: {
      double s = shapeA == 0.0 ? kBackDefault : shapeA;
      // The in-out form scales the overshoot by kBackInOutFactor, then splits at the midpoint like
      // the other in-out curves.
      s *= kBackInOutFactor;
      double u = t / (d / 2.0);
      if (u < 1.0) return c / 2.0 * (u * u * ((s + 1.0) * u - s)) + b;
      u -= 2.0;
      return c / 2.0 * (u * u * ((s + 1.0) * u + s) + 2.0) + b;
    }
    case kEaseInElastic: {
      if (t == 0.0) return b;
      double u = t / d;
      if (u == 1.0) return b + c;
      // The default period is 0.3 of the duration, so d = 1000 gives p = 300; a nonzero shapeB
      // sets the period directly, in the units of t.
      const double p = shapeB == 0.0 ? d * kElasticPeriod : shapeB;
      double a = shapeA, s = 0.0;
      elasticShape(c, p, a, s);
      // u - 1 runs from -1 to 0, so the 2^(10u) envelope grows toward the end, where the
      // oscillation is largest.
      u -= 1.0;
      return -(a * pow2(10.0 * u) * std::sin((u * d - s) * kTwoPi / p)) + b;
    }
    case kEaseOutElastic: {
      if (t == 0.0) return b;
      const double u = t / d;
      if (u == 1.0) return b + c;
      const double p = shapeB == 0.0 ? d * kElasticPeriod : shapeB;
      double a = shapeA, s = 0.0;
      elasticShape(c, p, a, s);
      return a * pow2(-10.0 * u) * std::sin((u * d - s) * kTwoPi / p) + c + b;
    }
    case kEaseInOutElastic: {
      if (t == 0.0) return b;
      double u = t / (d / 2.0);
      // u == 2 is the same as t == d, which is pinned to the end value as in the other elastic
      // cases.
      if (u == 2.0) return b + c;
      const double p = shapeB == 0.0 ? d * kElasticInOutPeriod : shapeB;
      double a = shapeA, s = 0.0;
      elasticShape(c, p, a, s);
      u -= 1.0;
      // Before the midpoint this is the in-elastic shape at half height; after it, the out-elastic
      // shape at half height plus the full change c.
      if (u < 0.0) return -0.5 * a * pow2(10.0 * u) * std::sin((u * d - s) * kTwoPi / p) + b;
      return a * pow2(-10.0 * u) * std::sin((u * d - s) * kTwoPi / p) * 0.5 + c + b;
    }
    case kEaseInBounce:
      return bounceIn(t, b, c, d);
    case kEaseOutBounce:
      return bounceOut(t, b, c, d);
    case kEaseInOutBounce:
      // The first half runs bounceIn at double speed on half the change. The second half runs
      // bounceOut over t*2 - d and adds c/2, so the two halves meet at b + c/2 when t = d/2.
      if (t < d / 2.0) return bounceIn(t * 2.0, 0, c, d) * 0.5 + b;
      return bounceOut(t * 2.0 - d, 0, c, d) * 0.5 + c * 0.5 + b;
    default:
      // Linear fallback for kEaseLinear and for any unknown type: t = 250, d = 1000, b = 0 and c =
      // 100 give 25.
      return c * t / d + b;
  }
}

int easeFromName(std::string_view name) {
  // The entries follow EaseType order, so the index of a match is the type's value; the loop
  // starts at 1, so slot 0 is never matched.
  static constexpr std::string_view kNames[kEaseCount] = {
      "",
      "easein_quad",
      "easeout_quad",
      "easeinout_quad",
      "easein_cubic",
      "easeout_cubic",
      "easeinout_cubic",
      "easein_quart",
      "easeout_quart",
      "easeinout_quart",
      "easein_quint",
      "easeout_quint",
      "easeinout_quint",
      "easein_expo",
      "easeout_expo",
      "easeinout_expo",
      "easein_circ",
      "easeout_circ",
      "easeinout_circ",
      "easein_sine",
      "easeout_sine",
      "easeinout_sine",
      "easein_back",
      "easeout_back",
      "easeinout_back",
      "easein_elastic",
      "easeout_elastic",
      "easeinout_elastic",
      "easein_bounce",
      "easeout_bounce",
      "easeinout_bounce",
  };
  // The comparison is exact and case-sensitive: "easeout_quad" returns 2, while "EaseOut_Quad"
  // falls through to linear.
  for (int i = 1; i < kEaseCount; ++i) {
    if (kNames[i] == name) return i;
  }
  return kEaseLinear;
}

}  // namespace velmora
