#pragma once
// Pre-rendered fonts: one .rft file per face and pixel size ("face_size.rft") whose glyph
// records are images decoded by the image loaders. The file is opened anew for every
// glyph; nothing is held between calls.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/memory_surface.h"
#include "text/font/font.h"

namespace velmora {

class CFileFactory;
class CImageLoaders;

class CRenderedFont final : public CFont {
 public:
  CRenderedFont(std::shared_ptr<CImageLoaders> loaders, std::shared_ptr<CFileFactory> factory);
  ~CRenderedFont() override = default;

  bool open(const std::string& face, int gdiCharset, uint8_t size, bool bold, bool italic) override;
  bool getGlyph(uint16_t code, FontGlyph& glyph) override;

  const std::string& getFileName() const { return fileName_; }
  bool isColor32() const { return color32_; }

 private:
  // Turns the decoded image into the font's pixel format (coverage or BGRA).
  void convertScratch();

  std::shared_ptr<CImageLoaders> loaders_;
  std::shared_ptr<CFileFactory> factory_;
  std::string fileName_;
  bool color32_ = false;
  CSurface scratch_;
  std::vector<uint8_t> converted_;  // the glyph when the image came in another format
};

}  // namespace velmora
