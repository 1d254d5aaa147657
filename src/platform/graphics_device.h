#pragma once
// Whether the machine has a graphics device a hardware OpenGL driver could drive.

#include <string>

namespace velmora::platform {

// True when `devRoot` (normally "/dev") holds a DRM node ("dri/card*" or "dri/renderD*")
// or NVIDIA's own control device ("nvidiactl"). Without one, OpenGL can only be a
// rasteriser on the CPU: slower than the software renderer, and a driver of a few hundred
// milliseconds to load, so the renderer choice does not load it at all.
bool hasGraphicsDevice(const std::string& devRoot = "/dev");

}  // namespace velmora::platform
