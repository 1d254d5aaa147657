// Field tables and context lists as the reader keeps them: many objects at once, tables
// that foreign writers list out of order or with a key twice, and strings read in place.

#include "stream/serializer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

namespace velmora {
namespace {

std::shared_ptr<CMemory> bytesOf(const std::vector<int32_t>& values) {
  auto memory = std::make_shared<CMemory>(static_cast<int32_t>(values.size() * 4));
  std::memcpy(memory->data(), values.data(), values.size() * 4);
  return memory;
}

struct Cell final : ISerializable {
  int32_t a = 0;
  std::string b;
  std::vector<Cell> children;
  void serialize(CSerializer& s) const override {
    s.write(a, 1);
    s.write(b, 2);
    if (!children.empty()) s.write(children, 3);
  }
  void deserialize(CSerializer& s) override {
    s.read(a, 1);
    s.read(b, 2);
    s.read(children, 3);
  }
};

TEST(SerializerTables, ManySiblingAndNestedObjectsKeepTheirFields) {
  // Siblings only (the common index shape) and siblings holding nested objects list their
  // contexts in different orders; both must be entered in stream order.
  for (bool nested : {false, true}) {
    std::vector<Cell> cells(3000);
    for (int32_t i = 0; i < 3000; ++i) {
      cells[i].a = i;
      cells[i].b = std::to_string(i * 7);
      if (nested && i % 3 == 0) cells[i].children.resize(2, cells[i]);
    }
    CSerializer writer;
    writer.write(int32_t{42}, 9);
    writer.write(cells, 1);
    CSerializer reader;
    reader.beginRead(0, writer.finish());
    std::vector<Cell> back;
    int32_t tail = 0;
    ASSERT_FALSE(reader.read(back, 1));
    ASSERT_FALSE(reader.read(tail, 9));
    EXPECT_EQ(tail, 42);
    ASSERT_EQ(back.size(), cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
      ASSERT_EQ(back[i].a, cells[i].a) << nested << " " << i;
      ASSERT_EQ(back[i].b, cells[i].b) << nested << " " << i;
      ASSERT_EQ(back[i].children.size(), cells[i].children.size()) << nested << " " << i;
      for (const Cell& child : back[i].children) EXPECT_EQ(child.a, cells[i].a);
    }
  }
}

TEST(SerializerTables, UnorderedAndRepeatedKeysInOneTable) {
  // Format 0: body 10, 20, 30; one root context listing key 2 -> 4, key 1 -> 0, key 2 -> 8.
  // The later pair for a key replaces the earlier one, whatever the listing order.
  CSerializer zero;
  zero.beginRead(0, bytesOf({10, 20, 30, 1, 0, 3, 2, 4, 1, 0, 2, 8, 12}));
  int32_t one = 0, two = 0, three = -1;
  EXPECT_FALSE(zero.read(one, 1));
  EXPECT_FALSE(zero.read(two, 2));
  EXPECT_TRUE(zero.read(three, 3));
  EXPECT_EQ(one, 10);
  EXPECT_EQ(two, 30);
  EXPECT_EQ(three, -1);

  // Format 1: the root table (n = 2, 20 bytes) lists key 1 -> 20, then key 1 -> 24.
  CSerializer one1;
  one1.beginRead(1, bytesOf({2, 1, 20, 1, 24, 111, 222}));
  int32_t value = 0;
  EXPECT_FALSE(one1.read(value, 1));
  EXPECT_EQ(value, 222);
}

TEST(SerializerTables, StringViewsReadInPlace) {
  CSerializer writer;
  writer.writeString("hello", 3);
  writer.writeString("", 4);
  const auto buffer = writer.finish();
  CSerializer reader;
  reader.beginRead(0, buffer);
  std::string_view view;
  int32_t nuls = -1;
  EXPECT_FALSE(reader.readStringView(view, nuls, 3));
  EXPECT_EQ(view, "hello");
  EXPECT_EQ(nuls, 0);
  const auto* base = reinterpret_cast<const char*>(buffer->data());
  EXPECT_TRUE(view.data() >= base && view.data() + view.size() <= base + buffer->size());
  EXPECT_FALSE(reader.readStringView(view, nuls, 4));
  EXPECT_TRUE(view.empty());
  EXPECT_TRUE(reader.readStringView(view, nuls, 5));  // missing key

  // Length 7 with 3 bytes left: nothing to view, 7 NULs for readString; position stays.
  auto cut = std::make_shared<CMemory>(7);
  const int32_t seven = 7;
  std::memcpy(cut->data(), &seven, 4);
  std::memcpy(cut->data() + 4, "abc", 3);
  CSerializer plain;
  plain.setPlain(true);
  plain.beginRead(0, cut);
  EXPECT_FALSE(plain.readStringView(view, nuls));
  EXPECT_TRUE(view.empty());
  EXPECT_EQ(nuls, 7);
  EXPECT_EQ(plain.position(), 4);
}

}  // namespace
}  // namespace velmora
