#pragma once
// What the screen asks of a renderer. The software renderer implements it now; a GPU
// renderer plugs in behind the same interface without changes to its callers.

#include <cstdint>
#include <memory>

#include "display/display_renderer.h"

namespace velmora {

namespace platform {
class IWindow;
}  // namespace platform
using platform::IWindow;
class ILayer;
class ISurface;

class IGraphicsRenderer : public IDisplayRenderer {
 public:
  ~IGraphicsRenderer() override = default;

  // Prepares drawing for the window's client area; true on failure. A null window
  // means an off-screen back buffer of the configured screen size.
  virtual bool initialize(IWindow* window) = 0;
  virtual bool beginFrame() = 0;
  // Presents the back buffer.
  virtual void endFrame() = 0;
  void clear() override = 0;
  virtual int32_t getWidth() const = 0;
  virtual int32_t getHeight() const = 0;
  std::shared_ptr<ISurface> getRenderTarget() const override = 0;
  void setRenderTarget(std::shared_ptr<ISurface> surface) override = 0;
  // Creates the given surface as width x height, format 1, and copies the back buffer in.
  virtual void capture(ISurface& surface) = 0;
  virtual int32_t getOption() const = 0;
  virtual void setOption(int32_t option) = 0;
  std::shared_ptr<ILayer> createLayer() override = 0;
  std::shared_ptr<ISurface> createSurface() override = 0;
};

}  // namespace velmora
