/*
 * Vets script file names and writes them into the save folder: savePathFor checks the name in host
 * form, adds the default extension when it has none and joins it to the save folder with one '\\';
 * writeSaveFile creates the file and missing folders through createFileForWrite and writes the
 * bytes.
 */
#include "file/save_path.h"

#include <cstdio>

#include "file/file_functions.h"
#include "file/host_path.h"

namespace velmora {

namespace {

// Checked on the converted name, so a Shift_JIS trail byte 0x5C is not taken for '\'.
bool escapesFolder(const std::string& hostName) {
  if (hostName.empty() || hostName[0] == '/') return true;
  // A ':' as second byte marks a drive name such as "C:x", refused like an absolute path.
  if (hostName.size() >= 2 && hostName[1] == ':') return true;
  size_t start = 0;
  while (start <= hostName.size()) {
    size_t end = hostName.find('/', start);
    if (end == std::string::npos) end = hostName.size();
    // Only a whole ".." component escapes; components such as "..a" or "a.." pass.
    if (hostName.compare(start, end - start, "..") == 0 && end - start == 2) return true;
    start = end + 1;
  }
  return false;
}

// "sub\\" names no file: with the default extension added it would be a hidden "sub/.png".
bool namesNoFile(const std::string& hostName) {
  const std::string last = hostName.substr(hostName.find_last_of('/') + 1);
  return last.empty() || last == ".";
}

bool hasExtension(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos) return false;
  const size_t sep = name.find_last_of("\\/");
  // A dot before the last separator belongs to a folder, so "v1.0\\shot" still counts as having no
  // extension.
  return sep == std::string::npos || sep < dot;
}

}  // namespace

bool savePathFor(const std::string& saveFolder, const std::string& name, int charset,
                 const std::string& defaultExtension, std::string& enginePath) {
  const std::string hostName = hostPathAsWritten(name, charset);
  if (escapesFolder(hostName) || namesNoFile(hostName)) return true;
  std::string file = name;
  if (!defaultExtension.empty() && !hasExtension(file)) file += "." + defaultExtension;
  enginePath = saveFolder;
  if (!enginePath.empty() && enginePath.back() != '\\' && enginePath.back() != '/') {
    enginePath += '\\';
  }
  enginePath += file;
  return false;
}

bool writeSaveFile(const std::string& enginePath, const void* bytes, size_t length, int charset) {
  std::FILE* out = nullptr;
  if (createFileForWrite(enginePath, &out, charset) || !out) return true;
  // A zero-length write skips fwrite; the close result is still checked, since buffered data is
  // flushed there.
  const bool short_ = length > 0 && std::fwrite(bytes, 1, length, out) != length;
  const bool closeFailed = std::fclose(out) != 0;
  return short_ || closeFailed;
}

}  // namespace velmora
