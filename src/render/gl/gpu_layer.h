#pragma once
// The GPU renderer's bitmap layer: one quad per draw, its corners the world matrix applied
// to the source rectangle.

#include <cstdint>
#include <memory>

#include "display/layer.h"

namespace velmora {

class CGpuRenderer;
class CGpuSurface;
class ISurface;

class CGpuLayer final : public CLayer {
 public:
  explicit CGpuLayer(std::weak_ptr<CGpuRenderer> renderer) : renderer_(std::move(renderer)) {}

  std::shared_ptr<IDisplayObject> clone(bool copyState) const override;
  void onDraw(const CMatrix2D& world, float alpha, uint32_t flags) override;

 private:
  // Colour key: pixels of the key colour become transparent and all others opaque, in the
  // surface itself (shared, so every layer showing it sees the result).
  void applyColorKey(ISurface& surface);
  // A surface the renderer can sample: GPU surfaces as they are, others through a copy.
  CGpuSurface* drawable(const std::shared_ptr<ISurface>& surface,
                        std::shared_ptr<CGpuSurface>& staging);

  std::weak_ptr<CGpuRenderer> renderer_;
  std::shared_ptr<CGpuSurface> foreStaging_;
  std::shared_ptr<CGpuSurface> maskStaging_;
};

}  // namespace velmora
