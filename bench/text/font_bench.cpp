// Glyph renderer figures with the Japanese font package's face at size 24: a cached glyph,
// a new glyph rasterised into the atlas (in fresh page memory as in a game, and in page
// memory already backed, which leaves the engine's own work), FreeType's own load-and-render
// of the same characters (the ratios are printed at the end), and the memory of 3,000
// cached glyphs.
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "display/display_renderer.h"
#include "file/process_state.h"
#include "platform/platform.h"
#include "render/memory_surface.h"
#include "text/font/font_renderer.h"
#include "text/font/free_type_font.h"
#include "text/font/glyph_cache.h"

namespace velmora {
namespace {

std::string fontFile() { return platform::fontFileForFamily("IPAexGothic"); }

// An atlas page whose memory the system has already backed when the engine gets it: the
// first write to each fresh memory page is left out of the timing.
class BackedPage final : public CSurface {
 public:
  explicit BackedPage(benchmark::State& state) : state_(state) {}
  bool create(int32_t width, int32_t height, int32_t format, bool renderTarget) override {
    state_.PauseTiming();
    const bool failed = CSurface::create(width, height, format, renderTarget);
    if (!failed) std::memset(getRow(0), 0xFF, static_cast<std::size_t>(getByteSize()));
    state_.ResumeTiming();
    return failed;
  }

 private:
  benchmark::State& state_;
};

// Makes atlas pages for every benchmark. Pages are plain memory surfaces, as the software
// renderer makes them, except while a benchmark asks for backed pages. (Atlases are
// process-wide, so all benchmarks share the one renderer that made the size's atlas.)
class PageRenderer final : public IDisplayRenderer {
 public:
  void clear() override {}
  std::shared_ptr<ISurface> getRenderTarget() const override { return nullptr; }
  void setRenderTarget(std::shared_ptr<ISurface>) override {}
  std::shared_ptr<ILayer> createLayer() override { return nullptr; }
  std::shared_ptr<ISurface> createSurface() override {
    if (backing_ != nullptr) return std::make_shared<BackedPage>(*backing_);
    return std::make_shared<CSurface>();
  }
  void setBacking(benchmark::State* state) { backing_ = state; }

 private:
  benchmark::State* backing_ = nullptr;
};

const std::shared_ptr<PageRenderer>& pageRenderer() {
  static const auto renderer = std::make_shared<PageRenderer>();
  return renderer;
}

std::unique_ptr<CFontRenderer> makeRenderer(const std::string& file) {
  setProgramCharset(kCharsetUtf8);
  auto font = std::make_shared<CFreeTypeFont>(nullptr);
  auto renderer =
      std::make_unique<CFontRenderer>(std::vector<std::shared_ptr<CFont>>{font}, pageRenderer());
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

// Text colours never used before in this process. The glyph cache lives as long as the
// process, so a colour that restarted with every run would make later runs and repetitions
// cache hits.
uint32_t freshColor() {
  static uint32_t next = 0x10000;
  return next++ & 0xFFFFFF;
}

// Every iteration is a new key (a new text colour), so every glyph is rasterised and packed;
// pages fill up and turn over as they do in a game, one new page per few hundred glyphs.
void newGlyphs(benchmark::State& state) {
  auto renderer = makeRenderer(fontFile());
  if (!renderer) return state.SkipWithError("no Japanese font installed");
  int64_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(renderer->renderGlyph(kanji(i++), freshColor(), 0, 0));
}

// As in a game: each glyph's share of a page is memory the process touches for the first
// time, so this includes what the system charges for backing fresh memory.
void BM_NewGlyph(benchmark::State& state) { newGlyphs(state); }
BENCHMARK(BM_NewGlyph);

// The engine's own work for a new glyph: the same, with page memory the system has already
// backed (pages are still made, cleared and drawn into within the timing). FreeType's side
// draws into one reused buffer, so this is the figure to compare with it.
void BM_NewGlyphBackedPages(benchmark::State& state) {
  pageRenderer()->setBacking(&state);
  newGlyphs(state);
  pageRenderer()->setBacking(nullptr);
}
BENCHMARK(BM_NewGlyphBackedPages);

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
    const uint32_t color = freshColor();
    for (int i = 0; i < 3000; ++i) renderer->renderGlyph(kanji(i), color, 0, 0x654321);
    const int64_t pages = CFontRenderer::atlasByteCount() - pagesBefore;
    // An unordered_map node: key, cell, the next pointer and the cached hash, plus a bucket.
    const int64_t entries = static_cast<int64_t>(CFontRenderer::glyphCacheSize() - entriesBefore) *
                            (sizeof(CGlyphKey) + sizeof(CFontRenderer::CClippedSurface) + 24);
    state.counters["MB"] = static_cast<double>(pages + entries) / (1024.0 * 1024.0);
  }
}
BENCHMARK(BM_Memory3000Glyphs)->Iterations(1);

// Keeps the per-glyph CPU times so the ratio to FreeType can be printed after the run (CPU
// time, as the machine may be busy with other work). With repetitions the medians are
// compared.
class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string& name = run.run_name.function_name;
      if (run.run_type == Run::RT_Iteration) {
        last_[name] = run.GetAdjustedCPUTime();
      } else if (run.aggregate_name == "median") {
        median_[name] = run.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const double freetype = time("BM_FreeTypeLoadAndRender");
    const char* over = median_.empty() ? "" : ", medians";
    if (const double engine = time("BM_NewGlyphBackedPages"); engine > 0 && freetype > 0)
      std::printf(
          "new glyph into the atlas / FreeType load and render (CPU%s): %.2fx "
          "(target < 1.5x)\n",
          over, engine / freetype);
    if (const double engine = time("BM_NewGlyph"); engine > 0 && freetype > 0)
      std::printf("  the same with the first touch of fresh page memory: %.2fx\n",
                  engine / freetype);
  }

 private:
  double time(const std::string& name) {
    if (auto found = median_.find(name); found != median_.end()) return found->second;
    return last_[name];
  }

  std::map<std::string, double> last_;
  std::map<std::string, double> median_;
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
