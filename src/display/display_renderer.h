#pragma once
// The part of the renderer that layer sets use for intermediate render targets; the
// graphics renderers implement it.

#include <memory>

namespace velmora {

class ILayer;
class ISurface;

class IDisplayRenderer {
 public:
  virtual ~IDisplayRenderer() = default;

  // Clears the current target to transparent black.
  virtual void clear() = 0;
  // The current off-screen target; null while drawing to the back buffer.
  virtual std::shared_ptr<ISurface> getRenderTarget() const = 0;
  virtual void setRenderTarget(std::shared_ptr<ISurface> surface) = 0;
  // A bitmap layer and a surface this renderer can draw.
  virtual std::shared_ptr<ILayer> createLayer() = 0;
  virtual std::shared_ptr<ISurface> createSurface() = 0;
};

}  // namespace velmora
