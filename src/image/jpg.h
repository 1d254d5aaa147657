#pragma once
// JPEG images through libjpeg, including the colour-plus-greyscale-alpha pair that video
// frames use.

#include <cstdint>
#include <string>
#include <vector>

#include "image/image_loader.h"

namespace velmora {

class CJpg final : public IImageLoader {
 public:
  void getExtensions(std::vector<std::string>& extensions) const override;
  // Reads the whole file and decodes it without an alpha image.
  bool load(ISurface& surface, CFile& file) override;
  // Decodes a colour image; with an alpha image (same size, one grey component used) the
  // surface gets format 2 and the alpha bytes. True on failure.
  bool decode(ISurface& surface, const uint8_t* bytes, size_t length, const uint8_t* alpha,
              size_t alphaLength);

 private:
  // Reused between frames; each video decoder owns its own loader.
  std::vector<uint8_t> alphaBuffer_;
};

}  // namespace velmora
