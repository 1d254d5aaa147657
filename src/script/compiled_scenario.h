#pragma once
// The compiled scenario form ("VSB"): tag records and labels, already resolved, with no
// directives, comments or block tags left to parse.

#include <cstddef>
#include <string>

#include "script/scenario.h"

namespace velmora {

// True when data (bytes past size count as zero) starts with "VSB", any byte, a zero.
bool isCompiledScenario(const char* data, std::size_t size);
// Reads a compiled scenario into out (replacing it). A file that ends early is read as far
// as it goes; records that would start past the end are not made.
void readCompiledScenario(const char* data, std::size_t size, CScenario& out);
// The compiled form of a scenario; labels come just before the tag they point at.
std::string writeCompiledScenario(const CScenario& scenario);

}  // namespace velmora
