#pragma once
// Fixtures for the font tests: .rft files written in code, small PNG glyph images, and the
// Japanese font file of the installed font package.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "image/png.h"
#include "platform/platform.h"
#include "render/memory_surface.h"
#include "text/font/rendered_font_file.h"

namespace velmora::test {

// A PNG of width x height whose pixel (x, y) is value(x, y): grey for format 0, else BGRA.
template <typename F>
std::string pngImage(int width, int height, int format, F&& value) {
  CSurface surface;
  surface.create(width, height, format, false);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = surface.getRow(y);
    for (int x = 0; x < width; ++x) {
      const uint32_t v = value(x, y);
      if (format == kSurfaceGray8) {
        row[x] = static_cast<uint8_t>(v);
      } else {
        for (int i = 0; i < 4; ++i) row[x * 4 + i] = static_cast<uint8_t>(v >> (8 * i));
      }
    }
  }
  std::vector<uint8_t> bytes;
  CPng().encode(surface, bytes, {});
  return {bytes.begin(), bytes.end()};
}

inline void putU32(std::string& out, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>(v >> (8 * i));
}

// A whole .rft file: the magic, a full index for the magic's ranges and the records.
inline std::string rftFile(const std::string& magic, bool utf8,
                           const std::map<uint16_t, std::string>& records) {
  const auto& ranges = CRenderedFontFile::codeRanges(magic, utf8);
  std::size_t slots = 0;
  for (const RftCodeRange& r : ranges) slots += r.last - r.first + 1u;
  std::string out = magic;
  out.resize(4 + 8 * slots, '\0');
  for (const auto& [code, bytes] : records) {
    std::size_t slot = 0;
    for (const RftCodeRange& r : ranges) {
      if (code >= r.first && code <= r.last) {
        slot += code - r.first;
        putU32(out, 4 + 8 * slot, static_cast<uint32_t>(out.size()));
        putU32(out, 8 + 8 * slot, static_cast<uint32_t>(bytes.size()));
        out += bytes;
        break;
      }
      slot += r.last - r.first + 1u;
    }
  }
  return out;
}

// The font file of the Japanese font package; empty when it is not installed.
inline std::string japaneseFontFile() {
  std::string file = platform::fontFileForFamily("IPAexGothic");
  if (file.empty() &&
      std::filesystem::exists("/usr/share/fonts/opentype/ipaexfont-gothic/ipaexg.ttf"))
    file = "/usr/share/fonts/opentype/ipaexfont-gothic/ipaexg.ttf";
  return file;
}

}  // namespace velmora::test
