// Compiled scenarios: any bytes are read as far as they go, without over-reads.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "script/compiled_scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace velmora;
  // An exact-size copy lets the sanitizer catch any read past the end.
  const std::vector<char> bytes(data, data + size);
  CScenario scenario;
  readCompiledScenario(bytes.data(), bytes.size(), scenario);
  isCompiledScenario(bytes.data(), bytes.size());
  return 0;
}
