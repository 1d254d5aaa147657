// Ogg Vorbis files of arbitrary bytes decoded through the engine's file objects, then
// again from the in-memory copy.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "font_memory_file.h"
#include "sound/vorbis.h"

namespace {

std::vector<uint8_t> readAll(velmora::ISound& sound) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> buffer(4097);
  // Bounded: a stream whose pages claim more than the input could decode stops here.
  while (out.size() < (64u << 20)) {
    const int32_t n = sound.read(buffer.data(), static_cast<int32_t>(buffer.size()));
    if (n < 0 || n > static_cast<int32_t>(buffer.size())) __builtin_trap();
    out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    if (n < static_cast<int32_t>(buffer.size())) break;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmora;
  auto bytes = std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
  auto files = std::make_shared<fuzz::CBufferFileFactory>(bytes, ".ogg");
  auto file = files->create();
  if (file->open("a.ogg")) return 0;
  CVorbis vorbis;
  if (vorbis.open(file)) return 0;
  if (vorbis.getChannels() < 1 || vorbis.getChannels() > 2 || vorbis.getSampleRate() <= 0 ||
      vorbis.getDataSize() < 0)
    __builtin_trap();
  const std::vector<uint8_t> streamed = readAll(vorbis);
  // Whole 16-bit sample frames only.
  if (streamed.size() % (2u * vorbis.getChannels()) != 0) __builtin_trap();
  vorbis.preload();
  if (readAll(vorbis) != streamed) __builtin_trap();
  return 0;
}
