/*
 * Builds an MJA file from a folder of JPEG frames. mjaCommand takes an optional -r rate and sorts
 * the folder's JPEGs into colour frames and "_a" alpha images, keyed by stem. Alpha is all or
 * nothing: once any alpha file exists, every frame must have one. The output is "MJA", a one-byte
 * alpha flag and the 32-bit rate, then for each frame in stem order a 32-bit length and the colour
 * JPEG, followed the same way by its alpha JPEG when present. The whole file is assembled in
 * memory and written once.
 */
#include "mja_command.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace velmora::tool {

namespace {

namespace fs = std::filesystem;

// One output frame; alpha stays empty unless a matching "_a" file is found.
struct TFrameFiles {
  fs::path color;
  fs::path alpha;
};

bool isJpeg(const fs::path& path) {
  std::string ext = path.extension().string();
  // The unsigned char cast keeps bytes above 0x7F from reaching tolower as negative values, so
  // "A.JPG" and "b.Jpeg" both match.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".jpg" || ext == ".jpeg";
}

// Least significant byte first: 30 becomes the bytes 1E 00 00 00.
void putUint32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// True when the file cannot be read or is not a JPEG (the player would refuse the frame).
bool readJpeg(const fs::path& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return true;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Only the FF D8 start marker is checked; the rest of the image is copied unexamined.
  if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
      static_cast<unsigned char>(bytes[1]) != 0xD8) {
    return true;
  }
  // Sizes are 32-bit in the file.
  return bytes.size() > UINT32_MAX;
}

int usage() {
  std::fprintf(stderr, "usage: velmora-tool mja [-r FPS] OUT.mja DIR\n");
  return 2;
}

}  // namespace

int mjaCommand(const std::vector<std::string>& args) {
  uint32_t fps = 30;
  size_t at = 0;
  // -r is recognised only as the first word.
  if (args.size() >= 2 && args[0] == "-r") {
    try {
      // stol stops at the first non-digit, so "12x" gives 12; text with no leading number throws
      // and ends in usage.
      const long value = std::stol(args[1]);
      if (value <= 0 || value > 1000) return usage();
      fps = static_cast<uint32_t>(value);
    } catch (const std::exception&) {
      return usage();
    }
    at = 2;
  }
  if (args.size() != at + 2) return usage();
  const fs::path out = args[at];
  const fs::path dir = args[at + 1];
  std::error_code error;
  if (!fs::is_directory(dir, error)) {
    std::fprintf(stderr, "velmora-tool mja: %s is not a folder\n", dir.string().c_str());
    return 1;
  }
  // Frames by stem; "name_a" belongs to "name".
  std::map<std::string, TFrameFiles> frames;
  // Alpha files are held back until every colour frame is known, because directory order is
  // unspecified.
  std::vector<fs::path> alphas;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir, error)) {
    if (!entry.is_regular_file() || !isJpeg(entry.path())) continue;
    const std::string stem = entry.path().stem().string();
    // "0001_a.jpg" is the alpha of "0001"; a bare "_a.jpg" has a two-character stem and counts as
    // a colour frame.
    if (stem.size() > 2 && stem.compare(stem.size() - 2, 2, "_a") == 0) {
      alphas.push_back(entry.path());
    } else {
      frames[stem].color = entry.path();
    }
  }
  for (const fs::path& alpha : alphas) {
    const std::string stem = alpha.stem().string();
    const auto frame = frames.find(stem.substr(0, stem.size() - 2));
    if (frame == frames.end()) {
      std::fprintf(stderr, "velmora-tool mja: %s has no colour frame\n", alpha.string().c_str());
      return 1;
    }
    frame->second.alpha = alpha;
  }
  if (frames.empty()) {
    std::fprintf(stderr, "velmora-tool mja: no JPEG frames in %s\n", dir.string().c_str());
    return 1;
  }
  // A single alpha file makes alpha mandatory for every frame, which is enforced at the frame
  // loop.
  const bool withAlpha = !alphas.empty();
  std::string data = "MJA";
  data.push_back(static_cast<char>(withAlpha ? 1 : 0));
  putUint32(data, fps);
  std::string bytes;
  // std::map orders stems by byte comparison, so "10" comes before "9"; zero-padded names keep
  // numeric order.
  for (const auto& [stem, files] : frames) {
    if (withAlpha && files.alpha.empty()) {
      std::fprintf(stderr, "velmora-tool mja: frame %s has no alpha image\n",
                   files.color.string().c_str());
      return 1;
    }
    // Colour bytes come before alpha bytes; the empty alpha path is skipped when the file has no
    // alpha.
    for (const fs::path& path : {files.color, files.alpha}) {
      if (path.empty()) continue;
      if (readJpeg(path, bytes)) {
        std::fprintf(stderr, "velmora-tool mja: %s is not a readable JPEG\n",
                     path.string().c_str());
        return 1;
      }
      // The cast cannot truncate, because readJpeg refuses sizes above UINT32_MAX.
      putUint32(data, static_cast<uint32_t>(bytes.size()));
      data += bytes;
    }
  }
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  if (!file || !file.write(data.data(), static_cast<std::streamsize>(data.size())) ||
      !file.flush()) {
    std::fprintf(stderr, "velmora-tool mja: cannot write %s\n", out.string().c_str());
    return 1;
  }
  std::printf("%zu frames%s at %u fps\n", frames.size(), withAlpha ? " with alpha" : "", fps);
  return 0;
}

}  // namespace velmora::tool
