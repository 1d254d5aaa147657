/*
 * Computes in floating point what each GPU pass produces. group classifies a layer mode against
 * the kind of target, and passIndex packs that group with the mask and colour options into one
 * shader index. shade gives the pixel shader's output, and compose adds the fixed-function blend
 * for groups 0..2. compose calls shade, and both derive the group from the same input.
 */
#include "render/composition.h"

#include <algorithm>

namespace velmora {

namespace {

float saturate(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

// On opaque targets, multiply is group 2, screen is group 1, and every other mode, add and colour
// key included, is group 0; compose tells add from normal by layerMode.
int32_t CComposition::group(int32_t layerMode, bool targetHasAlpha) {
  if (!targetHasAlpha) {
    if (layerMode == 2) return 2;
    if (layerMode == 4) return 1;
    return 0;
  }
  switch (layerMode) {
    case 1:
      return 4;
    case 4:
      return 5;
    case 2:
      return 6;
    default:
      return 3;
  }
}

int32_t CComposition::maskKind(const CompositionInput& in) {
  if (!in.hasMask) return 0;
  return in.maskVague < 0 ? 1 : 2;
}

int32_t CComposition::passIndex(const CompositionInput& in) {
  // Example: screen on a target with alpha (group 5), a ramp mask and grayscale gives 5 x 24 + 2 x
  // 8 + 2 = 138. Indices run from 0 to 167.
  return group(in.layerMode, in.targetHasAlpha) * 24 + maskKind(in) * 8 + (in.negative ? 4 : 0) +
         (in.grayscale ? 2 : 0) + (in.colorMultiply != 0 ? 1 : 0);
}

CompositionColor CComposition::shade(const CompositionInput& in, CompositionColor f, float m,
                                     const CompositionColor& b) {
  const int32_t kind = maskKind(in);
  if (kind == 1) {
    f.a *= m;
  } else if (kind == 2) {
    const float step = static_cast<float>(in.maskStep) / 255.0f;
    const float vague = static_cast<float>(in.maskVague) / 255.0f;
    // A vague of 0 is the limit of the ramp: a hard threshold at step.
    const float factor =
        vague > 0.0f ? saturate((step + vague - m) / (2.0f * vague)) : (m <= step ? 1.0f : 0.0f);
    // Example: step 0.5, vague 0.25 and m 0.5 give a factor of (0.75 - 0.5) / 0.5 = 0.5. An m at
    // or below 0.25 gives 1, and an m at or above 0.75 gives 0.
    f.a *= factor;
  }
  f.a *= in.alpha;
  if (in.negative) {
    f.r = 1 - f.r;
    f.g = 1 - f.g;
    f.b = 1 - f.b;
  }
  if (in.grayscale) {
    const float g = 0.298912f * f.r + 0.586611f * f.g + 0.114478f * f.b;
    f.r = f.g = f.b = g;
  }
  if (in.colorMultiply != 0) {
    f.r *= static_cast<float>((in.colorMultiply >> 16) & 0xFF) / 255.0f;
    f.g *= static_cast<float>((in.colorMultiply >> 8) & 0xFF) / 255.0f;
    f.b *= static_cast<float>(in.colorMultiply & 0xFF) / 255.0f;
  }
  CompositionColor out;
  const int32_t g = group(in.layerMode, in.targetHasAlpha);
  auto each = [&](auto fn) {
    out.r = fn(f.r, b.r);
    out.g = fn(f.g, b.g);
    out.b = fn(f.b, b.b);
  };
  switch (g) {
    case 0:
      return f;
    case 1:
      // The colour is premultiplied and alpha is 0, so compose's oc x (1 - dc) + dc equals the
      // screen result 1 - (1 - dc)(1 - fc x a).
      each([&](float fc, float) { return fc * f.a; });
      out.a = 0;
      return out;
    case 2:
      // Moves from 1 toward fc by alpha, so compose's dc x oc leaves the target unchanged where
      // alpha is 0.
      each([&](float fc, float) { return fc + (1 - fc) * (1 - f.a); });
      out.a = 1;
      return out;
    default:
      break;
  }
  out.a = b.a * (1 - f.a) + f.a;
  // A fully transparent result returns zero colour instead of dividing by zero.
  if (out.a == 0) return CompositionColor{};
  each([&](float fc, float bc) {
    float blended = 0;
    if (g == 3) return (bc * b.a * (1 - f.a) + fc * f.a) / out.a;
    if (g == 4) {
      blended = saturate(bc + fc);
    } else if (g == 5) {
      blended = 1 - (1 - bc) * (1 - fc);
    } else {
      return ((bc * b.a) * (fc * f.a) + bc * b.a * (1 - f.a) + fc * f.a * (1 - b.a)) / out.a;
    }
    return (blended * b.a * f.a + bc * b.a * (1 - f.a) + fc * f.a * (1 - b.a)) / out.a;
  });
  return out;
}

CompositionColor CComposition::compose(const CompositionInput& in, const CompositionColor& f,
                                       float m, const CompositionColor& d) {
  const CompositionColor o = shade(in, f, m, d);
  const int32_t g = group(in.layerMode, in.targetHasAlpha);
  if (g >= 3) return o;
  CompositionColor r;
  auto apply = [&](float oc, float dc) {
    if (g == 2) return dc * oc;
    if (g == 1) return oc * (1 - dc) + dc;
    // The alpha channel goes through the same formula as the colours. For example, normal with o.a
    // 0.5 over d.a 1 gives 0.25 + 0.5 = 0.75.
    if (in.layerMode == 1) return std::min(1.0f, oc * o.a + dc);
    return oc * o.a + dc * (1 - o.a);
  };
  r.r = apply(o.r, d.r);
  r.g = apply(o.g, d.g);
  r.b = apply(o.b, d.b);
  r.a = apply(o.a, d.a);
  return r;
}

}  // namespace velmora
