#include "file/file_copy.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "file/file_functions.h"
#include "file/host_path.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

constexpr int32_t kChunk = 1 << 20;

// A new file in the folder of `hostFile` that nothing else uses (a short name, so a dst
// name near the length limit still has one); null when none can be made.
std::FILE* createBeside(const std::string& hostFile, std::string& tempName) {
  const size_t slash = hostFile.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : hostFile.substr(0, slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempName = folder + ".velmora-copy-" + std::to_string(attempt);
    // "x": never an existing file, nor a link planted under that name.
    if (std::FILE* out = std::fopen(tempName.c_str(), "wbx")) return out;
    std::error_code error;
    if (!fs::exists(fs::symlink_status(tempName, error))) break;  // not a name clash
  }
  tempName.clear();
  return nullptr;
}

// Copies `size` bytes from source to out. True on failure.
bool copyBytes(CFile& source, int64_t size, std::FILE* out) {
  std::vector<char> buffer(static_cast<size_t>(std::min<int64_t>(size, kChunk)));
  int64_t remaining = size;
  while (remaining > 0) {
    const auto wanted = static_cast<int32_t>(std::min<int64_t>(remaining, kChunk));
    const int32_t got = source.read(buffer.data(), wanted);
    if (got <= 0) break;  // a source shorter than it claimed ends the copy
    if (std::fwrite(buffer.data(), 1, static_cast<size_t>(got), out) != static_cast<size_t>(got)) {
      return true;
    }
    remaining -= got;
  }
  return false;
}

}  // namespace

FileCopyResult copyGameFile(CFileFactory& files, const std::string& src, const std::string& dst,
                            int charset) {
  std::shared_ptr<CFile> source = files.create();
  if (!source || source->open(src)) return FileCopyResult::SourceMissing;
  int64_t size = source->getSize();
  if (size < 0) {
    // Only a loose file can be longer than the 32-bit size says (archive entries cannot),
    // so it is read as the plain host file it is.
    auto plain = std::make_shared<CFile>();
    plain->setCharset(source->getCharset());
    if (!plain->open(src)) {
      size = plain->getHostFileSize();
      source = std::move(plain);
    }
  }

  std::string target;
  if (hostFileForWrite(dst, charset, target)) return FileCopyResult::DestinationFailed;
  // A copy onto itself (also through another spelling or a hard link) changes nothing.
  std::error_code error;
  if (fs::equivalent(hostPath(src, source->getCharset()), target, error) && !error) {
    return FileCopyResult::Ok;
  }
  // The copy goes to a file beside dst that replaces it once complete, so dst is never
  // seen half written and a source that is dst under a name not recognised above is
  // read whole before it is replaced.
  std::string temp;
  std::FILE* out = createBeside(target, temp);
  if (!out) return FileCopyResult::DestinationFailed;
  bool failed = copyBytes(*source, std::max<int64_t>(size, 0), out);
  // A full disk may only show when the buffered tail is flushed.
  if (std::fclose(out) != 0) failed = true;
  if (!failed) {
    fs::rename(temp, target, error);
    failed = static_cast<bool>(error);
  }
  if (failed) fs::remove(temp, error);
  forgetHostFolder(fs::path(target).parent_path().string());
  return failed ? FileCopyResult::DestinationFailed : FileCopyResult::Ok;
}

}  // namespace velmora
