// Archive versions, the executable carrier, patch overlays and entry reads.

#include <fstream>

#include "pack/pack_index.h"
#include "pack/pack_registry.h"
#include "pack/pack_test_support.h"
#include "pack/pack_writer.h"
#include "pack/velmora_pack_file.h"

namespace velmora {
namespace {

const std::map<std::string, std::string>& sampleEntries() {
  static const std::map<std::string, std::string> entries = {
      {"main.iet", "*start\nhello"},
      {"empty.dat", ""},
      {"image\\bg.png", patternBytes(70000, 1)},
      {"\x83\x5c\\name.txt", "sjis folder"},  // a Shift_JIS name whose 2nd byte is '\'
  };
  return entries;
}

class PackVersionTest : public PackTest, public ::testing::WithParamInterface<int> {};

// open, openEntry and write return false on success, as these ASSERT_FALSE calls rely on.
TEST_P(PackVersionTest, WriterAndReaderAgree) {
  const int version = GetParam();
  writeArchive("root.pfs", version, sampleEntries());
  CPackFile probe;
  const auto pack = probe.loadPack("root.pfs");
  ASSERT_TRUE(pack);
  EXPECT_EQ(pack->scrambled, packDataScrambled(version));
  EXPECT_EQ(pack->entries.size(), sampleEntries().size());
  const std::string raw = fileBytes("root.pfs");
  for (const auto& [path, bytes] : sampleEntries()) {
    CVelmoraPackFile file;
    ASSERT_FALSE(file.open(path)) << path;
    EXPECT_EQ(file.getSize(), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(file.getPackName(), "root.pfs");
    EXPECT_EQ(file.getName(), path);
    // With a step of 4099, the 70000-byte entry takes 17 full reads and a last read of 317 bytes,
    // so reads end inside the data.
    EXPECT_EQ(readAll(file, 4099), bytes) << path;
    // Raw reads give the stored bytes, which differ only when data is scrambled.
    file.setRaw(true);
    file.seek(0, 0);
    const std::string stored = readAll(file);
    // Raw mode returns exactly the archive's bytes starting at the entry's offset.
    EXPECT_EQ(stored, raw.substr(static_cast<std::size_t>(file.entry().offset), bytes.size()));
    if (!bytes.empty()) {
      // Skipped for empty entries, which compare equal whatever the version.
      EXPECT_EQ(stored == bytes, !packDataScrambled(version));
    }
  }
}

// Range(0, 10) runs versions 0 through 9.
INSTANTIATE_TEST_SUITE_P(AllVersions, PackVersionTest, ::testing::Range(0, 10));

TEST_F(PackTest, ThousandsOfEntries) {
  std::map<std::string, std::string> entries;
  for (int i = 0; i < 5000; ++i) {
    // Every seventh entry, index 0 included, is empty: 715 of the 5000.
    entries["voice\\" + std::to_string(i) + ".ogg"] = i % 7 == 0 ? "" : std::to_string(i * 31);
  }
  for (int version : {0, 1, 5, 9}) {
    // big.pfs is rewritten under the same name each round, so the cache is cleared first or the
    // previous version's index would be reused.
    clearPackCache();
    writeArchive("big.pfs", version, entries);
    std::vector<std::string> names;
    CPackFile file;
    ASSERT_FALSE(file.listEntries("big.pfs", names));
    EXPECT_EQ(names.size(), entries.size()) << version;
    for (int i : {0, 1, 2345, 4999}) {
      const std::string name = "voice\\" + std::to_string(i) + ".ogg";
      // The name passed to openEntry need not match the index key; the entry description alone
      // locates the bytes.
      ASSERT_FALSE(file.openEntry(file.loadPack("big.pfs")->entries.at(name), name));
      EXPECT_EQ(readAll(file), entries[name]) << version << " " << name;
    }
  }
}

TEST_F(PackTest, ExecutableCarrierBothWaysAndRejection) {
  std::string executable(0x200, '\x90');
  executable[0] = 'M';
  executable[1] = 'Z';
  for (bool atEnd : {false, true}) {
    for (int version : {0, 6}) {
      clearPackCache();
      CPackWriter writer;
      writer.setCarrier(executable, atEnd);
      writer.addData("a\\b.txt", "carried");
      std::string error;
      ASSERT_FALSE(writer.write("game.exe", version, &error)) << error;
      CPackFile file;
      ASSERT_TRUE(file.loadPack("game.exe")) << atEnd << version;
      ASSERT_FALSE(file.openEntry(file.loadPack("game.exe")->entries.at("a\\b.txt"), "x"));
      EXPECT_EQ(readAll(file), "carried");
    }
  }
  clearPackCache();
  std::string bytes = fileBytes("game.exe");
  // Changing the second byte breaks the MZ signature, so the file must be refused; the five-byte
  // bad.pfs is refused too.
  bytes[1] = 'X';
  std::ofstream("bad.exe", std::ios::binary) << bytes;
  bytes = "XYpf6";
  std::ofstream("bad.pfs", std::ios::binary) << bytes;
  CPackFile file;
  EXPECT_FALSE(file.loadPack("bad.exe"));
  EXPECT_FALSE(file.loadPack("bad.pfs"));
}

TEST_F(PackTest, PatchesOverlayInNumberOrder) {
  writeArchive("root.pfs", 6, {{"a.txt", "base a"}, {"b.txt", "base b"}, {"c.txt", "base c"}});
  writeArchive("root.pfs.000", 9, {{"a.txt", "patch0 a"}, {"b.txt", "patch0 b"}});
  writeArchive("root.pfs.001", 4, {{"a.txt", "patch1 a"}, {"d.txt", "patch1 d"}});
  // Higher-numbered patches win: a.txt is in all three files and comes from .001, b.txt from .000,
  // c.txt only from the base and d.txt is new in .001.
  const std::map<std::string, std::pair<std::string, std::string>> expected = {
      {"a.txt", {"patch1 a", "root.pfs.001"}},
      {"b.txt", {"patch0 b", "root.pfs.000"}},
      {"c.txt", {"base c", "root.pfs"}},
      {"d.txt", {"patch1 d", "root.pfs.001"}},
  };
  for (const auto& [path, want] : expected) {
    CPackFile file;
    ASSERT_FALSE(file.open(path)) << path;
    EXPECT_EQ(readAll(file, 3), want.first);  // descrambled with the patch's own key
    EXPECT_EQ(file.getPackName(), want.second);
  }
  EXPECT_EQ(CPackFile().loadPack("root.pfs")->patches,
            (std::vector<std::string>{"root.pfs.000", "root.pfs.001"}));
}

// Version 4 scrambles its data; reading 7 then 13 bytes must match one read of 20, so descrambling
// follows the position in the entry and not the call boundaries.
TEST_F(PackTest, ScrambledReadsAgreeAcrossSplits) {
  const std::string bytes = patternBytes(100, 7);
  writeArchive("root.pfs", 4, {{"data.bin", bytes}});
  CPackFile file;
  ASSERT_FALSE(file.open("data.bin"));
  char whole[20];
  ASSERT_EQ(file.read(whole, 20), 20);
  file.seek(0, 0);
  char split[20];
  ASSERT_EQ(file.read(split, 7), 7);
  ASSERT_EQ(file.read(split + 7, 13), 13);
  EXPECT_EQ(std::string(whole, 20), std::string(split, 20));
  EXPECT_EQ(std::string(whole, 20), bytes.substr(0, 20));
  // A copy continues where the original stands, descrambling at its own position.
  auto copy = file.clone(true);
  char rest[80];
  // The copy starts at 20, so 80 bytes remain of the 100.
  ASSERT_EQ(copy->read(rest, 80), 80);
  EXPECT_EQ(std::string(rest, 80), bytes.substr(20));
  EXPECT_EQ(file.tell(), 20);
  // clone(false) keeps the dynamic type of the object it is called on.
  EXPECT_TRUE(std::dynamic_pointer_cast<CPackFile>(file.clone(false)));
  CVelmoraPackFile magic;
  EXPECT_TRUE(std::dynamic_pointer_cast<CVelmoraPackFile>(magic.clone(false)));
}

TEST_F(PackTest, SeekAndTellStayInsideTheEntry) {
  writeArchive("root.pfs", 6, {{"a.bin", "0123456789"}, {"b.bin", "next entry"}});
  CPackFile file;
  ASSERT_FALSE(file.open("a.bin"));
  ASSERT_EQ(file.seek(7, 0), 0);
  // Whence values 0, 1 and 2 count from start, current and end. From 7, +5 would reach 12 in a
  // 10-byte entry, so the position stays at 7.
  EXPECT_EQ(file.seek(5, 1), 0);  // would leave the entry: no move
  EXPECT_EQ(file.tell(), 7);
  char buffer[16];
  EXPECT_EQ(file.read(buffer, 16), 3);  // never into the next entry
  EXPECT_EQ(std::string(buffer, 3), "789");
  // From the end: 10 - 4 = 6; then -6 from the current position reaches 0.
  EXPECT_EQ(file.seek(-4, 2), 0);
  EXPECT_EQ(file.tell(), 6);
  EXPECT_EQ(file.seek(-6, 1), 0);
  EXPECT_EQ(file.tell(), 0);
  EXPECT_EQ(file.close(), 0);
  // After close, size is 0, tell and seek give -1, and a second close fails with -1.
  EXPECT_EQ(file.getSize(), 0);
  EXPECT_EQ(file.tell(), -1);
  EXPECT_EQ(file.seek(0, 0), -1);
  EXPECT_EQ(file.close(), -1);
}

}  // namespace
}  // namespace velmora
