#pragma once
// Whether textures can hold pixels in their memory byte order (blue, green, red, alpha) as
// OpenGL's BGRA, the order a CPU rasteriser composites fastest. One draw of a known colour
// through the programs the renderer uses tells whether the driver keeps red and blue apart
// on that path; some fast paths have been seen to swap them.

namespace velmora {

class CGlDevice;

// Draws a known picture into a small target with the device's programs as they are built
// now (textures in BGRA order) and reads it back; true when any pixel differs.
bool bgraDrawsWrongColours(CGlDevice& device);

}  // namespace velmora
