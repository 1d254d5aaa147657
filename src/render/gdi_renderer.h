#pragma once
// The software renderer: every bitmap layer is composited on the CPU into a 32-bit back
// buffer, which the platform window shows. Without a window the buffer is simply kept.

#include <cstdint>
#include <memory>

#include "render/graphics_renderer.h"
#include "render/memory_surface.h"

namespace velmora {

namespace platform {
class IWindow;
}  // namespace platform
using platform::IWindow;

class CGdiRenderer final : public CSurface,
                           public IGraphicsRenderer,
                           public std::enable_shared_from_this<CGdiRenderer> {
 public:
  CGdiRenderer() = default;
  ~CGdiRenderer() override = default;

  // Back buffer of the window's client size; without a window, of "ini.Width" x
  // "ini.Height" (640 x 480 when unset).
  bool initialize(IWindow* window) override;
  // Off-screen back buffer of the given size (tests, headless runs).
  bool initializeOffscreen(int32_t width, int32_t height);
  bool beginFrame() override { return false; }
  void endFrame() override { present(); }
  void clear() override;
  int32_t getWidth() const override { return CSurface::getWidth(); }
  int32_t getHeight() const override { return CSurface::getHeight(); }
  std::shared_ptr<ISurface> getRenderTarget() const override { return target_; }
  void setRenderTarget(std::shared_ptr<ISurface> surface) override;
  void capture(ISurface& surface) override;
  int32_t getOption() const override { return option_; }
  void setOption(int32_t option) override { option_ = option; }
  std::shared_ptr<ILayer> createLayer() override;
  std::shared_ptr<ISurface> createSurface() override;

  // Copies the whole buffer to the window.
  void present();
  // Copies the rectangle (clipped to the buffer); false when the clipped rectangle is empty.
  bool presentRect(int32_t left, int32_t top, int32_t width, int32_t height);
  // Where layers draw now: the render target, or the back buffer.
  ISurface* getCurrentTarget() { return target_ ? target_.get() : static_cast<CSurface*>(this); }
  // The back buffer itself.
  CSurface& getBackBuffer() { return *this; }
  const CSurface& getBackBuffer() const { return *this; }

  // Row `top` of the back buffer for a layer about to write the box (left, top) to
  // (right, bottom), inclusive. The back buffer remembers the box around everything written
  // since it was last cleared, so that clearing touches only that: a frame with a few
  // lines of text clears a few rows instead of the whole screen.
  uint8_t* writeBackBuffer(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // Any other writer may have changed any pixel.
  uint8_t* getRow(int32_t y) override;
  void fill(uint32_t value) override;
  bool create(int32_t width, int32_t height, int32_t format, bool renderTarget) override;

 private:
  void markAllWritten();

  IWindow* window_ = nullptr;
  std::shared_ptr<ISurface> target_;
  int32_t option_ = 0;
  // Inclusive box of the back buffer's pixels that may differ from zero; empty when
  // writtenRight_ < writtenLeft_.
  int32_t writtenLeft_ = 0;
  int32_t writtenTop_ = 0;
  int32_t writtenRight_ = -1;
  int32_t writtenBottom_ = -1;
};

}  // namespace velmora
