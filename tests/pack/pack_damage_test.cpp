// Damaged archives are refused or give only the entries they really hold.

#include <cstring>
#include <fstream>

#include "pack/pack_index.h"
#include "pack/pack_registry.h"
#include "pack_test_support.h"
#include "stream/serializer.h"

namespace velmora {
namespace {

void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Loads the archive and reads every entry it offers; ASan and UBSan do the checking.
std::size_t exercise(const std::string& path) {
  clearPackCache();
  CPackFile file;
  const auto pack = file.loadPack(path, true);
  if (!pack) return 0;
  std::size_t total = 0;
  for (const auto& [name, entry] : pack->entries) {
    if (file.openEntry(entry, name)) continue;
    char buffer[64];
    for (int32_t got; (got = file.read(buffer, sizeof buffer)) > 0;)
      total += static_cast<std::size_t>(got);
  }
  return total;
}

TEST_F(PackTest, FlippedAndTruncatedArchivesNeverCrash) {
  const std::map<std::string, std::string> entries = {
      {"a", "alpha"}, {"dir\\b", "bravo bytes"}, {"c", ""}};
  for (int version = 0; version <= 9; ++version) {
    writeArchive("good.pfs", version, entries);
    const std::string good = fileBytes("good.pfs");
    // Version 0 records are mostly name padding; a stride keeps the loop short.
    const std::size_t stride = version == 0 ? 7 : 1;
    for (std::size_t at = 0; at < good.size(); at += stride) {
      for (uint8_t mask : {0x01, 0xff}) {
        std::string bad = good;
        bad[at] = static_cast<char>(bad[at] ^ mask);
        writeBytes("bad.pfs", bad);
        exercise("bad.pfs");
      }
      writeBytes("bad.pfs", good.substr(0, at));
      exercise("bad.pfs");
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
