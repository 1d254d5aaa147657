#include "render/gpu_renderer_factory.h"

#include "platform/platform.h"
#include "render/gl/gpu_renderer.h"

namespace velmora {

std::shared_ptr<IGraphicsRenderer> createGpuRenderer(IWindow* window, std::string& why) {
  auto renderer = std::make_shared<CGpuRenderer>();
  bool failed = renderer->initialize(window);
  if (failed) {
    why = renderer->failure();
  } else if (renderer->isSoftwareRasteriser() &&
             platform::environment(kForceGpuVariable).value_or("") != "1") {
    // A CPU rasteriser behind OpenGL draws slower than the software renderer.
    why = "OpenGL is rasterised on the CPU (" + renderer->rendererName() + ")";
    failed = true;
  }
  if (!failed) return renderer;
  renderer.reset();
  // The window goes back to software frames.
  if (window) window->releaseGlContext();
  return nullptr;
}

}  // namespace velmora
