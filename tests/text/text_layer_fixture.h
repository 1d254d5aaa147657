#pragma once
// A text layer over pre-rendered fonts written by the test: every glyph is a solid box,
// full-width characters 20 x 20, ASCII 10 x 20, and the ruby face (size 10) half of that,
// so every position in a layout is a whole number worked out by hand.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "file/encoding.h"
#include "file/process_state.h"
#include "image/image_loaders.h"
#include "image/png.h"
#include "render/gdi_renderer.h"
#include "support/temp_folder.h"
#include "text/font/font_renderer.h"
#include "text/font/rendered_font.h"
#include "text/font_fixtures.h"
#include "text/linkable_text_layer.h"
#include "text/text_layer.h"

namespace velmora::test {

// The characters the fonts have, beside ASCII.
inline constexpr const char* kFontChars =
    "あいうえおかきくけこさしすせそたちつてと漢字、。，．・：；！？「」『』（）【】ー";

// A pre-rendered font of solid boxes in that charset: full-width characters size x size,
// ASCII half as wide.
inline std::string boxFont(int charset, int size) {
  const int full = size;
  const int half = size / 2;
  std::map<uint16_t, std::string> records;
  const bool utf8 = charset == kCharsetUtf8;
  records[0] = utf8 ? "[FONT]\nCHARSET=UTF-8\n" : "[FONT]\nCHARSET=SJIS\n";
  for (uint16_t c = 0x21; c <= 0x7E; ++c)
    records[c] = pngImage(half, full, kSurfaceGray8, [](int, int) { return 255; });
  for (const std::string& c : splitTextChars(kFontChars, kCharsetUtf8)) {
    const std::string sjis = utf8ToSjis(c);
    const uint16_t code = utf8 ? static_cast<uint16_t>(utf8ToUtf16(c).front())
                               : static_cast<uint16_t>(static_cast<uint8_t>(sjis[0]) << 8 |
                                                       static_cast<uint8_t>(sjis[1]));
    records[code] = pngImage(full, full, kSurfaceGray8, [](int, int) { return 255; });
  }
  return rftFile("rft3", utf8, records);
}

class TextFixture {
 public:
  // The process charset is the text's for the fixture's life, as in a game.
  explicit TextFixture(int charset = kCharsetSjis, float width = 100.0f, float height = 200.0f,
                       bool linkable = false)
      : savedCharset_(programCharset()), charset_(charset) {
    setProgramCharset(charset);
    face_ = fontFace(charset);
    auto loaders = std::make_shared<CImageLoaders>(nullptr);
    loaders->addLoader(std::make_shared<CPng>());
    auto font = std::make_shared<CRenderedFont>(loaders, nullptr);
    font->setEncoding(charset);
    gdi_ = std::make_shared<CGdiRenderer>();
    EXPECT_FALSE(gdi_->initializeOffscreen(320, 240));
    fonts_ = std::make_shared<CFontRenderer>(std::vector<std::shared_ptr<CFont>>{font}, gdi_);
    layer_ = linkable ? std::make_shared<CLinkableTextLayer>(fonts_, gdi_)
                      : std::make_shared<CTextLayer>(fonts_, gdi_);
    CTextProperty p = layer_->getProperty();
    p.face = p.rubyFace = face_;
    p.size = 20;
    p.rubySize = 10;
    p.width = width;
    p.height = height;
    p.anchorCenter = false;
    layer_->setProperty(p);
  }
  ~TextFixture() { setProgramCharset(savedCharset_); }
  TextFixture(const TextFixture&) = delete;
  TextFixture& operator=(const TextFixture&) = delete;

  CTextLayer& layer() { return *layer_; }
  // The layer made with linkable set.
  CLinkableTextLayer& linkable() { return dynamic_cast<CLinkableTextLayer&>(*layer_); }
  const std::shared_ptr<CTextLayer>& layerPtr() const { return layer_; }
  CGdiRenderer& gdi() { return *gdi_; }
  int charset() const { return charset_; }
  CTextProperty property() const { return layer_->getProperty(); }
  void setProperty(const CTextProperty& p) { layer_->setProperty(p); }

  // UTF-8 text in the fixture's charset.
  std::string text(const std::string& utf8) const {
    return charset_ == kCharsetSjis ? utf8ToSjis(utf8) : utf8;
  }
  // Adds UTF-8 text and remembers its characters, so lines can be read back by index.
  int add(const std::string& utf8) {
    for (const std::string& c : splitTextChars(utf8, kCharsetUtf8)) {
      if (c != "\n") chars_.push_back(c);
    }
    return layer_->addText(text(utf8));
  }
  // Each line's base characters, in UTF-8.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const auto& line : layer_->getLines()) {
      std::string s;
      for (const auto& block : line->getBlocks()) {
        for (const auto& c : block->getBaseChars()) {
          const auto i = static_cast<std::size_t>(c->getIndex());
          s += i < chars_.size() ? chars_[i] : "?";
        }
      }
      out.push_back(s);
    }
    while (!out.empty() && out.back().empty() && out.size() > 1) out.pop_back();
    return out;
  }
  // Laid-out top-left corner of the character with that index, in layer coordinates.
  std::pair<float, float> charAt(int index) {
    if (!layer_->isLayoutDone()) layer_->layoutText();
    for (const auto& line : layer_->getLines()) {
      for (const auto& block : line->getBlocks()) {
        for (const auto* row : {&block->getBaseChars(), &block->getRubyChars()}) {
          for (const auto& c : *row) {
            if (c->getIndex() == index)
              return {line->getX() + block->getX() + c->getX(),
                      line->getY() + block->getY() + c->getY()};
          }
        }
      }
    }
    ADD_FAILURE() << "no character " << index;
    return {-1.0f, -1.0f};
  }

 private:
  // The fonts are written once per charset and shared by every fixture of the process.
  static std::string fontFace(int charset) {
    static TempFolder folder;
    const std::string name = "box" + std::to_string(charset);
    if (!std::filesystem::exists(folder / (name + "_20.rft"))) {
      folder.write(name + "_20.rft", boxFont(charset, 20));
      folder.write(name + "_10.rft", boxFont(charset, 10));
    }
    return (folder / name).string();
  }

  int savedCharset_;
  int charset_;
  std::string face_;
  std::shared_ptr<CGdiRenderer> gdi_;
  std::shared_ptr<CFontRenderer> fonts_;
  std::shared_ptr<CTextLayer> layer_;
  std::vector<std::string> chars_;
};

}  // namespace velmora::test
