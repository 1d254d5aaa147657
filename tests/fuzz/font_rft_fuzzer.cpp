// Pre-rendered font files of arbitrary bytes: the magic, the index, the header of "rft3"
// and glyph records decoded by the image loaders, then drawn by the glyph renderer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "file/process_state.h"
#include "font_memory_file.h"
#include "image/image_loaders.h"
#include "image/png.h"
#include "text/font/font_renderer.h"
#include "text/font/rendered_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmora;
  auto bytes = std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
  auto files = std::make_shared<fuzz::CBufferFileFactory>(bytes, ".rft");
  auto loaders = std::make_shared<CImageLoaders>(files);
  loaders->addLoader(std::make_shared<CPng>());
  setProgramCharset(size % 2 == 0 ? kCharsetSjis : kCharsetUtf8);
  auto font = std::make_shared<CRenderedFont>(loaders, files);
  CFontRenderer renderer({font}, nullptr);
  // One file name per charset: the charset decision of an "rft3" file is kept per name.
  const std::string face = size % 2 == 0 ? "sjis" : "utf8";
  if (renderer.selectFont(face, 16, false, false, size % 3 == 0, size % 5 == 0)) return 0;
  renderer.setOutline(size % 7 == 0);
  renderer.setShadow(size % 11 == 0);
  const uint16_t codes[] = {0x20,
                            0x41,
                            0x8140,
                            0x3000,
                            0x3042,
                            0x889F,
                            static_cast<uint16_t>(size > 5 ? data[4] | data[5] << 8 : 0x42)};
  for (uint16_t code : codes) {
    FontGlyph glyph;
    font->getGlyph(code, glyph);
    renderer.renderGlyph(code, 0xFFFFFF, 0x404040,
                         0x000000);  // fixed colours keep the cache bounded
  }
  return 0;
}
