#pragma once
// The whole content of a file a test wrote or a run left behind.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace velmora::test {

// Empty when the file cannot be opened.
inline std::string slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace velmora::test
