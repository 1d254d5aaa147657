#pragma once
// velmora-tool mja: an MJA video from a folder of JPEG frames.

#include <string>
#include <vector>

namespace velmora::tool {

// mja [-r FPS] OUT.mja DIR. The frames are DIR's .jpg/.jpeg files in name order; a file
// named like a frame with "_a" before its extension is that frame's alpha image (greyscale
// JPEG of the same size), and then every frame needs one. Returns the exit status.
int mjaCommand(const std::vector<std::string>& args);

}  // namespace velmora::tool
