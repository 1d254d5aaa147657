// Message-layer text with the Japanese font package's face at size 24 on a 1280 x 720
// screen: a full page of about 400 characters laid out and drawn once its glyphs are
// cached, and one more character added to a page and laid out.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "display/matrix_2d.h"
#include "file/process_state.h"
#include "platform/platform.h"
#include "render/gdi_renderer.h"
#include "text/font/font_renderer.h"
#include "text/font/free_type_font.h"
#include "text/linkable_text_layer.h"
#include "text/text_chars.h"

namespace velmora {
namespace {

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 720;

// 400 characters of ordinary prose: kana, kanji and punctuation.
std::string pageText() {
  const std::string sentence =
      "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめ"
      "した所でニャーニャー泣いていた事だけは記憶している。";
  std::string text;
  const std::vector<std::string> chars = splitTextChars(sentence, kCharsetUtf8);
  for (std::size_t i = 0; i < 400; ++i) text += chars[i % chars.size()];
  return text;
}

struct TextScene {
  std::shared_ptr<CGdiRenderer> gdi = std::make_shared<CGdiRenderer>();
  std::shared_ptr<CLinkableTextLayer> layer;
  bool ok = false;

  TextScene() {
    setProgramCharset(kCharsetUtf8);
    const std::string file = platform::fontFileForFamily("IPAexGothic");
    if (file.empty() || gdi->initializeOffscreen(kScreenWidth, kScreenHeight)) return;
    auto font = std::make_shared<CFreeTypeFont>(nullptr);
    auto fonts = std::make_shared<CFontRenderer>(std::vector<std::shared_ptr<CFont>>{font}, gdi);
    layer = std::make_shared<CLinkableTextLayer>(fonts, gdi);
    CTextProperty p = layer->getProperty();
    p.face = p.rubyFace = file;
    p.size = 24;
    p.rubySize = 10;
    p.left = p.top = 20.0f;
    p.width = kScreenWidth - 40;
    p.height = kScreenHeight - 40;
    layer->setProperty(p);
    ok = true;
  }
  void draw() {
    gdi->beginFrame();
    gdi->setRenderTarget(nullptr);
    gdi->clear();
    layer->draw(CMatrix2D(), 1.0f);
    layer->commitDirtyFlags();
    gdi->endFrame();
  }
};

TextScene& scene() {
  static TextScene s;
  return s;
}

void BM_FullPageLayoutAndDraw(benchmark::State& state) {
  TextScene& s = scene();
  if (!s.ok) {
    state.SkipWithError("the IPAexGothic face is not installed");
    return;
  }
  const std::string text = pageText();
  // The first page caches every glyph.
  s.layer->clearTextNow();
  if (s.layer->addText(text) < 0) state.SkipWithError("the page does not hold the text");
  s.draw();
  for (auto _ : state) {
    s.layer->clearTextNow();
    s.layer->addText(text);
    s.draw();
  }
  state.counters["chars"] = static_cast<double>(s.layer->getCharCount());
}
BENCHMARK(BM_FullPageLayoutAndDraw)->Unit(benchmark::kMillisecond);

void BM_OneMoreChar(benchmark::State& state) {
  TextScene& s = scene();
  if (!s.ok) {
    state.SkipWithError("the IPAexGothic face is not installed");
    return;
  }
  const std::string text = pageText();
  const std::vector<std::string> chars = splitTextChars(text, kCharsetUtf8);
  // Pages start 300 characters in and take 100 more before the next one is set up.
  const std::size_t start = 300;
  std::string head;
  for (std::size_t i = 0; i < start; ++i) head += chars[i];
  std::size_t next = chars.size();
  for (auto _ : state) {
    if (next == chars.size()) {
      state.PauseTiming();
      s.layer->clearTextNow();
      s.layer->addText(head);
      s.layer->layoutText();
      next = start;
      state.ResumeTiming();
    }
    s.layer->addText(chars[next++]);
    s.layer->layoutText();
  }
}
BENCHMARK(BM_OneMoreChar)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
