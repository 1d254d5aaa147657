#pragma once
// Reading an archive's signature and index: the ten versions, the executable carrier
// and the index descrambling.

#include <string>

#include "file/file.h"
#include "pack/pack_file.h"

namespace velmora {

// Signature bytes and the fixed record of version 0.
inline constexpr int32_t kPackHeaderSize = 7;
inline constexpr int32_t kPackRecordSize = 268;
inline constexpr int32_t kPackRecordNameSize = 260;

// Versions whose index block is XOR-scrambled with the index key.
constexpr bool packIndexScrambled(int version) {
  return version == 3 || version == 5 || version == 7 || version == 9;
}
// Versions whose entry data is scrambled with the SHA-1 data key.
constexpr bool packDataScrambled(int version) {
  return version == 4 || version == 5 || version == 8 || version == 9;
}
// Serialisation stream format of the index block (versions 1-9).
constexpr int packStreamFormat(int version) { return version <= 5 ? 1 : 0; }

// Reads the archive open in `file` into out (entries named after out.path). Entries whose
// bytes lie outside the file are left out. True on failure, with a reason when asked.
bool readPackArchive(CFile& file, CPackFile::CPackFileInfo& out, std::string* reason);

}  // namespace velmora
