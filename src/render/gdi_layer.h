#pragma once
// The software renderer's bitmap layer: keeps the layer's image transformed, masked and
// colour-adjusted in a cache, and blends that cache into the renderer's current target.

#include <cstdint>
#include <memory>
#include <vector>

#include "display/layer.h"
#include "display/point.h"
#include "display/rect.h"
#include "render/memory_surface.h"

namespace velmora {

class CGdiRenderer;

class CGdiLayer final : public CLayer {
 public:
  explicit CGdiLayer(std::weak_ptr<CGdiRenderer> renderer) : renderer_(std::move(renderer)) {}

  std::shared_ptr<IDisplayObject> clone(bool copyState) const override;
  void onDraw(const CMatrix2D& world, float alpha, uint32_t flags) override;

  // Bilinear instead of nearest sampling when the image is transformed.
  void setSmooth(bool smooth);
  bool getSmooth() const { return smooth_; }
  // The cached image and where it goes in target coordinates (after the last draw); a
  // clipped surface drawn as it is starts at getSourceOrigin() inside the image.
  const std::shared_ptr<ISurface>& getTransformedImage() const { return transformedImage_; }
  const TRect<int>& getDrawRect() const { return drawRect_; }
  TPoint<int> getSourceOrigin() const { return TPoint<int>(sourceX_, sourceY_); }
  const CSurface& getEffectiveMask() const { return effectiveMask_; }

  // Computes the mask-transition mask of an 8-bit rule value: 255 up to step - vague,
  // 0 from step + vague, a linear ramp between (a hard threshold at step for vague 0).
  static uint8_t effectiveMaskValue(int32_t u, int32_t vague, int32_t step);

 private:
  bool needsRebuild(const CMatrix2D& world, const ISurface* target) const;
  void rebuild(const CMatrix2D& world);
  void buildTransformed(const CMatrix2D& world, const TRect<int>& box, int cx, int cy, int cw,
                        int ch);
  void buildEffectiveMask();

  std::weak_ptr<CGdiRenderer> renderer_;
  std::shared_ptr<ISurface> transformedImage_;
  TRect<int> drawRect_;
  // Where drawRect_'s first pixel is in the cached image (non-zero for a clipped surface
  // drawn as it is).
  int32_t sourceX_ = 0;
  int32_t sourceY_ = 0;
  CSurface effectiveMask_;
  // Covered span [first, last] per row of an opaque transformed image; empty means every
  // pixel of every row is covered.
  std::vector<std::pair<int32_t, int32_t>> spans_;
  bool transformedHasAlpha_ = false;
  bool smooth_ = false;
  bool rebuild_ = true;
  // What the cache was built from.
  const ISurface* cachedSurface_ = nullptr;
  const ISurface* cachedMask_ = nullptr;
  int32_t cachedWidth_ = 0;
  int32_t cachedHeight_ = 0;
  int32_t cachedVague_ = 0;
  int32_t cachedStep_ = 0;
  int32_t cachedTargetW_ = 0;
  int32_t cachedTargetH_ = 0;
  CMatrix2D cachedWorld_;
};

}  // namespace velmora
