#pragma once
// One glyph record of a pre-rendered font file (.rft) presented as a file of its own, so
// the image loaders can decode it. A .rft file starts with a magic ("rft0"-"rft3"), then
// one 8-byte slot (u32 offset, u32 size) per character code of the magic's code ranges.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "file/file.h"

namespace velmora {

struct RftCodeRange {
  uint16_t first;
  uint16_t last;
};

class CRenderedFontFile final : public CFile {
 public:
  explicit CRenderedFontFile(std::shared_ptr<CFileFactory> factory);
  ~CRenderedFontFile() override = default;

  std::shared_ptr<CFile> clone(bool copyState) const override;
  // A glyph record can only be opened with openGlyph.
  bool open(const std::string& path) override;
  int32_t read(void* buffer, int32_t length) override;
  int32_t seek(int32_t offset, int origin) override;
  int32_t tell() override;
  int32_t getSize() override;
  int32_t close() override;

  // Positions the file on the record of `code` in the .rft file `fileName` (".rft" is
  // appended when the name alone does not open); true on failure.
  bool openGlyph(const std::string& fileName, uint16_t code);
  int getFormatVersion() const { return version_; }
  bool isColor32() const { return color32_; }

  // The code ranges of a magic ("rft0".."rft3"; utf8 picks the Unicode table of "rft3");
  // empty for anything else.
  static const std::vector<RftCodeRange>& codeRanges(const std::string& magic, bool utf8);

 private:
  bool seekSlot(const std::vector<RftCodeRange>& ranges, uint16_t code);

  std::shared_ptr<CFileFactory> factory_;
  std::shared_ptr<CFile> file_;
  int32_t offset_ = 0;
  int32_t size_ = 0;
  int version_ = 0;
  bool color32_ = false;
};

// Reads at most `limit` bytes at `offset` of the open file, never more than the file holds
// (a damaged size cannot drive the allocation).
std::string readFileBytes(CFile& file, uint32_t offset, uint32_t limit);

}  // namespace velmora
