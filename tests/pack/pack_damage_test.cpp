// Damaged archives are refused or give only the entries they really hold.

#include <cstring>
#include <fstream>

#include "pack/pack_index.h"
#include "pack/pack_registry.h"
#include "pack/pack_test_support.h"
#include "stream/serializer.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The whole entry in reads of 7 bytes, so that reads start at every key position.
std::string readInSteps(CFile& file) {
  std::string out;
  char block[7];
  for (int32_t got; (got = file.read(block, sizeof block)) > 0;)
    out.append(block, std::size_t(got));
  return out;
}

// The archive at path loaded afresh; null when it is refused.
std::shared_ptr<CPackFile::CPackFileInfo> loadFresh(const std::string& path) {
  clearPackCache();
  return CPackFile().loadPack(path, true);
}

// Writes the damaged bytes to path and checks every entry the archive then offers: it
// lies inside the file, reads exactly its stored bytes raw, and reads the undamaged
// content when its description, key and bytes are the undamaged archive's. A truncated
// archive changes no byte, so each entry it offers must be one of the originals, whole.
void expectOnlyHeldBytes(const std::string& path, const std::string& bytes,
                         const CPackFile::CPackFileInfo& reference,
                         const std::map<std::string, std::string>& contents, std::size_t damagedAt,
                         bool truncated) {
  writeBytes(path, bytes);
  const auto pack = loadFresh(path);
  if (!pack) return;
  CPackFile file;
  for (const auto& [name, entry] : pack->entries) {
    SCOPED_TRACE(name);
    ASSERT_EQ(entry.name, path);
    ASSERT_GE(entry.offset, 0);
    ASSERT_GE(entry.size, 0);
    ASSERT_LE(std::size_t(entry.offset) + std::size_t(entry.size), bytes.size());
    const std::string stored = bytes.substr(std::size_t(entry.offset), std::size_t(entry.size));
    file.setRaw(true);
    ASSERT_FALSE(file.openEntry(entry, name));
    ASSERT_EQ(readInSteps(file), stored);
    file.setRaw(false);
    ASSERT_FALSE(file.openEntry(entry, name));
    const std::string read = readInSteps(file);
    ASSERT_EQ(read.size(), stored.size());
    const auto known = reference.entries.find(name);
    const bool untouched =
        known != reference.entries.end() && known->second.offset == entry.offset &&
        known->second.size == entry.size && pack->scrambled == reference.scrambled &&
        (!pack->scrambled || pack->dataKey == reference.dataKey) &&
        (truncated || damagedAt < std::size_t(entry.offset) ||
         damagedAt >= std::size_t(entry.offset) + std::size_t(entry.size));
    if (truncated) ASSERT_TRUE(untouched);
    if (untouched) ASSERT_EQ(read, contents.at(name));
  }
}

TEST_F(PackTest, FlippedAndTruncatedArchivesGiveOnlyTheBytesTheyHold) {
  const std::map<std::string, std::string> entries = {
      {"a", "alpha"}, {"dir\\b", "bravo bytes"}, {"c", ""}};
  // A folder of this process: runs of this test from other build folders share the
  // fixture's folder.
  const test::TempFolder scratch;
  const std::string goodPath = scratch.str() + "/good.pfs", badPath = scratch.str() + "/bad.pfs";
  for (int version = 0; version <= 9; ++version) {
    SCOPED_TRACE("version " + std::to_string(version));
    writeArchive(goodPath, version, entries);
    const std::string good = fileBytes(goodPath);
    writeBytes(badPath, good);
    const auto reference = loadFresh(badPath);
    ASSERT_TRUE(reference);
    ASSERT_EQ(reference->entries.size(), entries.size());
    // Version 0 records are mostly name padding; a stride keeps the loop short.
    const std::size_t stride = version == 0 ? 7 : 1;
    for (std::size_t at = 0; at < good.size(); at += stride) {
      SCOPED_TRACE("byte " + std::to_string(at));
      for (uint8_t mask : {0x01, 0xff}) {
        std::string bad = good;
        bad[at] = static_cast<char>(bad[at] ^ mask);
        expectOnlyHeldBytes(badPath, bad, *reference, entries, at, false);
        if (HasFatalFailure()) return;
      }
      expectOnlyHeldBytes(badPath, good.substr(0, at), *reference, entries, at, true);
      if (HasFatalFailure()) return;
    }
  }
}

TEST_F(PackTest, CountsBeyondTheFileAreRefused) {
  for (int version : {0, 3, 6}) {
    writeArchive("good.pfs", version, {{"a", "alpha"}});
    std::string bad = fileBytes("good.pfs");
    const int32_t huge = 0x7fffffff;
    std::memcpy(bad.data() + 3, &huge, 4);
    writeBytes("bad.pfs", bad);
    clearPackCache();
    std::string reason;
    CFile raw;
    ASSERT_FALSE(raw.open("bad.pfs"));
    CPackFile::CPackFileInfo info;
    info.path = "bad.pfs";
    EXPECT_TRUE(readPackArchive(raw, info, &reason)) << version;
    EXPECT_FALSE(reason.empty());
    EXPECT_FALSE(CPackFile().loadPack("bad.pfs"));
  }
}

TEST_F(PackTest, EntriesOutsideTheFileAreDropped) {
  // Version 0 stores offsets in plain records: point one entry past the end.
  writeArchive("good.pfs", 0, {{"a", "alpha"}, {"b", "bravo"}});
  std::string bad = fileBytes("good.pfs");
  const int32_t farAway = 1 << 30;
  std::memcpy(bad.data() + 7 + kPackRecordSize + 260, &farAway, 4);  // entry "b"
  writeBytes("root.pfs", bad);
  CPackFile file;
  EXPECT_FALSE(file.open("a"));
  EXPECT_TRUE(file.open("b"));
  EXPECT_EQ(file.loadPack("root.pfs")->entries.count("b"), 0u);
  // An entry description that reaches past its archive (say the file shrank) fails to open.
  CPackFile::CFileInfo beyond("root.pfs", 7, 1 << 20);
  EXPECT_TRUE(file.openEntry(beyond, "x"));
}

TEST_F(PackTest, RepeatedPathsTakeTheLastDescriptionEvenWhenItIsOutside) {
  // A foreign index may list a path twice. The later description wins; when it points
  // outside the file the path is dropped, even though the earlier one was good.
  struct Listed {
    const char* path;
    bool inside;
  };
  const Listed listed[] = {{"a", true}, {"a", false}, {"b", false}, {"b", true}, {"c", true}};
  auto index = [&](int32_t dataAt) {
    CSerializer writer;
    writer.write(static_cast<int32_t>(std::size(listed)));
    for (const Listed& entry : listed) {
      writer.writeString(entry.path);
      writer.write(CPackFile::CFileInfo("ignored", entry.inside ? dataAt : 1 << 30, 5));
    }
    return writer.finish();
  };
  const int32_t length = index(0)->size();  // offsets are fixed-width
  const auto block = index(kPackHeaderSize + length);
  std::string bytes = "pf6";
  bytes.append(reinterpret_cast<const char*>(&length), 4);
  bytes.append(reinterpret_cast<const char*>(block->data()), static_cast<std::size_t>(length));
  bytes += "hello";
  writeBytes("twice.pfs", bytes);
  const auto pack = CPackFile().loadPack("twice.pfs", true);
  ASSERT_TRUE(pack);
  EXPECT_EQ(pack->entries.count("a"), 0u);
  ASSERT_EQ(pack->entries.count("b"), 1u);
  ASSERT_EQ(pack->entries.count("c"), 1u);
  EXPECT_EQ(pack->entries.at("b").name, "twice.pfs");
  CPackFile file;
  ASSERT_FALSE(file.openEntry(pack->entries.at("b"), "b"));
  EXPECT_EQ(readAll(file), "hello");
}

}  // namespace
}  // namespace velmora
