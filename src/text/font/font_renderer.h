#pragma once
// The single point where text becomes pixels: a chain of font back ends, the current face,
// size and style, and finished glyph cells (fill, shadow, outline, underline, strike-out)
// on 512 x 512 atlas pages. Finished cells live for the whole process in one glyph cache.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "display/rect.h"
#include "text/font/font.h"

namespace velmora {

class CFileFactory;
class CImageLoaders;
class IDisplayRenderer;
class ISurface;

class CFontRenderer final {
 public:
  // A glyph cell: a rectangle on a shared 32-bit surface. Empty (no surface, zero
  // rectangle) stands for no glyph.
  class CClippedSurface {
   public:
    CClippedSurface() = default;
    CClippedSurface(std::shared_ptr<ISurface> surface, const TRect<float>& rect)
        : surface_(std::move(surface)), rect_(rect) {}
    const std::shared_ptr<ISurface>& getSurface() const { return surface_; }
    const TRect<float>& getRect() const { return rect_; }
    bool empty() const { return !surface_; }

   private:
    std::shared_ptr<ISurface> surface_;
    TRect<float> rect_;
  };

  // Shelf packing of cells onto pages; a full page is replaced by a new one (the old one
  // lives on in the cells that use it).
  class CAtlas {
   public:
    static constexpr int kPageWidth = 512;
    static constexpr int kPageHeight = 512;

    explicit CAtlas(std::shared_ptr<IDisplayRenderer> renderer);
    // A cell of that size on the current page; empty when it cannot fit on any page.
    CClippedSurface allocate(int width, int height);
    const std::shared_ptr<ISurface>& getPage() const { return page_; }

   private:
    void newPage();

    std::shared_ptr<IDisplayRenderer> renderer_;
    std::shared_ptr<ISurface> page_;
    int shelfHeight_ = 0;
    int penX_ = 0;
    int penY_ = 0;
  };

  // Style byte bits.
  enum Style : uint8_t {
    kBold = 1,
    kItalic = 2,
    kUnderline = 4,
    kStrikeout = 8,
    kShadow = 16,
    kOutline = 32,
  };

  CFontRenderer(std::vector<std::shared_ptr<CFont>> chain,
                std::shared_ptr<IDisplayRenderer> renderer);

  // Tries the chain's back ends in order; true when none opens the face (the previous
  // back end stays current, the new face, size and style are kept).
  bool selectFont(const std::string& face, uint8_t size, bool bold, bool italic, bool underline,
                  bool strikeout);
  void setShadow(bool on) { setStyleBit(kShadow, on); }
  void setOutline(bool on) { setStyleBit(kOutline, on); }
  const std::string& getFaceName() const { return faceName_; }
  uint8_t getSize() const { return size_; }
  uint8_t getStyle() const { return style_; }
  const std::shared_ptr<CFont>& getCurrentFont() const { return currentFont_; }
  int getCharset() const { return charset_; }
  // Codes are read in the new charset, and every back end of the chain decodes them in it.
  void setCharset(int charset);

  // The character code at the start of text in the renderer's charset.
  uint16_t readCharCode(std::string_view text) const;
  // The finished cell of a character in these colours (0xRRGGBB); empty when no back end
  // is selected, for code 0, or when the font has no such character.
  CClippedSurface renderGlyph(uint16_t code, uint32_t textColor, uint32_t shadowColor,
                              uint32_t outlineColor);

  // The persistent glyph cache: pages as "<prefix><n>.png" plus "<prefix>index.dat".
  // saveFontCache is true on failure; loadFontCache stops quietly at what is missing.
  static bool saveFontCache(const std::string& prefix);
  static void loadFontCache(const std::shared_ptr<CFileFactory>& files,
                            const std::shared_ptr<IDisplayRenderer>& renderer,
                            const std::shared_ptr<CImageLoaders>& loaders,
                            const std::string& prefix);

  // Process-wide figures: cached cells and bytes of every atlas page ever made.
  static std::size_t glyphCacheSize();
  static int64_t atlasByteCount();

 private:
  void setStyleBit(uint8_t bit, bool on) {
    style_ = static_cast<uint8_t>(on ? (style_ | bit) : (style_ & ~bit));
  }

  std::vector<std::shared_ptr<CFont>> chain_;
  std::shared_ptr<IDisplayRenderer> renderer_;
  std::shared_ptr<CFont> currentFont_;
  int charset_;
  std::string faceName_;
  uint8_t size_ = 0;
  uint8_t style_ = 0;
};

}  // namespace velmora
