// Font files of arbitrary bytes fed to FreeType through the engine's file objects, then
// drawn with every decoration by the glyph renderer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "file/process_state.h"
#include "font_memory_file.h"
#include "text/font/font_renderer.h"
#include "text/font/free_type_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmora;
  if (size < 2) return 0;
  auto bytes = std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
  auto files = std::make_shared<fuzz::CBufferFileFactory>(bytes, ".ttf");
  setProgramCharset(data[0] & 1 ? kCharsetSjis : kCharsetUtf8);
  auto font = std::make_shared<CFreeTypeFont>(files);
  CFontRenderer renderer({font}, nullptr);
  const auto pixelSize = static_cast<uint8_t>(1 + data[1] % 96);
  if (renderer.selectFont("fuzz.ttf", pixelSize, false, false, data[0] & 2, data[0] & 4)) return 0;
  renderer.setShadow(data[0] & 8);
  renderer.setOutline(data[0] & 16);
  for (uint16_t code : {0x20, 0x41, 0x67, 0x3042, 0x82A0, 0x8140}) {
    FontGlyph glyph;
    font->getGlyph(code, glyph);
    renderer.renderGlyph(code, 0xFFFFFF, 0x000000,
                         0x808080);  // fixed colours keep the cache bounded
  }
  return 0;
}
