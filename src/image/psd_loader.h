#pragma once
// Photoshop documents (8 bits per channel, RGB): the merged image as one surface, or each
// layer as a bitmap layer of the renderer with its position, opacity and blend mode.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "image/image_loader.h"

namespace velmora {

class ILayer;
class IDisplayRenderer;

class CPsdLoader final : public IImageLoader {
 public:
  using LayerList = std::vector<std::pair<std::string, std::shared_ptr<ILayer>>>;

  explicit CPsdLoader(bool unmatte = true) : unmatte_(unmatte) {}

  void getExtensions(std::vector<std::string>& extensions) const override;
  bool load(ISurface& surface, CFile& file) override;
  // Every layer record (bottom-most first) as a (name, layer) pair, and the canvas size;
  // true on failure, which leaves layers empty.
  bool loadLayers(LayerList& layers, int32_t& width, int32_t& height, CFile& file,
                  IDisplayRenderer& renderer);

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
