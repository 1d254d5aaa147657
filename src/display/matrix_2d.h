#pragma once

#include <cmath>
// 2x3 affine matrix of single-precision entries; a point (x, y) maps to
// (a*x + b*y + tx, c*x + d*y + ty).

namespace velmora {

class CMatrix2D {
 public:
  // Single-precision epsilon: entries below it are snapped to 0 and differences below it
  // count as equal, so repeated float rounding does not dirty the tree.
  static constexpr float kEpsilon = 1.1920929e-7f;

  CMatrix2D() = default;
  CMatrix2D(float a, float b, float tx, float c, float d, float ty)
      : a(a), b(b), tx(tx), c(c), d(d), ty(ty) {}
  CMatrix2D(const CMatrix2D&) = default;
  CMatrix2D& operator=(const CMatrix2D&) = default;
  virtual ~CMatrix2D() = default;

  void snap();
  // Inline: every node compares its parent matrix twice per frame.
  bool operator==(const CMatrix2D& o) const {
    return hasSameLinearPart(o) && near(tx, o.tx) && near(ty, o.ty);
  }
  bool operator!=(const CMatrix2D& o) const { return !(*this == o); }
  bool hasSameLinearPart(const CMatrix2D& o) const {
    return near(a, o.a) && near(b, o.b) && near(c, o.c) && near(d, o.d);
  }

  // tx += a*u + b*v, ty += c*u + d*v (a translation applied in local space).
  void translate(float u, float v);
  void transform(float x, float y, float& outX, float& outY) const;
  // Writes the inverse into out; true (failure) when the matrix is singular.
  bool invert(CMatrix2D& out) const;

  static bool near(float x, float y) { return std::fabs(x - y) < kEpsilon; }

  float a = 1.0f;
  float b = 0.0f;
  float tx = 0.0f;
  float c = 0.0f;
  float d = 1.0f;
  float ty = 0.0f;
};

}  // namespace velmora
