#pragma once
// A fresh folder under the system's temporary folder for one test, removed with its
// content. Names are unique per process and per folder, so parallel tests never meet.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace velmora::test {

class TempFolder final {
 public:
  TempFolder() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("velmora-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  // The path of `relative` inside the folder, nothing created.
  std::filesystem::path operator/(const std::string& relative) const { return path_ / relative; }
  // Writes `content` to the file at `relative`, creating its folders; returns its path.
  // Code that caches host paths must be told about files written behind its back.
  std::string write(const std::string& relative, const std::string& content = {}) const {
    const std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
    return file.string();
  }

 private:
  std::filesystem::path path_;
};

}  // namespace velmora::test
