#pragma once
// The GPU renderer as the screen chooses it, without OpenGL in sight: the renderer itself
// lives in render/gl/.

#include <memory>
#include <string>

#include "render/graphics_renderer.h"

namespace velmora {

// Set to 1, uses the GPU renderer even where OpenGL is rasterised on the CPU (Mesa's
// llvmpipe under Xvfb, say), which is otherwise left for the software renderer.
inline constexpr const char* kForceGpuVariable = "VELMORA_FORCE_GPU";

// A GPU renderer drawing in the window, initialised; null with the reason in `why` when the
// window has no OpenGL context, the shaders do not compile, or only a CPU rasteriser is
// there. On failure the window is left to software frames.
std::shared_ptr<IGraphicsRenderer> createGpuRenderer(IWindow* window, std::string& why);

}  // namespace velmora
