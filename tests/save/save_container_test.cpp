// The save container: what is written, the older uncompressed versions, and a table of
// damaged or foreign files with the reason each is refused.
#include "save/save_container.h"

#include <cstring>

#include <gtest/gtest.h>
#include <zlib.h>

#include "stream/serializer.h"

namespace velmora {
namespace {

// Two fields, a string under id 1 and an int under id 2, that expectSample reads back by the same
// ids.
std::shared_ptr<CMemory> sampleStream() {
  CSerializer s;
  s.writeString("hello", 1);
  s.write(int32_t{42}, 2);
  return s.finish();
}

// The encode and decode functions return false on success and true on failure with the reason in
// error, which is why success is checked with EXPECT_FALSE and the refusal cases with EXPECT_TRUE.
std::vector<uint8_t> encoded(SaveKind kind = SaveKind::kState) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_FALSE(encodeSaveContainer(kind, sampleStream(), bytes, error)) << error;
  return bytes;
}

void putInt32(std::vector<uint8_t>& bytes, std::size_t at, int32_t value) {
  std::memcpy(bytes.data() + at, &value, 4);
}

void expectSample(const TSaveContents& contents) {
  CSerializer s;
  // The decoded format is passed on because the older versions hand back streams in formats 0 and
  // 1, which the serializer must read differently.
  s.beginRead(contents.format, contents.stream);
  std::string text;
  int32_t n = 0;
  EXPECT_FALSE(s.readString(text, 1));
  EXPECT_FALSE(s.read(n, 2));
  EXPECT_EQ(text, "hello");
  EXPECT_EQ(n, 42);
}

TEST(SaveContainerTest, WritesVersion1002WithTheLengthAndAZlibStream) {
  const std::shared_ptr<CMemory> stream = sampleStream();
  const std::vector<uint8_t> bytes = encoded(SaveKind::kGlobal);
  // The header is 12 bytes: four of magic, the version, then the uncompressed length, each an
  // int32.
  ASSERT_GT(bytes.size(), 12u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "BOWG");
  int32_t version = 0, length = 0;
  std::memcpy(&version, bytes.data() + 4, 4);
  std::memcpy(&length, bytes.data() + 8, 4);
  EXPECT_EQ(version, 1002);
  EXPECT_EQ(length, stream->size());
  // Plain zlib, inflatable by anyone.
  std::vector<uint8_t> out(static_cast<std::size_t>(length));
  uLongf outSize = out.size();
  ASSERT_EQ(uncompress(out.data(), &outSize, bytes.data() + 12, bytes.size() - 12), Z_OK);
  EXPECT_EQ(0, std::memcmp(out.data(), stream->data(), out.size()));

  TSaveContents contents;
  std::string error;
  ASSERT_FALSE(decodeSaveContainer(bytes.data(), bytes.size(), contents, error)) << error;
  EXPECT_EQ(contents.kind, SaveKind::kGlobal);
  EXPECT_EQ(contents.version, 1002);
  expectSample(contents);
}

TEST(SaveContainerTest, ReadsTheUncompressedVersions) {
  // 1001: format 0 as stored.
  const std::shared_ptr<CMemory> stream = sampleStream();
  // Version 1001 has only an 8-byte header, magic and version, with no length field; the
  // serialized stream follows as it is.
  std::vector<uint8_t> v1001 = {'B', 'O', 'W', 'X', 0, 0, 0, 0};
  putInt32(v1001, 4, 1001);
  v1001.insert(v1001.end(), stream->data(), stream->data() + stream->size());
  TSaveContents contents;
  std::string error;
  ASSERT_FALSE(decodeSaveContainer(v1001.data(), v1001.size(), contents, error)) << error;
  EXPECT_EQ(contents.format, 0);
  expectSample(contents);

  // 1000: format 1, the field table first and positions counted from 0.
  std::vector<uint8_t> v1000 = {'B', 'O', 'W', 'S', 0, 0, 0, 0};
  putInt32(v1000, 4, 1000);
  // The table is five int32s, 20 bytes, counted from just after the 8-byte header, so field 1 (a
  // 4-byte length plus five letters, 9 bytes) starts at 20 and field 2, the 42, at 29.
  const int32_t body[] = {2, 1, 20, 2, 29};  // two fields: 1 at 20, 2 at 29
  v1000.resize(8 + sizeof body);
  std::memcpy(v1000.data() + 8, body, sizeof body);
  const uint8_t tail[] = {5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o', 42, 0, 0, 0};
  v1000.insert(v1000.end(), tail, tail + sizeof tail);
  ASSERT_FALSE(decodeSaveContainer(v1000.data(), v1000.size(), contents, error)) << error;
  EXPECT_EQ(contents.format, 1);
  // The fourth magic byte sets the kind, so S here gives the state kind.
  EXPECT_EQ(contents.kind, SaveKind::kState);
  expectSample(contents);
}

TEST(SaveContainerTest, RefusesDamagedAndForeignFiles) {
  // Each case below damages a fresh copy of one good state file and names a part of the expected
  // error text.
  const std::vector<uint8_t> good = encoded();
  const struct {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* reason;
  } cases[] = {
      {"empty", [](auto& b) { b.clear(); }, "shorter than its header"},
      {"seven bytes", [](auto& b) { b.resize(7); }, "shorter than its header"},
      {"no length", [](auto& b) { b.resize(10); }, "shorter than its header"},
      {"magic", [](auto& b) { b[1] = 'X'; }, "not a save file"},
      {"kind", [](auto& b) { b[3] = 'Q'; }, "unknown kind"},
      {"version 999", [](auto& b) { putInt32(b, 4, 999); }, "version 999"},
      {"version 1100", [](auto& b) { putInt32(b, 4, 1100); }, "version 1100"},
      {"length one more", [](auto& b) { putInt32(b, 8, b[8] + 1); }, "not the stored"},
      {"length one less", [](auto& b) { putInt32(b, 8, b[8] - 1); }, "more than"},
      {"length negative", [](auto& b) { putInt32(b, 8, -5); }, "negative"},
      {"length huge", [](auto& b) { putInt32(b, 8, 0x7FFFFFFF); }, "larger than"},
      {"cut in the data", [](auto& b) { b.resize(b.size() - 5); }, "cut off"},
      {"checksum", [](auto& b) { b.back() ^= 1; }, "checksum"},
      {"deflate data", [](auto& b) { b[14] ^= 0xFF; }, "damaged"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    TSaveContents contents;
    std::string error;
    EXPECT_TRUE(decodeSaveContainer(bytes.data(), bytes.size(), contents, error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
  // An uncompressed stream whose trailer points outside it.
  std::vector<uint8_t> v1001 = {'B', 'O', 'W', 'S', 0xE9, 3, 0, 0, 0x10, 0, 0, 0};
  TSaveContents contents;
  std::string error;
  // The version bytes read as 1001, so this goes down the uncompressed path and fails on the
  // stream's own structure, not on the header.
  EXPECT_TRUE(decodeSaveContainer(v1001.data(), v1001.size(), contents, error));
  EXPECT_NE(error.find("context list"), std::string::npos) << error;
}

}  // namespace
}  // namespace velmora
