// JPEG decoding of arbitrary bytes, alone and as a colour-plus-alpha pair.
#include <cstddef>
#include <cstdint>

#include "image/jpg.h"
#include "render/memory_surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmora::CJpg jpg;
  velmora::CSurface surface;
  jpg.decode(surface, data, size, nullptr, 0);
  const size_t half = size / 2;
  jpg.decode(surface, data, half, data + half, size - half);
  return 0;
}
