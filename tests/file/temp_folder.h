#pragma once
// A uniquely named folder under the system temporary folder, removed with its content.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "file/host_path.h"

namespace velmora::test {

class TempFolder final {
 public:
  TempFolder() {
    static std::atomic<int> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = std::filesystem::temp_directory_path() /
            ("velmora-file-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The folder as an engine path prefix (UTF-8 host folders pass through unchanged).
  std::string str() const { return path_.string(); }

  void write(const std::string& relative, const std::string& content) const {
    const auto file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
    clearHostPathCache();  // written behind the engine's back, as a game never is
  }

 private:
  std::filesystem::path path_;
};

}  // namespace velmora::test
