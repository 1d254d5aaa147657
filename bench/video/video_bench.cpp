// A 1280 x 720, 30 fps Theora video layer: what the main thread pays to take a decoded
// frame into the layer's surface, and how much of a core the decoding thread uses while
// the video plays in real time under a 60 Hz frame loop. Goals: under 2 ms a frame taken,
// and under half a core.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include "engine/memory_files.h"
#include "render/memory_surface.h"
#include "video/theora.h"

namespace velmora {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFrames = 90;

void appendPages(ogg_stream_state& stream, std::string& out, bool flush) {
  ogg_page page;
  while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
    out.append(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
  }
}

// Three seconds of moving colour gradients with some grain, encoded at a quality a game
// would ship, with a key frame every second.
const std::string& benchVideo() {
  static const std::string video = [] {
    th_info info;
    th_info_init(&info);
    info.frame_width = info.pic_width = kWidth;
    info.frame_height = info.pic_height = kHeight;
    info.fps_numerator = 30;
    info.fps_denominator = 1;
    info.pixel_fmt = TH_PF_420;
    info.quality = 40;
    info.keyframe_granule_shift = 6;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    th_info_clear(&info);
    ogg_uint32_t keyframes = 30;
    th_encode_ctl(encoder, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &keyframes, sizeof(keyframes));
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);
    th_comment comment;
    th_comment_init(&comment);
    std::string out;
    ogg_packet packet;
    bool first = true;
    while (th_encode_flushheader(encoder, &comment, &packet) > 0) {
      ogg_stream_packetin(&stream, &packet);
      if (first) appendPages(stream, out, true);
      first = false;
    }
    appendPages(stream, out, true);
    th_comment_clear(&comment);
    std::vector<uint8_t> y(size_t(kWidth) * kHeight), cb(y.size() / 4), cr(y.size() / 4);
    uint32_t noise = 12345;
    for (int f = 0; f < kFrames; ++f) {
      for (int row = 0; row < kHeight; ++row) {
        for (int x = 0; x < kWidth; ++x) {
          noise = noise * 1103515245u + 12345u;
          y[size_t(row) * kWidth + size_t(x)] =
              static_cast<uint8_t>(((x + 4 * f) / 5 + row / 3 + ((noise >> 16) & 7)) & 0xFF);
        }
      }
      for (int row = 0; row < kHeight / 2; ++row) {
        for (int x = 0; x < kWidth / 2; ++x) {
          cb[size_t(row) * (kWidth / 2) + size_t(x)] = static_cast<uint8_t>((x + f) & 0xFF);
          cr[size_t(row) * (kWidth / 2) + size_t(x)] = static_cast<uint8_t>((row * 2 + f) & 0xFF);
        }
      }
      th_ycbcr_buffer planes;
      planes[0] = {kWidth, kHeight, kWidth, y.data()};
      planes[1] = {kWidth / 2, kHeight / 2, kWidth / 2, cb.data()};
      planes[2] = {kWidth / 2, kHeight / 2, kWidth / 2, cr.data()};
      th_encode_ycbcr_in(encoder, planes);
      while (th_encode_packetout(encoder, f + 1 == kFrames, &packet) > 0) {
        ogg_stream_packetin(&stream, &packet);
        appendPages(stream, out, false);
      }
    }
    appendPages(stream, out, true);
    ogg_stream_clear(&stream);
    th_encode_free(encoder);
    return out;
  }();
  return video;
}

std::shared_ptr<CFile> openBenchVideo() {
  auto files = std::make_shared<test::MemoryFileFactory>(test::FileMap{{"v.ogv", benchVideo()}});
  std::shared_ptr<CFile> file = files->create();
  file->open("v.ogv");
  return file;
}

double cpuSeconds(clockid_t clock) {
  timespec time{};
  clock_gettime(clock, &time);
  return double(time.tv_sec) + double(time.tv_nsec) * 1e-9;
}

// The main thread's share: one update that takes a frame the decoder already finished.
void BM_TheoraTakeFrame(benchmark::State& state) {
  uint32_t now = 1000;
  auto surface = std::make_shared<CSurface>();
  CTheora video([&now] { return now; });
  if (video.open(openBenchVideo(), surface, true)) {
    state.SkipWithError("the benchmark video does not open");
    return;
  }
  video.update();
  int64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    now += 34;  // one frame on
    while (video.decodedFrame() < video.requestedFrame()) std::this_thread::yield();
    state.ResumeTiming();
    video.update();
    ++frames;
  }
  state.counters["frames"] = double(frames);
}
BENCHMARK(BM_TheoraTakeFrame)->Unit(benchmark::kMillisecond)->Iterations(150);

// Real-time playback under a 60 Hz loop: the process's CPU time less the main thread's is
// the decoding thread's, over the playing time of the frames it decoded (on a loaded
// machine the loop may fall behind the wall clock, which must not flatter the figure).
void BM_TheoraDecodingThreadShare(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point origin = Clock::now();
  auto millis = [origin] {
    return uint32_t(
        1000 +
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - origin).count());
  };
  double share = 0.0;
  for (auto _ : state) {
    auto surface = std::make_shared<CSurface>();
    CTheora video(millis);
    if (video.open(openBenchVideo(), surface, true)) {
      state.SkipWithError("the benchmark video does not open");
      return;
    }
    const double process0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double main0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const Clock::time_point start = Clock::now();
    for (int tick = 1; tick <= 180; ++tick) {  // three seconds at 60 Hz
      video.update();
      std::this_thread::sleep_until(start + std::chrono::microseconds(16667 * tick));
    }
    const double decoder = (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0) -
                           (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - main0);
    const double played = double(video.decodedFrame() + 1) * video.msPerFrame() / 1000.0;
    share = played > 0.0 ? decoder / played : 0.0;
  }
  state.counters["decoder_core_share"] = share;
  state.counters["goal_below"] = 0.5;
}
BENCHMARK(BM_TheoraDecodingThreadShare)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
