/*
 * Maps a save name to a host file through savePathFor, which refuses names that leave the save
 * folder, then either writes the bytes with platform::writeFileDurably or reads the whole file
 * with an ifstream. Both functions return true on failure with a short reason in error.
 */
#include "save/save_file_io.h"

#include <fstream>

#include "file/file_functions.h"
#include "file/host_path.h"
#include "file/save_path.h"
#include "platform/durable_file.h"

namespace velmora {

namespace {

constexpr const char* kNameRefused = "name leaves the save folder";

}  // namespace

bool writeSaveFileDurably(const std::string& saveFolder, const std::string& name,
                          const std::vector<uint8_t>& bytes, int charset, std::string& error) {
  std::string enginePath;
  if (savePathFor(saveFolder, name, charset, "", enginePath)) {
    error = kNameRefused;
    return true;
  }
  std::string hostFile;
  if (hostFileForWrite(enginePath, charset, hostFile)) {
    error = kNameRefused;
    return true;
  }
  if (platform::writeFileDurably(hostFile, bytes.data(), bytes.size(), error)) return true;
  // The folder listing may now miss the new file.
  const std::size_t slash = hostFile.find_last_of('/');
  // The cached listing of the folder holding the file is dropped, so the next listing sees the new
  // file.
  if (slash != std::string::npos) forgetHostFolder(hostFile.substr(0, slash));
  return false;
}

bool readSaveFile(const std::string& saveFolder, const std::string& name, int charset,
                  std::vector<uint8_t>& bytes, std::string& error) {
  std::string enginePath;
  if (savePathFor(saveFolder, name, charset, "", enginePath)) {
    error = kNameRefused;
    return true;
  }
  std::ifstream in(hostPath(enginePath, charset), std::ios::binary);
  if (!in) {
    error = "cannot be opened";
    return true;
  }
  in.seekg(0, std::ios::end);
  // The file size is taken by seeking to the end; a negative position means the stream could not
  // report it.
  const std::streamoff size = in.tellg();
  if (size < 0) {
    error = "cannot be read";
    return true;
  }
  // Checked before resizing, so an oversized file allocates nothing.
  if (static_cast<uint64_t>(size) > kMaxSaveFileBytes) {
    error = "too large for a save file";
    return true;
  }
  in.seekg(0, std::ios::beg);
  bytes.resize(static_cast<std::size_t>(size));
  // An empty file succeeds with empty bytes and no read.
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    error = "cannot be read";
    return true;
  }
  return false;
}

}  // namespace velmora
