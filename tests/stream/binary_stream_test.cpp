/*
 * CBinaryStream collects writes in chunks that start at 1024 bytes and double, and flatten joins
 * them into one memory block in write order. Reads from a block fail without touching the target
 * or position when too few bytes remain, and shortReads counts each such failure.
 */
#include "stream/binary_stream.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace velmora {
namespace {

// 5000 bytes need 1024 + 2048 + 4096 of room. chunkLength reports that room, not the bytes used,
// since the last chunk holds only 1928.
TEST(BinaryStream, ChunksDoubleFromTheChunkSizeAndFlattenInOrder) {
  CBinaryStream stream;
  std::vector<uint8_t> bytes(5000);
  std::iota(bytes.begin(), bytes.end(), 0);
  // Written in odd pieces so copies straddle chunk boundaries.
  for (std::size_t at = 0; at < bytes.size(); at += 7) {
    stream.write(bytes.data() + at,
                 static_cast<int32_t>(std::min<std::size_t>(7, bytes.size() - at)));
  }
  ASSERT_EQ(stream.chunkCount(), 3u);
  EXPECT_EQ(stream.chunkLength(0), 1024);
  EXPECT_EQ(stream.chunkLength(1), 2048);
  EXPECT_EQ(stream.chunkLength(2), 4096);
  EXPECT_EQ(stream.position(), 5000);
  auto flat = stream.flatten();
  ASSERT_TRUE(flat);
  ASSERT_EQ(flat->size(), 5000);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), flat->data()));
}

TEST(BinaryStream, LargeWriteGetsAChunkOfItsOwnSize) {
  CBinaryStream stream;
  std::vector<uint8_t> bytes(3000, 0xab);
  stream.write(bytes.data(), 10);
  stream.write(bytes.data(), 3000);
  // 1014 bytes fit the first chunk; the rest opens a chunk of max(2*1024, 1986, 1024).
  ASSERT_EQ(stream.chunkCount(), 2u);
  // The 2048 of room hold the 1986 remaining bytes, while flatten counts only the 3010 written.
  EXPECT_EQ(stream.chunkLength(1), 2048);
  EXPECT_EQ(stream.flatten()->size(), 3010);
}

TEST(BinaryStream, NothingWrittenFlattensToNothing) {
  CBinaryStream stream;
  // With nothing written, flatten gives an empty pointer rather than a zero-length block.
  EXPECT_FALSE(stream.flatten());
}

TEST(BinaryStream, ShortReadLeavesTargetAndPosition) {
  auto memory = std::make_shared<CMemory>(7);
  for (int i = 0; i < 7; ++i) (*memory)[i] = static_cast<uint8_t>(i + 1);
  CBinaryStream stream;
  stream.beginRead(memory);
  int32_t value = 0;
  EXPECT_FALSE(stream.read(&value, 4));
  // Bytes 1, 2, 3, 4 read as 0x04030201, with the first byte lowest.
  EXPECT_EQ(value, 0x04030201);
  EXPECT_TRUE(stream.read(&value, 4));  // only 3 bytes left
  EXPECT_EQ(value, 0x04030201);
  EXPECT_EQ(stream.position(), 4);
  EXPECT_EQ(stream.shortReads(), 1u);
  stream.setPosition(-2);
  EXPECT_TRUE(stream.read(&value, 1));
  // 0x7ffffffe plus 4 lies past the int32 range; the read still fails and leaves the value
  // unchanged.
  stream.setPosition(0x7ffffffe);
  EXPECT_TRUE(stream.read(&value, 4));
  EXPECT_EQ(value, 0x04030201);
}

}  // namespace
}  // namespace velmora
