#include "file/file_copy.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "file/file_functions.h"

namespace velmora {

FileCopyResult copyGameFile(CFileFactory& files, const std::string& src, const std::string& dst,
                            int charset) {
  constexpr int32_t kChunk = 1 << 20;
  std::shared_ptr<CFile> source = files.create();
  if (!source || source->open(src)) return FileCopyResult::SourceMissing;
  std::FILE* target = nullptr;
  if (createFileForWrite(dst, &target, charset)) return FileCopyResult::DestinationFailed;
  int32_t remaining = std::max(source->getSize(), 0);
  std::vector<char> buffer(static_cast<size_t>(std::min(remaining, kChunk)));
  bool failed = false;
  while (remaining > 0) {
    const int32_t got = source->read(buffer.data(), std::min(remaining, kChunk));
    if (got <= 0) break;  // a source shorter than it claimed ends the copy
    if (std::fwrite(buffer.data(), 1, static_cast<size_t>(got), target) !=
        static_cast<size_t>(got)) {
      failed = true;
      break;
    }
    remaining -= got;
  }
  // A full disk may only show when the buffered tail is flushed.
  if (std::fclose(target) != 0) failed = true;
  return failed ? FileCopyResult::DestinationFailed : FileCopyResult::Ok;
}

}  // namespace velmora
