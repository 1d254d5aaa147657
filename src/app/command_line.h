#pragma once
// The command line as the engine sees it: one text parsed into an argument map.

#include <map>
#include <string>
#include <vector>

namespace velmora {

using ArgumentMap = std::map<std::string, std::string>;

// Options ("/name" or "-name", optional value) and positional words keyed "0", "1", ...
ArgumentMap parseCommandLine(const std::string& text);

// Joins argv[1..] into one command-line text: an element with a space is wrapped in
// double quotes, or in single quotes when it also holds a double quote. An element that
// starts with '/' and holds another '/' is an absolute path and is quoted the same way,
// so that it stays a value instead of reading as a "/name" option.
std::string joinArguments(const std::vector<std::string>& arguments);

}  // namespace velmora
