#pragma once
// Font files in game data (packs included) drawn with FreeType. A file is read once per
// name and its face shared by every back end that opens the same name.

#include <cstdint>
#include <memory>
#include <string>

#include "text/font/font.h"
#include "text/font/free_type_face.h"

namespace velmora {

class CFile;
class CFileFactory;

class CFreeTypeFont final : public CFont {
 public:
  using COneFont = CFreeTypeFace;

  explicit CFreeTypeFont(const std::shared_ptr<CFileFactory>& factory);
  ~CFreeTypeFont() override = default;

  // Only the face name (a font file name) and size matter.
  bool open(const std::string& face, int gdiCharset, uint8_t size, bool bold, bool italic) override;
  bool getGlyph(uint16_t code, FontGlyph& glyph) override;

  const std::string& getFaceName() const { return faceName_; }
  int getBaseline() const { return baseline_; }
  const std::shared_ptr<COneFont>& getOneFont() const { return font_; }

  // Faces currently shared under a name (for tests and the debug server).
  static std::size_t cachedFaceCount();

 private:
  std::shared_ptr<CFile> file_;
  std::string faceName_;
  std::shared_ptr<COneFont> font_;
  int baseline_ = 0;
};

}  // namespace velmora
