/*
 * Implements the out-of-line operations of the 2x3 affine matrix: zeroing near-zero entries,
 * composing a local translation, mapping a point and inverting through an out parameter.
 */
#include "display/matrix_2d.h"

#include <cmath>

namespace velmora {

namespace {

// Entries whose magnitude is below kEpsilon become exactly 0, so -1e-9 turns into 0.
void snapEntry(float& v) {
  if (std::fabs(v) < CMatrix2D::kEpsilon) v = 0.0f;
}

}  // namespace

void CMatrix2D::snap() {
  snapEntry(a);
  snapEntry(b);
  snapEntry(tx);
  snapEntry(c);
  snapEntry(d);
  snapEntry(ty);
}

void CMatrix2D::translate(float u, float v) {
  tx += a * u + b * v;
  ty += c * u + d * v;
}

void CMatrix2D::transform(float x, float y, float& outX, float& outY) const {
  outX = a * x + b * y + tx;
  outY = c * x + d * y + ty;
}

bool CMatrix2D::invert(CMatrix2D& out) const {
  // The determinant is computed in double, e.g. a = 2, d = 3, b = c = 0 gives 6 and an inverse
  // with a = 0.5 and d = 1/3; on failure out is left untouched.
  const double det = static_cast<double>(a) * d - static_cast<double>(b) * c;
  if (det == 0.0 || !std::isfinite(det)) return true;
  const double ia = d / det;
  const double ib = -b / det;
  const double ic = -c / det;
  const double id = a / det;
  out.a = static_cast<float>(ia);
  out.b = static_cast<float>(ib);
  out.c = static_cast<float>(ic);
  out.d = static_cast<float>(id);
  out.tx = static_cast<float>(-(ia * tx + ib * ty));
  out.ty = static_cast<float>(-(ic * tx + id * ty));
  return false;
}

}  // namespace velmora
