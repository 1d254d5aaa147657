// The mixer: 16 looping stereo 44.1 kHz voices resampled to a 48 kHz device, pulled in
// device-sized blocks; and a music stream's ring, which holds two seconds of PCM however
// long the music is.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/memory_files.h"
#include "sound/mixer.h"
#include "sound/sound_player.h"
#include "sound/wave.h"

namespace velmora {
namespace {

constexpr int kDeviceRate = 48000;
constexpr int kBlock = 1024;

std::vector<uint8_t> sinePcm(int frames, double hz) {
  std::vector<uint8_t> pcm(static_cast<size_t>(frames) * 4);
  for (int i = 0; i < frames; ++i) {
    const auto v = static_cast<int16_t>(8000 * std::sin(2 * M_PI * hz * i / 44100));
    std::memcpy(&pcm[4 * i], &v, 2);
    std::memcpy(&pcm[4 * i + 2], &v, 2);
  }
  return pcm;
}

// Each iteration mixes one second of output. "audio_s_per_cpu_s" is how many seconds of
// sound one second of processor time mixes: above 33.3 the mix costs under 3% of a core.
void BM_Mix16Voices(benchmark::State& state) {
  CMixer mixer(kDeviceRate);
  std::vector<std::shared_ptr<CMixer::CVoice>> voices;
  for (int v = 0; v < 16; ++v) {
    const std::vector<uint8_t> pcm = sinePcm(88200, 220.0 + 55 * v);
    auto voice = mixer.createVoice({44100, 16, 2}, pcm.size());
    voice->write(0, pcm.data(), pcm.size());
    voice->setLevels(-(v * 100), (v % 5 - 2) * 500);
    voice->play(true);
    voices.push_back(std::move(voice));
  }
  std::vector<int16_t> out(kBlock * 2);
  for (auto _ : state) {
    for (int done = 0; done < kDeviceRate; done += kBlock) {
      mixer.mix(out.data(), kBlock);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.counters["audio_s_per_cpu_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mix16Voices)->Unit(benchmark::kMillisecond);

// Ten minutes of music streamed frame by frame: the ring never grows past two one-second
// halves. "ring_seconds" is the PCM the stream holds.
void BM_MusicStream(benchmark::State& state) {
  const int frames = 44100 * 600;
  std::string file = "RIFF";
  auto put = [&file](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  put(36 + frames * 4, 4);
  file += "WAVEfmt ";
  for (uint32_t v : {16u, 1u | (2u << 16), 44100u, 176400u, 4u | (16u << 16)}) put(v, 4);
  file += "data";
  put(frames * 4, 4);
  const std::vector<uint8_t> second = sinePcm(44100, 440.0);
  for (int s = 0; s < 600; ++s) file.append(second.begin(), second.end());
  auto files = std::make_shared<const test::FileMap>(test::FileMap{{"bgm.wav", std::move(file)}});

  auto mixer = std::make_shared<CMixer>(kDeviceRate);
  size_t ring = 0;
  for (auto _ : state) {
    auto source = std::make_shared<CWave>();
    auto handle = std::make_shared<test::MemoryFile>(files);
    handle->open("bgm.wav");
    source->open(handle);
    CSoundPlayer player(mixer, [] { return 1u; });
    player.open(source, false);
    player.play(false);
    std::vector<int16_t> out(800 * 2);
    // One minute of 60 Hz frames.
    for (int k = 0; k < 3600; ++k) {
      mixer->mix(out.data(), 800);
      player.update();
    }
    ring = player.bufferSize();
  }
  state.counters["ring_seconds"] = static_cast<double>(ring) / 176400.0;
}
BENCHMARK(BM_MusicStream)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
