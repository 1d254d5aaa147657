// Pack archive loader: the bytes become an archive file, which is loaded and every entry
// it offers is read to the end.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "file/file.h"
#include "pack/pack_file.h"
#include "pack/pack_index.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const std::string path =
      (std::filesystem::temp_directory_path() / "velmora_fuzz_pack.pfs").string();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  velmora::CFile file;
  if (file.open(path)) return 0;
  velmora::CPackFile::CPackFileInfo info;
  info.path = path;
  if (velmora::readPackArchive(file, info, nullptr)) return 0;
  velmora::CPackFile entry;
  char buffer[256];
  for (const auto& [name, description] : info.entries) {
    if (entry.openEntry(description, name)) continue;
    while (entry.read(buffer, sizeof buffer) > 0) {
    }
  }
  return 0;
}
