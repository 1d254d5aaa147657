#pragma once
// The -dumpvars output: every variable as a `name=value` line, sorted by name, with the
// name and value escaped as C strings ('=' in names too).

#include <map>
#include <string>

namespace velmora {

// Backslash, double quote and control bytes escaped (\n, \r, \t, else three-digit
// octal); bytes from 0x80 up are kept so that game text stays readable.
std::string escapeCString(const std::string& text);
// A name as a C string with '=' escaped too (\075), so that a line's first '=' separates
// the name from the value.
std::string escapeVariableName(const std::string& name);
std::string formatVariableDump(const std::map<std::string, std::string>& variables);
// Writes the dump to path; true on failure.
bool writeVariableDump(const std::map<std::string, std::string>& variables,
                       const std::string& path);

}  // namespace velmora
