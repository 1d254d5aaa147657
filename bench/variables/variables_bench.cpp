// Expression evaluation as the interpreter uses it: conditions of if/elseif/loop and
// "$name" tag parameters.

#include <benchmark/benchmark.h>

#include <string>

#include "variables/velmora_variables.h"

namespace {

// The store is built once, on the first call, and every benchmark in this file shares it.
velmora::CVelmoraVariables& store() {
  static velmora::CVelmoraVariables vars;
  static bool ready = false;
  if (!ready) {
    // The single quote is registered here, and the string literal 'x' in
    // BM_EvaluateArithmeticAndStrings uses it.
    vars.addQuote('\'');
    // A store of realistic size, so lookups hash into a populated table.
    for (int i = 0; i < 2000; ++i) vars.setInt("f.var" + std::to_string(i), i);
    for (int i = 0; i < 500; ++i) vars.setInt("g.var" + std::to_string(i), i);
    // With f.count at 5 and g.flag at 1, the tested condition is true: 5>3 and 1==1.
    vars.setInt("f.count", 5);
    vars.setInt("g.flag", 1);
    vars.setString("f.name", "Velmora");
    ready = true;
  }
  return vars;
}

void BM_EvaluateCondition(benchmark::State& state) {
  auto& vars = store();
  for (auto _ : state) benchmark::DoNotOptimize(vars.evaluate("f.count>3&&g.flag==1"));
}
BENCHMARK(BM_EvaluateCondition);

void BM_EvaluateConditionInMacro(benchmark::State& state) {
  auto& vars = store();
  // The frame is pushed before the loop and popped after it. Later benchmarks therefore see the
  // store without the extra frame.
  vars.pushFrame();
  vars.topFrame()->setString("n", "4");
  for (auto _ : state) benchmark::DoNotOptimize(vars.evaluate("f.count>3&&g.flag==1"));
  vars.popFrame();
}
BENCHMARK(BM_EvaluateConditionInMacro);

void BM_DereferenceName(benchmark::State& state) {
  auto& vars = store();
  for (auto _ : state) benchmark::DoNotOptimize(vars.evaluate("f.name"));
}
BENCHMARK(BM_DereferenceName);

void BM_DereferenceIntegerName(benchmark::State& state) {
  auto& vars = store();
  for (auto _ : state) benchmark::DoNotOptimize(vars.evaluate("f.count"));
}
BENCHMARK(BM_DereferenceIntegerName);

void BM_EvaluateArithmeticAndStrings(benchmark::State& state) {
  auto& vars = store();
  for (auto _ : state) {
    // The arithmetic part gives (5*3+7)%5 = 22%5 = 2 before the string concatenation.
    benchmark::DoNotOptimize(vars.evaluate("(f.count*3+7)%5 + 'x' + f.var(f.count)"));
  }
}
BENCHMARK(BM_EvaluateArithmeticAndStrings);

}  // namespace

BENCHMARK_MAIN();
