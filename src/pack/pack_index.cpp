#include "pack/pack_index.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "stream/memory.h"
#include "stream/serializer.h"

namespace velmora {

namespace {

bool fail(std::string* reason, const char* text) {
  if (reason) *reason = text;
  return true;
}

bool readAt(CFile& file, int64_t at, void* data, int32_t n) {
  if (at < 0 || at > INT32_MAX || file.seek(static_cast<int32_t>(at), 0) != 0) return false;
  return file.read(data, n) == n;
}

int32_t littleInt(const uint8_t* p) {
  uint32_t value = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                   static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  return static_cast<int32_t>(value);
}

bool insideFile(int64_t offset, int64_t size, int64_t fileSize) {
  return offset >= 0 && size >= 0 && offset + size <= fileSize;
}

// Where the signature sits: 0 for a plain archive, else given by the executable carrier.
bool findBase(CFile& file, int64_t fileSize, int64_t& base, std::string* reason) {
  uint8_t head[2] = {0, 0};
  if (!readAt(file, 0, head, 2)) return !fail(reason, "file too short for an archive");
  if (head[0] == 'p' && head[1] == 'f') {
    base = 0;
    return true;
  }
  if (head[0] != 'M') return !fail(reason, "not a pack archive");
  if (head[1] != 'Z') return !fail(reason, "executable header is damaged");
  uint8_t word[4];
  if (!readAt(file, 0x1C, word, 4)) return !fail(reason, "executable header is cut off");
  uint32_t at = static_cast<uint32_t>(littleInt(word));
  if (at == 0) {
    if (!readAt(file, fileSize - 4, word, 4)) return !fail(reason, "executable is cut off");
    at = static_cast<uint32_t>(littleInt(word));
  }
  base = at;
  return true;
}

// Entry descriptions as decoded, before they go into the entry table. Paths stay where
// they are (in the index block, or gathered back to back for version 0) and are hashed
// while those bytes are hot.
class CIndexRecords {
 public:
  explicit CIndexRecords(std::size_t capacity) { records_.reserve(capacity); }

  // A path found at `at` in the names later passed to enter, or nulLength NULs for a path
  // cut off by damage.
  void add(std::size_t at, std::string_view path, int32_t nulLength, int64_t offset, int32_t size) {
    CRecord record{std::hash<std::string_view>{}(path), offset, static_cast<uint32_t>(at),
                   static_cast<uint32_t>(path.size()),  size,   nulLength > 0};
    if (record.nuls) {
      record.length = static_cast<uint32_t>(nulLength);
      record.hash = std::hash<std::string>{}(std::string(record.length, '\0'));
    }
    records_.push_back(record);
  }

  // Enters the records in the table, in stream order per path (a later description replaces
  // an earlier one; one whose bytes lie outside the file removes it). They are entered bucket
  // by bucket: in stream order every insert touches the bucket array and the nodes at
  // random, and for big indexes those cache misses cost more than all the decoding.
  void enter(const char* names, int64_t fileSize, CPackFile::CPackFileInfo& out) const {
    auto& entries = out.entries;
    entries.reserve(records_.size());
    const std::size_t buckets = entries.bucket_count();
    std::vector<uint32_t> firstOf(buckets + 1, 0);
    for (const CRecord& record : records_) ++firstOf[record.hash % buckets + 1];
    for (std::size_t b = 0; b < buckets; ++b) firstOf[b + 1] += firstOf[b];
    std::vector<uint32_t> order(records_.size());
    for (std::size_t i = 0; i < records_.size(); ++i) {
      order[firstOf[records_[i].hash % buckets]++] = static_cast<uint32_t>(i);
    }
    for (const uint32_t i : order) {
      const CRecord& record = records_[i];
      std::string path = record.nuls ? std::string(record.length, '\0')
                                     : std::string(names + record.at, record.length);
      if (!insideFile(record.offset, record.size, fileSize)) {
        entries.erase(path);
        continue;
      }
      entries.insert_or_assign(
          std::move(path),
          CPackFile::CFileInfo(out.path, static_cast<int32_t>(record.offset), record.size));
    }
  }

 private:
  struct CRecord {
    std::size_t hash;
    int64_t offset;
    uint32_t at;
    uint32_t length;
    int32_t size;
    bool nuls;
  };
  std::vector<CRecord> records_;
};

// Where a view into names starts (an empty view may point nowhere).
std::size_t offsetIn(const char* names, std::string_view path) {
  return path.empty() ? 0 : static_cast<std::size_t>(path.data() - names);
}

// Records are read a block at a time: the whole table can be tens of megabytes.
constexpr int32_t kRecordsPerBlock = 256;

bool readVersion0(CFile& file, int32_t count, int64_t base, int64_t fileSize,
                  CPackFile::CPackFileInfo& out) {
  std::string names;  // the paths back to back
  names.reserve(static_cast<std::size_t>(count) * 32);
  CIndexRecords decoded(static_cast<std::size_t>(count));
  std::vector<uint8_t> block(static_cast<std::size_t>(std::min(count, kRecordsPerBlock)) *
                             kPackRecordSize);
  for (int32_t done = 0; done < count;) {
    const int32_t batch = std::min(count - done, kRecordsPerBlock);
    const int32_t bytes = batch * kPackRecordSize;
    if (file.read(block.data(), bytes) != bytes) return true;
    for (int32_t i = 0; i < batch; ++i) {
      const uint8_t* record = block.data() + static_cast<std::size_t>(i) * kPackRecordSize;
      const void* end = std::memchr(record, 0, kPackRecordNameSize);
      const std::size_t length =
          end ? static_cast<std::size_t>(static_cast<const uint8_t*>(end) - record)
              : kPackRecordNameSize;
      const int64_t offset = littleInt(record + 260) + base;
      const int32_t size = littleInt(record + 264);
      // Version 0 skips such a record outright: an earlier one for the path stays.
      if (!insideFile(offset, size, fileSize)) continue;
      const std::string_view path(reinterpret_cast<const char*>(record), length);
      decoded.add(names.size(), path, 0, offset, size);
      names += path;
    }
    done += batch;
  }
  decoded.enter(names.data(), fileSize, out);
  return false;
}

// Reads the entry map of versions 1-9. Each element is decoded by the stream like any map
// element; paths are viewed in the block rather than copied twice.
void readIndexBlock(int version, const std::shared_ptr<CMemory>& block, int64_t fileSize,
                    CPackFile::CPackFileInfo& out) {
  CSerializer serializer;
  serializer.beginRead(packStreamFormat(version), block);
  const int32_t count = serializer.readCount();
  if (count < 0) return;
  const char* names = reinterpret_cast<const char*>(block->data());
  CIndexRecords decoded(serializer.capacityGuess(count));
  std::string_view path;
  int32_t nulLength = 0;
  if (version == 1) {
    serializer.readElements(count, [&] {
      std::pair<int32_t, int32_t> place{};
      serializer.readStringView(path, nulLength);
      serializer.read(place);
      decoded.add(offsetIn(names, path), path, nulLength, place.first, place.second);
    });
  } else {
    serializer.readElements(count, [&] {
      CPackFile::CFileInfo info;  // its stored name is not used: the bytes are in this archive
      serializer.readStringView(path, nulLength);
      serializer.read(info);
      decoded.add(offsetIn(names, path), path, nulLength, info.offset, info.size);
    });
  }
  decoded.enter(names, fileSize, out);
}

}  // namespace

bool readPackArchive(CFile& file, CPackFile::CPackFileInfo& out, std::string* reason) {
  const int64_t fileSize = file.getSize();
  if (fileSize < 0) return fail(reason, "cannot read the file size");
  int64_t base = 0;
  if (!findBase(file, fileSize, base, reason)) return true;
  uint8_t header[kPackHeaderSize];
  if (!readAt(file, base, header, kPackHeaderSize)) return fail(reason, "no archive signature");
  if (header[0] != 'p' || header[1] != 'f') return fail(reason, "no archive signature");
  if (header[2] < '0' || header[2] > '9') return fail(reason, "unknown archive version");
  const int version = header[2] - '0';
  const int32_t count = littleInt(header + 3);
  const int64_t available = fileSize - base - kPackHeaderSize;

  if (version == 0) {
    // Checked before reading: a count beyond the file is a cut-off record.
    if (count < 0 || static_cast<int64_t>(count) * kPackRecordSize > available) {
      return fail(reason, "entry records are cut off");
    }
    if (readVersion0(file, count, base, fileSize, out)) {
      out.entries.clear();
      return fail(reason, "entry records are cut off");
    }
    return false;
  }

  if (count < 0 || count > available) return fail(reason, "index block is cut off");
  auto block = std::make_shared<CMemory>(count);
  if (count > 0 && file.read(block->data(), count) != count) {
    return fail(reason, "index block is cut off");
  }
  if (packIndexScrambled(version)) {
    xorWithKey(block->data(), static_cast<std::size_t>(count), packIndexKey(), 0);
  }
  if (packDataScrambled(version)) {
    out.scrambled = true;
    out.dataKey = sha1Digest(block->data(), static_cast<std::size_t>(count));
  }
  readIndexBlock(version, block, fileSize, out);
  return false;
}

}  // namespace velmora
