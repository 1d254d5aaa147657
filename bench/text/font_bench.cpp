// Glyph renderer figures with the Japanese font package's face at size 24: a cached glyph,
// a new glyph rasterised into the atlas, FreeType's own load-and-render of the same
// characters (the ratio is printed at the end), and the memory of 3,000 cached glyphs.
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "file/process_state.h"
#include "platform/platform.h"
#include "text/font/font_renderer.h"
#include "text/font/free_type_font.h"
#include "text/font/glyph_cache.h"

namespace velmora {
namespace {

std::string fontFile() { return platform::fontFileForFamily("IPAexGothic"); }

std::unique_ptr<CFontRenderer> makeRenderer(const std::string& file) {
  setProgramCharset(kCharsetUtf8);
  auto font = std::make_shared<CFreeTypeFont>(nullptr);
  auto renderer =
      std::make_unique<CFontRenderer>(std::vector<std::shared_ptr<CFont>>{font}, nullptr);
  if (renderer->selectFont(file, 24, false, false, false, false)) return nullptr;
  return renderer;
}

// Kanji from U+4E00 on, cycling through 3,000 of them.
uint16_t kanji(int64_t i) { return static_cast<uint16_t>(0x4E00 + i % 3000); }

void BM_CachedGlyph(benchmark::State& state) {
  auto renderer = makeRenderer(fontFile());
  if (!renderer) return state.SkipWithError("no Japanese font installed");
  for (int i = 0; i < 64; ++i) renderer->renderGlyph(kanji(i), 0xFFFFFF, 0, 0);
  int64_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(renderer->renderGlyph(kanji(i++ & 63), 0xFFFFFF, 0, 0));
}
BENCHMARK(BM_CachedGlyph);

// Every iteration is a new key (a new text colour), so every glyph is rasterised and packed.
void BM_NewGlyph(benchmark::State& state) {
  auto renderer = makeRenderer(fontFile());
  if (!renderer) return state.SkipWithError("no Japanese font installed");
  uint32_t color = 0x10000;
  int64_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(renderer->renderGlyph(kanji(i++), color++, 0, 0));
}
BENCHMARK(BM_NewGlyph);

void BM_FreeTypeLoadAndRender(benchmark::State& state) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) || FT_New_Face(library, fontFile().c_str(), 0, &face))
    return state.SkipWithError("no Japanese font installed");
  FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_CELL, 0, 24 * 64, 0, 0};
  FT_Request_Size(face, &request);
  int64_t i = 0;
  for (auto _ : state) {
    FT_Load_Char(face, kanji(i++), FT_LOAD_NO_HINTING);
    FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
    benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}
BENCHMARK(BM_FreeTypeLoadAndRender);

// Atlas pages plus the cache's entries for 3,000 distinct glyphs at size 24.
void BM_Memory3000Glyphs(benchmark::State& state) {
  auto renderer = makeRenderer(fontFile());
  if (!renderer) return state.SkipWithError("no Japanese font installed");
  for (auto _ : state) {
    const int64_t pagesBefore = CFontRenderer::atlasByteCount();
    const std::size_t entriesBefore = CFontRenderer::glyphCacheSize();
    for (int i = 0; i < 3000; ++i) renderer->renderGlyph(kanji(i), 0x123456, 0, 0x654321);
    const int64_t pages = CFontRenderer::atlasByteCount() - pagesBefore;
    // An unordered_map node: key, cell, the next pointer and the cached hash, plus a bucket.
    const int64_t entries = static_cast<int64_t>(CFontRenderer::glyphCacheSize() - entriesBefore) *
                            (sizeof(CGlyphKey) + sizeof(CFontRenderer::CClippedSurface) + 24);
    state.counters["MB"] = static_cast<double>(pages + entries) / (1024.0 * 1024.0);
  }
}
BENCHMARK(BM_Memory3000Glyphs)->Iterations(1);

// Keeps the per-glyph times so the ratio to FreeType can be printed after the run.
class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const double engine = times_["BM_NewGlyph"];
    const double freetype = times_["BM_FreeTypeLoadAndRender"];
    if (engine > 0 && freetype > 0)
      std::printf("new glyph into the atlas / FreeType load and render: %.2fx (target < 1.5x)\n",
                  engine / freetype);
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  velmora::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
