/*
 * Splits a stored path into folder, base name and extension by searching backwards for the
 * separator and then for the last '.' of the final part; getPathWithoutExtension rejoins folder
 * and base name.
 */
#include "file/file_name.h"

#include "file/process_state.h"

namespace velmora {

// The charset is read from the process-wide setting once, at construction, so a later
// setProgramCharset leaves this object unchanged.
CFileName::CFileName(std::string path, char separator)
    : CFileName(std::move(path), separator, programCharset()) {}

CFileName::CFileName(std::string path, char separator, int charset)
    : path_(std::move(path)), separator_(separator), charset_(charset) {}

std::string CFileName::getDirectory() const {
  const size_t pos = path_.rfind(separator_);
  return pos == std::string::npos ? std::string() : path_.substr(0, pos);
}

std::string CFileName::getDirectoryWithSeparator() const {
  std::string dir = getDirectory();
  if (!dir.empty()) dir += separator_;
  return dir;
}

namespace {
std::string lastPart(const std::string& path, char separator) {
  const size_t pos = path.rfind(separator);
  return pos == std::string::npos ? path : path.substr(pos + 1);
}
}  // namespace

std::string CFileName::getBaseName() const {
  std::string part = lastPart(path_, separator_);
  // Only the last dot of the last part counts: "a.b\\c.tar.gz" gives base "c.tar", and "a.b\\c"
  // keeps "c" whole.
  const size_t dot = part.rfind('.');
  if (dot != std::string::npos) part.resize(dot);
  return part;
}

std::string CFileName::getExtension() const {
  const std::string part = lastPart(path_, separator_);
  const size_t dot = part.rfind('.');
  return dot == std::string::npos ? std::string() : part.substr(dot + 1);
}

std::string CFileName::getPathWithoutExtension() const {
  return getDirectoryWithSeparator() + getBaseName();
}

}  // namespace velmora
