// The cost of Lua in the interpreter: a calllua of an empty function, and what an installed
// tag filter adds to every executed tag (with no entry for it, and with an entry that lets
// it pass).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "config/dynamic_variables.h"
#include "engine/memory_files.h"
#include "engine/velmora.h"
#include "file/process_state.h"
#include "lua/lua_host.h"

namespace velmora {
namespace {

// An engine stopped in its boot scenario, with `setup` run in its Lua host.
std::unique_ptr<CVelmora> stoppedEngine(const std::string& setup) {
  setProgramCharset(kCharsetUtf8);
  CDynamicVariables::instance().setString("ini.Boot", "main.iet");
  auto engine = std::make_unique<CVelmora>(
      std::make_shared<test::MemoryFileFactory>(test::FileMap{{"main.iet", "[stop]\n"}}), nullptr);
  engine->init(false);
  engine->update(1000);
  if (!engine->lua().runChunk(setup).empty()) return nullptr;
  return engine;
}

void BM_CallLuaEmptyFunction(benchmark::State& state) {
  auto engine = stoppedEngine("function empty() end");
  const CScriptBlock tag("calllua", {{"function", "empty"}}, 1);
  for (auto _ : state) engine->execute(tag, false);
  if (engine->lua().callFunction("empty", {})) state.SkipWithError("empty() is missing");
}
BENCHMARK(BM_CallLuaEmptyFunction);

void BM_CallLuaDottedNameWithParameters(benchmark::State& state) {
  auto engine = stoppedEngine("menu = {open = function(e, p) end}");
  const CScriptBlock tag("calllua", {{"function", "menu.open"}, {"page", "3"}, {"mode", "a"}}, 1);
  for (auto _ : state) engine->execute(tag, false);
}
BENCHMARK(BM_CallLuaDottedNameWithParameters);

// A cheap tag of the interpreter: the reference the filter cases are compared with.
constexpr const char* kNoFilter = "";
constexpr const char* kFilterWithoutEntry =
    "function setup(e) e:setTagFilter({jump = function() return 1 end}) end";
constexpr const char* kFilterPassing =
    "function setup(e) e:setTagFilter({var = function(e, p) return 0 end}) end";

void BM_VarTag(benchmark::State& state, const char* filter) {
  auto engine = stoppedEngine(filter);
  if (*filter != '\0' && engine->lua().callFunction("setup", {})) {
    state.SkipWithError("the filter was not installed");
    return;
  }
  const CScriptBlock tag("var", {{"name", "f.a"}, {"data", "1"}}, 1);
  for (auto _ : state) engine->execute(tag, false);
}
BENCHMARK_CAPTURE(BM_VarTag, no_filter, kNoFilter);
BENCHMARK_CAPTURE(BM_VarTag, filter_without_entry, kFilterWithoutEntry);
BENCHMARK_CAPTURE(BM_VarTag, filter_entry_passing, kFilterPassing);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
