/*
 * Gives each test its own temporary folder as the current folder, with the root pack set to
 * root.pfs and the pack and host-path caches emptied. TearDown undoes this in reverse and clears
 * the caches again, so no cached index or path outlives its folder. The writers clear the
 * host-path cache after creating a file so the next lookup sees it.
 */
#include "pack/pack_test_support.h"

#include <fstream>
#include <random>

#include "file/host_path.h"
#include "file/process_state.h"
#include "pack/pack_registry.h"
#include "pack/pack_writer.h"

namespace velmora {

namespace fs = std::filesystem;

void PackTest::SetUp() {
  folder_ = std::make_unique<test::TempFolder>();
  dir_ = folder_->path();
  previous_ = fs::current_path();
  fs::current_path(dir_);
  setPackPath("root.pfs");
  clearPackCache();
  clearHostPathCache();
}

void PackTest::TearDown() {
  // The previous folder is restored before folder_ is reset, so the scratch folder is no longer
  // current when it is removed.
  fs::current_path(previous_);
  folder_.reset();
  setPackPath("");
  clearPackCache();
  clearHostPathCache();
}

void PackTest::writeArchive(const std::string& path, int version,
                            const std::map<std::string, std::string>& entries) {
  CPackWriter writer;
  for (const auto& [name, bytes] : entries) writer.addData(name, bytes);
  std::string error;
  // An ASSERT here ends only this helper; the calling test keeps running after a failed write.
  ASSERT_FALSE(writer.write(path, version, &error)) << error;
  clearHostPathCache();
}

void PackTest::writeLoose(const std::string& path, const std::string& bytes) {
  fs::path host(path);
  if (host.has_parent_path()) fs::create_directories(host.parent_path());
  std::ofstream(host, std::ios::binary) << bytes;
  clearHostPathCache();
}

// Loops until read returns zero or a negative count, so an empty entry gives an empty string after
// a single call.
std::string PackTest::readAll(CFile& file, int32_t step) {
  std::string out;
  std::string block(static_cast<std::size_t>(step), '\0');
  while (true) {
    const int32_t got = file.read(block.data(), step);
    if (got <= 0) break;
    out.append(block.data(), static_cast<std::size_t>(got));
  }
  return out;
}

std::string PackTest::fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string patternBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

}  // namespace velmora
