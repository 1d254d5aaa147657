#pragma once
// Photoshop documents (8 bits per channel, RGB): the merged image as one surface, or each
// layer as a picture with its name, position, opacity, blend mode and pixels.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "image/image_loader.h"

namespace velmora {

// One layer record of a document as the file gives it; what a layer makes of it is up to
// the caller.
struct TPsdLayerPicture {
  std::string name;  // raw bytes up to the first NUL, no code-page conversion
  int32_t left = 0;
  int32_t top = 0;
  uint8_t opacity = 255;
  std::string blendKey;  // four bytes: "norm", "scrn", "mul ", ...
  bool visible = true;   // the record's hidden flag clear
  // Sized right - left by bottom - top (empty when either is not positive); format 1 for
  // three channels, else 2.
  std::shared_ptr<ISurface> surface;
};

class CPsdLoader final : public IImageLoader {
 public:
  using PictureList = std::vector<TPsdLayerPicture>;
  // Makes the empty surfaces the layer pixels are decoded into.
  using SurfaceFactory = std::function<std::shared_ptr<ISurface>()>;

  explicit CPsdLoader(bool unmatte = true) : unmatte_(unmatte) {}

  void getExtensions(std::vector<std::string>& extensions) const override;
  bool load(ISurface& surface, CFile& file) override;
  // Every layer record (bottom-most first) and the canvas size; true on failure, which
  // leaves layers empty. Documents whose layers together hold more pixels than one image
  // may, or than the file could describe, are refused before any layer is allocated.
  bool loadLayers(PictureList& layers, int32_t& width, int32_t& height, CFile& file,
                  const SurfaceFactory& createSurface);

  bool getUnmatte() const { return unmatte_; }

 private:
  bool unmatte_;
};

// One PackBits row into every 4th byte of dest (width pixels); consumes exactly count
// bytes of src. True when the row is damaged (it would overrun the row or the input).
bool decodePackBitsRow(const uint8_t* src, size_t srcLength, size_t count, uint8_t* dest,
                       int32_t width);

// Alpha finishing of a decoded 32-bit surface: opaque without alpha or with an empty
// alpha channel, else (with unmatte) colours corrected against a white background.
void finishPsdAlpha(ISurface& surface, bool hasAlpha, bool unmatte);

}  // namespace velmora
