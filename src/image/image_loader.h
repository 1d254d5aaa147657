#pragma once
// One image format: its file extensions and a decoder from an open file into a surface.

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

class CFile;
class ISurface;

class IImageLoader {
 public:
  virtual ~IImageLoader() = default;

  // Clears extensions and fills it with this format's extensions, without the dot.
  virtual void getExtensions(std::vector<std::string>& extensions) const = 0;
  // Decodes the open file into the surface; true on failure.
  virtual bool load(ISurface& surface, CFile& file) = 0;
};

// Images whose pixel count exceeds this are refused before any pixel memory is taken.
constexpr int64_t kMaxImagePixels = 16384LL * 16384LL;

}  // namespace velmora
