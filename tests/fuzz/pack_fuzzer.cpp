// Pack archive loader: the bytes become an archive file, which is loaded, and every entry
// it offers is read to the end and compared with the bytes its description points at.
// Every input starts from an empty pack registry, so no archive of an earlier input is
// ever reused.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "file/file.h"
#include "pack/pack_file.h"
#include "pack/pack_index.h"
#include "pack/pack_keys.h"
#include "pack/pack_registry.h"

namespace {

// One name per process, the file removed after every input: fuzzing processes running
// side by side share the temporary folder.
const std::string& archivePath() {
  static const std::string path = [] {
    std::random_device random;
    char name[64];
    std::snprintf(name, sizeof name, "velmora_fuzz_pack_%08x%08x.pfs", random(), random());
    return (std::filesystem::temp_directory_path() / name).string();
  }();
  return path;
}

std::string readToEnd(velmora::CPackFile& entry) {
  std::string out;
  char buffer[256];
  for (int32_t got; (got = entry.read(buffer, sizeof buffer)) > 0;) out.append(buffer, got);
  return out;
}

// Every entry reads exactly the stored bytes it describes, descrambled with the key of the
// archive that holds them.
void checkEntries(const uint8_t* data, std::size_t size) {
  const std::string& path = archivePath();
  velmora::CFile file;
  if (file.open(path)) return;
  velmora::CPackFile::CPackFileInfo info;
  info.path = path;
  if (velmora::readPackArchive(file, info, nullptr)) return;
  velmora::CPackFile entry;
  for (const auto& [name, description] : info.entries) {
    const int64_t end = int64_t{description.offset} + description.size;
    if (description.name != path || description.offset < 0 || description.size < 0 ||
        end > static_cast<int64_t>(size)) {
      __builtin_trap();  // the index kept an entry outside the file
    }
    const std::string stored(reinterpret_cast<const char*>(data) + description.offset,
                             static_cast<std::size_t>(description.size));
    entry.setRaw(true);
    if (entry.openEntry(description, name) || readToEnd(entry) != stored) __builtin_trap();
    std::string expected = stored;
    if (info.scrambled) velmora::xorWithKey(expected.data(), expected.size(), info.dataKey, 0);
    entry.setRaw(false);
    if (entry.openEntry(description, name) || readToEnd(entry) != expected) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string& path = archivePath();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  velmora::clearPackCache();
  checkEntries(data, size);
  velmora::clearPackCache();
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  return 0;
}
