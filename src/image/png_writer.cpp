/*
 * Turns surfaces into PNG files by encoding into memory with CPng and then writing the bytes,
 * either through the save-folder path helpers or directly with stdio.
 */
#include "image/png_writer.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "file/save_path.h"

namespace velmora {

namespace {

// The encoder's buffer starts at this size: thumbnails and layer exports usually fit.
constexpr size_t kPngBufferSize = 102400;

}  // namespace

bool writePngToSaveFolder(ISurface& surface, const std::string& saveFolder, const std::string& name,
                          int charset, bool& badName) {
  badName = false;
  std::string path;
  // A name refused by savePathFor sets badName and writes nothing.
  if (savePathFor(saveFolder, name, charset, "png", path)) {
    badName = true;
    return true;
  }
  std::vector<uint8_t> bytes;
  bytes.reserve(kPngBufferSize);
  CPng png;
  if (png.encode(surface, bytes, {})) return true;
  return writeSaveFile(path, bytes.data(), bytes.size(), charset);
}

bool writePngFile(ISurface& surface, const std::string& hostPath, const CPng::Comments& comments) {
  std::vector<uint8_t> bytes;
  CPng png;
  if (png.encode(surface, bytes, comments)) return true;
  std::FILE* f = std::fopen(hostPath.c_str(), "wb");
  if (!f) return true;
  const bool failed = std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size();
  // fclose runs even after a short write, and either failure makes the result true.
  return (std::fclose(f) != 0) || failed;
}

}  // namespace velmora
