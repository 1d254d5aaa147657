#include "file/process_state.h"

#include <atomic>

namespace velmora {

namespace {
// The surface loader thread reads the charset while opening images, so it is atomic.
std::atomic<int> gProgramCharset{kCharsetUtf8};

std::string& packPathStorage() {
  static std::string path;
  return path;
}

std::string& saveFolderStorage() {
  static std::string path;
  return path;
}
}  // namespace

int programCharset() { return gProgramCharset.load(std::memory_order_relaxed); }

void setProgramCharset(int charset) { gProgramCharset.store(charset, std::memory_order_relaxed); }

const std::string& packPath() { return packPathStorage(); }

void setPackPath(const std::string& path) { packPathStorage() = path; }

const std::string& saveFolder() { return saveFolderStorage(); }

void setSaveFolder(const std::string& path) { saveFolderStorage() = path; }

}  // namespace velmora
