// WAVE files of arbitrary bytes read through the engine's file objects, as an intro with
// its loop body, then played through a channel and mixed.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "font_memory_file.h"
#include "sound/sound_player.h"
#include "sound/wave.h"

namespace {

int64_t readAll(velmora::ISound& sound) {
  std::vector<uint8_t> buffer(4099);
  int64_t total = 0;
  for (;;) {
    const int32_t n = sound.read(buffer.data(), static_cast<int32_t>(buffer.size()));
    if (n < 0 || n > static_cast<int32_t>(buffer.size())) __builtin_trap();
    total += n;
    if (n < static_cast<int32_t>(buffer.size())) return total;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmora;
  auto bytes = std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
  // Both the intro and its "_b" body open these bytes.
  auto files = std::make_shared<fuzz::CBufferFileFactory>(bytes, ".wav");
  auto file = files->create();
  if (file->open("x_a.wav")) return 0;
  auto wave = std::make_shared<CWave>();
  if (wave->open(file)) return 0;
  // The data a file says it holds is exactly what reading delivers, never past the file.
  const int64_t expected = int64_t(wave->getDataSize()) + wave->getLoopDataSize();
  if (wave->getDataSize() < 0 || wave->getDataSize() > int64_t(size) || readAll(*wave) != expected)
    __builtin_trap();
  wave->rewind();
  if (readAll(*wave) != wave->getLoopDataSize()) __builtin_trap();

  auto mixer = std::make_shared<CMixer>();
  CSoundPlayer player(mixer, [] { return 1u; });
  if (player.openBuffered(wave, size % 2 == 0, 50)) return 0;
  player.setPan(static_cast<int32_t>(size % 2001) - 1000);
  if (player.play(size % 3 == 0)) return 0;
  std::vector<int16_t> out(2 * 2205);
  for (int frame = 0; frame < 6; ++frame) {
    mixer->mix(out.data(), 2205);
    player.update();
  }
  return 0;
}
