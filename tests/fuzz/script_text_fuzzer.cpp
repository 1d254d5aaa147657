// Scenario text: the parser must end on any bytes, in both charsets, and its result must
// survive the compiled form unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "config/ini.h"
#include "script/compiled_scenario.h"
#include "script/velmora_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace velmora;
  if (size == 0) return 0;
  const int charset = data[0] & 1 ? 2 : 0;
  static const auto tagIni = [] {
    auto ini = std::make_shared<CIni>(2);
    ini->parse("[msg]\n0=name\n1=text\n[&autoinsert]\n0=target\n1=command\n");
    return std::shared_ptr<const CIni>(ini);
  }();
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  CVelmoraParser parser(data[0] & 2 ? tagIni : nullptr);
  parser.setCharset(charset);
  parser.setText(text.c_str());
  parser.parse();
  CScenario scenario{std::move(parser.tags()), std::move(parser.labels())};

  const std::string compiled = writeCompiledScenario(scenario);
  CScenario back;
  readCompiledScenario(compiled.data(), compiled.size(), back);
  // Parsed text never holds a zero byte, so the compiled form must keep everything.
  if (back.tags != scenario.tags || back.labels != scenario.labels) std::abort();
  return 0;
}
