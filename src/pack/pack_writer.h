#pragma once
// Writes pack archives of any version; shared by velmora-tool and the tests.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "stream/memory.h"

namespace velmora {

class CPackWriter {
 public:
  // Entry path inside the archive (bytes as given, '\' separators) and where its bytes
  // come from: a host file read while writing, or bytes held in memory.
  void addFile(std::string entryPath, std::string hostPath);
  void addData(std::string entryPath, std::string bytes);
  // Puts the archive behind an executable image (which must start with "MZ"): its header
  // word at 0x1C gets the archive's start, or 0 with the start appended as the last 4
  // bytes of the file when baseAtEnd is set.
  void setCarrier(std::string executable, bool baseAtEnd);
  std::size_t size() const { return entries_.size(); }

  // Writes the archive (entries sorted by path) to a host file. Version 0-9. True on
  // failure, with the reason in *error.
  bool write(const std::string& hostPath, int version, std::string* error) const;

  // The plain index block of a version 1-9 archive for entries (path, offset, size).
  struct CPlace {
    std::string path;
    int32_t offset = 0;
    int32_t size = 0;
  };
  static std::shared_ptr<CMemory> buildIndex(int version, const std::vector<CPlace>& places);

 private:
  struct CEntry {
    std::string path;
    std::string hostPath;
    std::string bytes;
    bool inMemory = false;
  };
  std::vector<CEntry> entries_;
  std::string carrier_;
  bool baseAtEnd_ = false;
};

}  // namespace velmora
