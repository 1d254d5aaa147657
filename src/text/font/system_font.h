#pragma once
// Installed fonts: the face name is a family found through the platform's font discovery,
// drawn with FreeType from the family's font file. A family that is not installed is
// replaced by the platform's best Japanese match, so text always has a face.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "text/font/font.h"
#include "text/font/free_type_face.h"

namespace velmora {

class CSystemFont final : public CFont {
 public:
  CSystemFont();
  ~CSystemFont() override = default;

  bool open(const std::string& face, int gdiCharset, uint8_t size, bool bold, bool italic) override;
  bool getGlyph(uint16_t code, FontGlyph& glyph) override;

  int getAscent() const { return ascent_; }
  int getHalfSpaceAdvance() const { return halfAdvance_; }
  int getFullSpaceAdvance() const { return fullAdvance_; }
  // The font file drawing the current face (empty when closed).
  const std::string& getFontFile() const { return fontFile_; }

  // Every installed family name in the process charset (filled once per process).
  static const std::set<std::string>& installedFamilies();

 private:
  void close();

  std::shared_ptr<CFreeTypeFace> face_;
  std::string fontFile_;
  bool emboldened_ = false;  // bold asked of a face that has no bold of its own
  bool slanted_ = false;
  int ascent_ = 0;
  int halfAdvance_ = 0;
  int fullAdvance_ = 0;
  std::vector<uint8_t> bitmap_;  // grows, never shrinks
};

// The installed families (fixed-pitch ones only when asked) in the process charset, in
// enumeration order.
std::vector<std::string> installedFontFamilies(bool fixedPitchOnly);

}  // namespace velmora
