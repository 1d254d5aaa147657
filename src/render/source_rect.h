#pragma once
// The part of its surface a layer draws, shared by the software and GPU layers.

#include <algorithm>

#include "display/rect.h"

namespace velmora {

// Narrows x, y, width, height (the whole surface on entry) to the clip rectangle when one is
// set, kept inside the surface. True when nothing of the surface is left to draw.
inline bool clipSourceRect(const TRect<float>& clip, int& x, int& y, int& width, int& height) {
  if (!(clip.getWidth() > 0 && clip.getHeight() > 0)) return false;
  const int l = std::max(0, static_cast<int>(clip.getLeft()));
  const int t = std::max(0, static_cast<int>(clip.getTop()));
  const int r = std::min(width, static_cast<int>(clip.getLeft() + clip.getWidth()));
  const int b = std::min(height, static_cast<int>(clip.getTop() + clip.getHeight()));
  x = l;
  y = t;
  width = r - l;
  height = b - t;
  return width <= 0 || height <= 0;
}

}  // namespace velmora
