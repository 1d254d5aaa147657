#pragma once
// The GPU renderer on OpenGL: every bitmap layer is one textured quad drawn by the
// composition program into the current target, a framebuffer object. The back buffer is
// such a target too, shown in the window at the end of each frame, so it can be read back
// and drawn into like any other.

#include <cstdint>
#include <memory>
#include <string>

#include "render/composition.h"
#include "render/gl/gl_device.h"
#include "render/graphics_renderer.h"

namespace velmora {

class CGpuSurface;

// One layer draw: the quad's corners, what it samples and how the effect treats it.
struct GpuDraw {
  GlVertex corners[4];
  CGpuSurface* fore = nullptr;
  CGpuSurface* mask = nullptr;  // null without a mask
  bool foreOpaque = false;      // the texture's alpha slot holds no alpha
  bool wholePixels = false;     // a move by whole pixels: texel centres land on pixel centres
  CompositionInput effect;
};

class CGpuRenderer final : public IGraphicsRenderer,
                           public std::enable_shared_from_this<CGpuRenderer> {
 public:
  CGpuRenderer();
  ~CGpuRenderer() override;

  // Needs a window that can make a GL context current; true on failure (see failure()).
  bool initialize(IWindow* window) override;
  bool beginFrame() override;
  void endFrame() override;
  void clear() override;
  int32_t getWidth() const override { return width_; }
  int32_t getHeight() const override { return height_; }
  std::shared_ptr<ISurface> getRenderTarget() const override { return target_; }
  void setRenderTarget(std::shared_ptr<ISurface> surface) override;
  void capture(ISurface& surface) override;
  int32_t getOption() const override { return option_; }
  void setOption(int32_t option) override { option_ = option; }
  std::shared_ptr<ILayer> createLayer() override;
  std::shared_ptr<ISurface> createSurface() override;

  // Why initialize failed, for the log.
  const std::string& failure() const { return failure_; }
  // GL_RENDERER of the context, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)".
  const std::string& rendererName() const { return device_->rendererName(); }
  // Textures in BGRA order, where the context draws them with the right colours (the
  // default), or in RGBA order with shaders swapping red and blue; set before initialize.
  void setBgraTexturesAllowed(bool allowed) { device_->setBgraAllowed(allowed); }
  bool bgraTextures() const { return device_->bgraTextures(); }
  // Whether a GL_RENDERER names a rasteriser running on the CPU (Mesa's llvmpipe, softpipe,
  // swrast).
  static bool isSoftwareRasteriserName(const std::string& name);

  // Where layers draw now: the render target, or the back buffer.
  CGpuSurface& currentTarget();
  // Draws one layer into the current target; nothing while the context is lost.
  void draw(const GpuDraw& draw);
  // Waits until the GPU has finished every command (benchmarks time whole frames).
  void finish();
  // Behaves as if the context had been lost: the next beginFrame makes a new one (tests).
  void loseContext() { lost_ = true; }
  bool contextLost() const { return lost_; }

 private:
  bool bindTarget(CGpuSurface& target);
  bool recover();
  bool checkLost();

  IWindow* window_ = nullptr;
  std::shared_ptr<CGlDevice> device_;
  std::shared_ptr<CGpuSurface> backBuffer_;
  std::shared_ptr<ISurface> target_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t option_ = 0;
  bool lost_ = false;
  bool ready_ = false;
  bool hasResetStatus_ = false;
  std::string failure_;
};

}  // namespace velmora
