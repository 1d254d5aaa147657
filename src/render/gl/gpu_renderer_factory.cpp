#include "render/gpu_renderer_factory.h"

#include <epoxy/gl.h>

#include "platform/platform.h"
#include "render/gl/gpu_renderer.h"

namespace velmora {

namespace {

// GL_RENDERER of the window's context, made current; empty without one.
std::string contextRendererName(IWindow& window) {
  if (!window.makeGlContextCurrent()) return "";
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return name ? name : "";
}

}  // namespace

std::shared_ptr<IGraphicsRenderer> createGpuRenderer(IWindow* window, std::string& why) {
  std::shared_ptr<CGpuRenderer> renderer;
  const bool forced = platform::environment(kForceGpuVariable).value_or("") == "1";
  // The driver's name is known once the context exists: a CPU rasteriser is turned down
  // before any program is compiled or texture made for it.
  const std::string name = window ? contextRendererName(*window) : "";
  if (!forced && CGpuRenderer::isSoftwareRasteriserName(name)) {
    // A CPU rasteriser behind OpenGL draws slower than the software renderer.
    why = "OpenGL is rasterised on the CPU (" + name + ")";
  } else {
    renderer = std::make_shared<CGpuRenderer>();
    if (renderer->initialize(window)) {
      why = renderer->failure();
      renderer.reset();
    }
  }
  if (renderer) return renderer;
  // The window goes back to software frames.
  if (window) window->releaseGlContext();
  return nullptr;
}

}  // namespace velmora
