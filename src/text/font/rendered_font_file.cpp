/*
 * Presents one glyph record of a .rft file as a file of its own. openGlyph reads the 4-byte magic,
 * picks the code ranges, and finds the code's slot by counting the slots of the ranges before it.
 * The slot's offset and size then bound every read, seek and tell, which is why the image loaders
 * can treat the record as a whole file. Whether an "rft3" header says UTF-8 is parsed once per
 * file name and kept for the whole process.
 */
#include "text/font/rendered_font_file.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "config/ini.h"
#include "file/process_state.h"
#include "text/font/font_log.h"

namespace velmora {
namespace {

// Whether the header of an "rft3" file names UTF-8, per file name, for the whole process.
std::map<std::string, bool>& charsetCache() {
  static std::map<std::string, bool> cache;
  return cache;
}

uint32_t littleU32(const uint8_t* p) {
  // Widens the top byte to uint32_t before shifting so that bit 31 does not go through a signed
  // int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Reads the slot (offset, size) at the file's position; true when it is not all there.
bool readSlot(CFile& file, uint32_t& offset, uint32_t& size) {
  uint8_t slot[8];
  if (file.read(slot, 8) != 8) return true;
  offset = littleU32(slot);
  size = littleU32(slot + 4);
  return false;
}

}  // namespace

std::string readFileBytes(CFile& file, uint32_t offset, uint32_t limit) {
  const int32_t fileSize = file.getSize();
  // An unknown or empty file size, or an offset at or past the end, gives an empty string.
  if (fileSize <= 0 || offset >= static_cast<uint32_t>(fileSize)) return {};
  // For example, a 100-byte file with offset 90 and limit 1000 gives 10 bytes; a short read then
  // shrinks the string, and a failing one empties it.
  const uint32_t length = std::min(limit, static_cast<uint32_t>(fileSize) - offset);
  std::string bytes(length, '\0');
  if (file.seek(static_cast<int32_t>(offset), 0) != 0) return {};
  bytes.resize(static_cast<std::size_t>(std::max(0, file.read(bytes.data(), length))));
  return bytes;
}

const std::vector<RftCodeRange>& CRenderedFontFile::codeRanges(const std::string& magic,
                                                               bool utf8) {
  static const std::vector<RftCodeRange> kVersion0 = {
      {0x21, 0x7E}, {0xA1, 0xDF}, {0x8141, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC}};
  static const std::vector<RftCodeRange> kVersion1 = {
      {0x21, 0x7E}, {0xA1, 0xDF}, {0x8140, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC}};
  // The leading {0, 0} range makes slot 0 the header record of an "rft3" file, read at code 0.
  static const std::vector<RftCodeRange> kVersion3Sjis = {{0x0000, 0x0000}, {0x21, 0x7E},
                                                          {0xA1, 0xDF},     {0x8140, 0x9FFC},
                                                          {0xE040, 0xEAA4}, {0xF040, 0xF9FC}};
  static const std::vector<RftCodeRange> kVersion3Utf8 = {
      {0x0000, 0x0000}, {0x21, 0x7E}, {0x80, 0xD7FF}, {0xE000, 0xFFFF}};
  static const std::vector<RftCodeRange> kNone;
  if (magic == "rft0") return kVersion0;
  if (magic == "rft1" || magic == "rft2") return kVersion1;
  if (magic == "rft3") return utf8 ? kVersion3Utf8 : kVersion3Sjis;
  return kNone;
}

CRenderedFontFile::CRenderedFontFile(std::shared_ptr<CFileFactory> factory)
    : factory_(factory ? std::move(factory) : std::make_shared<CFileFactory>()) {}

std::shared_ptr<CFile> CRenderedFontFile::clone(bool copyState) const {
  auto other = std::make_shared<CRenderedFontFile>(factory_);
  // Without copyState, the clone is an unopened view that shares only the factory.
  if (copyState) {
    other->charset_ = charset_;
    other->file_ = file_ ? file_->clone(true) : nullptr;
    other->offset_ = offset_;
    other->size_ = size_;
    other->version_ = version_;
    other->color32_ = color32_;
    other->name_ = name_;
  }
  return other;
}

// Always fails, because only openGlyph knows which record to expose.
bool CRenderedFontFile::open(const std::string&) { return true; }

int32_t CRenderedFontFile::read(void* buffer, int32_t length) {
  // Outside the record nothing is read: the neighbouring bytes belong to other glyphs.
  const int32_t position = tell();
  if (!file_ || position < 0 || length <= 0) return 0;
  // Limits the length to what is left of the record, so a read at its end returns 0.
  return file_->read(buffer, std::min(length, size_ - position));
}

int32_t CRenderedFontFile::seek(int32_t offset, int origin) {
  if (!file_) return -1;
  const int64_t start = offset_;
  const int64_t end = start + size_;
  switch (origin) {
    case 0:
      // Origins 0 and 2 are taken from the record's start and end, clamped to the range that the
      // underlying 32-bit seek accepts.
      return file_->seek(static_cast<int32_t>(std::clamp<int64_t>(start + offset, 0, INT32_MAX)),
                         0);
    case 2:
      return file_->seek(static_cast<int32_t>(std::clamp<int64_t>(end + offset, 0, INT32_MAX)), 0);
    case 1: {
      const int64_t target = static_cast<int64_t>(file_->tell()) + offset;
      // A relative seek that would leave the record does not move the file.
      if (target < start || target > end) return 0;
      return file_->seek(static_cast<int32_t>(target), 0);
    }
    default:
      return -1;
  }
}

int32_t CRenderedFontFile::tell() {
  if (!file_) return -1;
  const int32_t position = file_->tell();
  // A position outside the record, such as after a clamped seek, reports -1, and read then returns
  // 0.
  if (position < offset_ || static_cast<int64_t>(position) > static_cast<int64_t>(offset_) + size_)
    return -1;
  return position - offset_;
}

int32_t CRenderedFontFile::getSize() { return size_; }

int32_t CRenderedFontFile::close() {
  const bool wasOpen = file_ != nullptr;
  file_.reset();
  offset_ = 0;
  size_ = 0;
  // Closing an already closed view returns -1.
  return wasOpen ? 0 : -1;
}

bool CRenderedFontFile::openGlyph(const std::string& fileName, uint16_t code) {
  offset_ = 0;
  size_ = 0;
  file_ = factory_->create();
  // open returns true on failure, so the name without ".rft" is tried first.
  if (file_->open(fileName) && file_->open(fileName + ".rft")) {
    file_.reset();
    return true;
  }
  char magicBytes[4] = {};
  if (file_->read(magicBytes, 4) != 4) {
    file_.reset();
    fontLogOnce("rft:" + fileName, 1, "font file " + fileName + " has no rft header");
    return true;
  }
  const std::string magic(magicBytes, 4);
  bool utf8 = false;
  // Only "rft2" records are 32-bit colour. Any magic other than "rft0" and "rft3" gets version 1,
  // and an unknown magic is rejected below because it has no ranges.
  color32_ = magic == "rft2";
  version_ = magic == "rft0" ? 0 : magic == "rft3" ? 3 : 1;
  if (magic == "rft3") {
    auto& cache = charsetCache();
    auto found = cache.find(fileName);
    if (found == cache.end()) {
      uint32_t offset = 0;
      uint32_t size = 0;
      CIni header(programCharset());
      // The first slot, right after the magic, locates the header. If it cannot be read, the
      // parser gets an empty header, and false is cached.
      if (file_->seek(4, 0) == 0 && !readSlot(*file_, offset, size))
        header.parse(readFileBytes(*file_, offset, size));
      found = cache.emplace(fileName, header.value("FONT", "CHARSET") == "UTF-8").first;
    }
    utf8 = found->second;
  }
  const std::vector<RftCodeRange>& ranges = codeRanges(magic, utf8);
  if (ranges.empty()) {
    file_.reset();
    fontLogOnce("rft:" + fileName, 1, "font file " + fileName + " is not an rft font");
    return true;
  }
  if (seekSlot(ranges, code)) {
    file_.reset();
    return true;
  }
  name_ = fileName;
  return false;
}

bool CRenderedFontFile::seekSlot(const std::vector<RftCodeRange>& ranges, uint16_t code) {
  int64_t slot = 0;
  for (const RftCodeRange& range : ranges) {
    if (code >= range.first && code <= range.last) {
      // The slot index counts every code of the earlier ranges. For "rft0", code 0xA1 is slot 94
      // (the 94 codes 0x21 to 0x7E), so its slot is read at byte 4 + 8*94 = 756.
      slot += code - range.first;
      uint32_t offset = 0;
      uint32_t size = 0;
      if (file_->seek(static_cast<int32_t>(4 + 8 * slot), 0) != 0 || readSlot(*file_, offset, size))
        return true;  // the index ends before this code's slot
      // A record the file offsets cannot reach is no record.
      if (offset > INT32_MAX || size > INT32_MAX - offset) return true;
      offset_ = static_cast<int32_t>(offset);
      size_ = static_cast<int32_t>(size);
      // Leaves the file at the start of the record, so that the first read begins at record byte
      // 0.
      file_->seek(offset_, 0);
      return false;
    }
    slot += range.last - range.first + 1;
  }
  // Codes outside every range have no slot.
  return true;
}

}  // namespace velmora
