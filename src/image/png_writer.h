#pragma once
// The one way surfaces become PNG files: into the save folder under a name the script
// gives (kept inside the folder), or to a host path (screenshots, tools).

#include <string>

#include "image/png.h"

namespace velmora {

class ISurface;

// Writes the surface as PNG to name inside saveFolder (".png" appended when the name has
// none), creating missing folders. True on failure; badName tells a name that would leave
// the save folder (nothing written) from a failed encode or write.
bool writePngToSaveFolder(ISurface& surface, const std::string& saveFolder, const std::string& name,
                          int charset, bool& badName);

// Writes the surface as PNG, comments as tEXt chunks, to a host path; true on failure.
bool writePngFile(ISurface& surface, const std::string& hostPath,
                  const CPng::Comments& comments = {});

}  // namespace velmora
