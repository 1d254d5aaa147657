// Scenario loading speed on a generated 10 MB scenario: parsing the text form and reading
// the compiled form (bytes/s are counted on the text size for both, so they compare).

#include <benchmark/benchmark.h>

#include <string>

#include "file/process_state.h"
#include "script/compiled_scenario.h"
#include "script/velmora_parser.h"

namespace velmora {
namespace {

// Text lines, tags with parameters, comments, labels and blocks in a typical mix.
std::string makeScenario(std::size_t bytes) {
  std::string text;
  // The loop stops only after the scene that crosses the requested size, so the text can run up to
  // one scene past it; the extra 512 bytes are headroom for that overshoot.
  text.reserve(bytes + 512);
  for (int i = 0; text.size() < bytes; ++i) {
    const std::string n = std::to_string(i);
    text += "*scene" + n + "\n";
    text += "; scene " + n + " begins here\n";
    text += "[bg file=\"bg/room" + std::to_string(i % 7) + ".png\" time=500 layer=base]\n";
    text += "[chara id=alice pose=smile x=320 y=$f.y" + n + "]\n";
    text += "「今日はいい天気ですね。散歩に行きませんか？」[r]\n";
    text += "The quick brown fox jumps over the lazy dog, line " + n + ".[p]\n";
    text += "[if estimate=$f.flag" + n + "==1]  // remember the choice\n";
    text += "　彼女は少し考えてから、小さくうなずいた。[l][r]\n";
    text += "[else]\n[var name=f.count data=$f.count+1]\n[/if]\n";
    text += "/* voice and sound */[splay file=se" + n + ".ogg loop=0][voice file=v" + n + "]\n\n";
  }
  return text;
}

const std::string& scenarioText() {
  // 10 << 20 is 10,485,760 bytes. The function-local static builds the text once, on the first
  // call, and both benchmarks share it. That first call comes before each timing loop, so
  // generation is never timed.
  static const std::string text = makeScenario(10 << 20);
  return text;
}

CScenario parseOnce(const std::string& text) {
  CVelmoraParser parser(std::shared_ptr<const CIni>{});
  parser.setText(text.c_str());
  parser.parse();
  // The tags and labels are moved out of the parser, which is then discarded.
  return {std::move(parser.tags()), std::move(parser.labels())};
}

void BM_ParseText(benchmark::State& state) {
  // UTF-8 matches the encoding of the Japanese lines in the generated text.
  setProgramCharset(kCharsetUtf8);
  const std::string& text = scenarioText();
  for (auto _ : state) {
    CScenario scenario = parseOnce(text);
    benchmark::DoNotOptimize(scenario.tags.data());
  }
  // A parse that finishes 10 MiB in 50 ms reports about 200 MiB/s.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseText)->Unit(benchmark::kMillisecond);

void BM_ReadCompiled(benchmark::State& state) {
  setProgramCharset(kCharsetUtf8);
  const std::string& text = scenarioText();
  // Parsing and writing happen once, outside the timing loop, so only the reading is measured.
  const std::string compiled = writeCompiledScenario(parseOnce(text));
  state.counters["compiled_MB"] = static_cast<double>(compiled.size()) / (1 << 20);
  for (auto _ : state) {
    CScenario scenario;
    // Each iteration fills a fresh scenario, so no tags are left over from the previous read.
    readCompiledScenario(compiled.data(), compiled.size(), scenario);
    benchmark::DoNotOptimize(scenario.tags.data());
  }
  // This counts the text size, not the compiled size, so the MiB/s figure compares with
  // BM_ParseText.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadCompiled)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
