#pragma once
// The composition arithmetic of the GPU path in floating point: the pass index of a draw
// and the colour each pass produces. A GPU renderer must match it; tests use it as the
// reference for the GPU results.

#include <cstdint>

namespace velmora {

struct CompositionColor {
  float r = 0, g = 0, b = 0, a = 0;
};

struct CompositionInput {
  int32_t layerMode = 0;
  bool hasMask = false;
  int32_t maskVague = 0;  // 0..255; negative selects the plain mask
  int32_t maskStep = 0;
  bool negative = false;
  bool grayscale = false;
  uint32_t colorMultiply = 0;
  float alpha = 1.0f;
  bool targetHasAlpha = false;
};

class CComposition final {
 public:
  // The shader group of a layer mode (0..2 blended, 3..6 composited against the target).
  static int32_t group(int32_t layerMode, bool targetHasAlpha);
  static int32_t maskKind(const CompositionInput& in);
  // group x 24 + maskKind x 8 + negative x 4 + grayscale x 2 + multiply.
  static int32_t passIndex(const CompositionInput& in);
  // The pixel shader's output for fore sample f, mask sample m (alpha) and back sample b.
  static CompositionColor shade(const CompositionInput& in, CompositionColor f, float m,
                                const CompositionColor& b);
  // The colour left in the target: the fixed-function blend for groups 0..2, else the
  // shader output itself.
  static CompositionColor compose(const CompositionInput& in, const CompositionColor& f, float m,
                                  const CompositionColor& d);
};

}  // namespace velmora
