#include "stream/serializer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string_view>

namespace velmora {
namespace {

std::vector<int32_t> words(const CMemory& memory) {
  std::vector<int32_t> out(static_cast<std::size_t>(memory.size() / 4));
  std::memcpy(out.data(), memory.data(), out.size() * 4);
  return out;
}

std::shared_ptr<CMemory> bytesOf(const std::vector<int32_t>& values) {
  auto memory = std::make_shared<CMemory>(static_cast<int32_t>(values.size() * 4));
  std::memcpy(memory->data(), values.data(), values.size() * 4);
  return memory;
}

struct Point final : ISerializable {
  Point() = default;
  Point(int32_t x, int32_t y) : x(x), y(y) {}
  int32_t x = 0;
  int32_t y = 0;
  void serialize(CSerializer& s) const override {
    s.write(x, 1);
    s.write(y, 2);
  }
  void deserialize(CSerializer& s) override {
    s.read(x, 1);
    s.read(y, 2);
  }
  bool operator==(const Point& o) const { return x == o.x && y == o.y; }
};

struct Shape final : ISerializable {
  std::string name;
  Point origin;
  std::vector<Point> corners;
  std::map<std::string, int32_t> tags;
  bool visible = false;
  float scale = 0;
  void serialize(CSerializer& s) const override {
    s.write(name, 1);
    s.write(origin, 2);
    s.write(corners, 3);
    s.write(tags, 4);
    s.write(visible, 5);
    s.write(scale, 6);
  }
  void deserialize(CSerializer& s) override {
    s.read(name, 1);
    s.read(origin, 2);
    s.read(corners, 3);
    s.read(tags, 4);
    s.read(visible, 5);
    s.read(scale, 6);
  }
};

Shape sampleShape() {
  Shape shape;
  shape.name = "box";
  shape.origin = {3, 4};
  shape.corners = {{1, 2}, {5, 6}, {7, 8}};
  shape.tags = {{"a", 1}, {"b", 2}};
  shape.visible = true;
  shape.scale = 1.5f;
  return shape;
}

TEST(Serializer, RootOnlyStreamListsOneContextAndPointsPastBody) {
  CSerializer writer;
  writer.write(int32_t{7}, 3);
  writer.write(int32_t{9});
  auto buffer = writer.finish();
  // body 7, 9 | k=1 | start 0, n=1, (3 -> 0) | trailer 8
  EXPECT_EQ(words(*buffer), (std::vector<int32_t>{7, 9, 1, 0, 1, 3, 0, 8}));
}

TEST(Serializer, NestedContextsAreListedInClosingOrderRootLast) {
  CSerializer writer;
  writer.write(int32_t{1}, 1);
  Point p{5, 6};
  writer.write(p, 2);
  auto buffer = writer.finish();
  // body 1, 5, 6 | k=2 | point: start 4, n=2, (1->4), (2->8) | root: start 0, n=2, (1->0),
  // (2->4) | trailer 12
  EXPECT_EQ(words(*buffer),
            (std::vector<int32_t>{1, 5, 6, 2, 4, 2, 1, 4, 2, 8, 0, 2, 1, 0, 2, 4, 12}));
}

TEST(Serializer, RoundTripsEveryEncoding) {
  CSerializer writer;
  Shape shape = sampleShape();
  std::unordered_map<std::string, std::vector<std::string>> hash{{"x", {"1", ""}}, {"y", {}}};
  std::deque<std::pair<int32_t, std::string>> pairs{{1, "one"}, {2, "two"}};
  std::set<uint32_t> numbers{3, 1, 2};
  std::list<char> chars{'a', 'b'};
  auto shared = std::make_shared<Point>();
  shared->x = 42;
  writer.write(shape, 10);
  writer.write(hash, 11);
  writer.write(pairs, 12);
  writer.write(numbers, 13);
  writer.write(chars, 14);
  writer.write(shared, 15);
  auto buffer = writer.finish();

  CSerializer reader;
  reader.beginRead(0, buffer);
  Shape shape2;
  std::unordered_map<std::string, std::vector<std::string>> hash2;
  std::deque<std::pair<int32_t, std::string>> pairs2;
  std::set<uint32_t> numbers2;
  std::list<char> chars2;
  std::shared_ptr<Point> shared2;
  EXPECT_FALSE(reader.read(shape2, 10));
  EXPECT_FALSE(reader.read(hash2, 11));
  EXPECT_FALSE(reader.read(pairs2, 12));
  EXPECT_FALSE(reader.read(numbers2, 13));
  EXPECT_FALSE(reader.read(chars2, 14));
  EXPECT_FALSE(reader.read(shared2, 15));
  EXPECT_EQ(shape2.name, "box");
  EXPECT_EQ(shape2.origin, (Point{3, 4}));
  EXPECT_EQ(shape2.corners, shape.corners);
  EXPECT_EQ(shape2.tags, shape.tags);
  EXPECT_TRUE(shape2.visible);
  EXPECT_EQ(shape2.scale, 1.5f);
  EXPECT_EQ(hash2, hash);
  EXPECT_EQ(pairs2, pairs);
  EXPECT_EQ(numbers2, numbers);
  EXPECT_EQ(chars2, chars);
  ASSERT_TRUE(shared2);
  EXPECT_EQ(shared2->x, 42);
}

TEST(Serializer, MissingKeyKeepsValueAndLaterKeysStillWork) {
  CSerializer writer;
  writer.write(int32_t{1}, 1);
  writer.write(int32_t{7}, 7);
  auto buffer = writer.finish();
  CSerializer reader;
  reader.beginRead(0, buffer);
  int32_t five = 55;
  int32_t seven = 0;
  EXPECT_TRUE(reader.read(five, 5));
  EXPECT_EQ(five, 55);
  EXPECT_FALSE(reader.read(seven, 7));
  EXPECT_EQ(seven, 7);
}

TEST(Serializer, RepeatedKeyFindsTheLaterValue) {
  CSerializer writer;
  writer.write(int32_t{1}, 4);
  writer.write(int32_t{2}, 4);
  CSerializer reader;
  reader.beginRead(0, writer.finish());
  int32_t value = 0;
  reader.read(value, 4);
  EXPECT_EQ(value, 2);
}

TEST(Serializer, ObjectsAreEnteredInWritingOrderEvenWhenSkipped) {
  CSerializer writer;
  Point a{1, 2};
  Point b{3, 4};
  writer.write(a, 1);
  writer.write(b, 2);
  CSerializer reader;
  reader.beginRead(0, writer.finish());
  // The first object is entered but its fields are left alone.
  ASSERT_FALSE(reader.seekField(1, true));
  reader.endObject();
  Point b2;
  reader.read(b2, 2);
  EXPECT_EQ(b2, b);
}

TEST(Serializer, ObjectsStartingAtTheSamePositionKeepTheirOwnFields) {
  // The stream starts with an object whose first member is itself an object: three
  // contexts begin at position 0 (root, outer, inner) and none may be lost.
  struct Outer final : ISerializable {
    Point inner;
    int32_t z = 0;
    void serialize(CSerializer& s) const override {
      s.write(inner, 1);
      s.write(z, 2);
    }
    void deserialize(CSerializer& s) override {
      s.read(inner, 1);
      s.read(z, 2);
    }
  };
  Outer a;
  a.inner = {1, 2};
  a.z = 3;
  std::vector<Outer> list(2, a);
  list[1].z = 4;
  CSerializer writer;
  writer.write(a, 1);
  writer.write(list, 2);
  CSerializer reader;
  reader.beginRead(0, writer.finish());
  Outer b;
  std::vector<Outer> list2;
  EXPECT_FALSE(reader.read(b, 1));
  EXPECT_FALSE(reader.read(list2, 2));
  EXPECT_EQ(b.inner, (Point{1, 2}));
  EXPECT_EQ(b.z, 3);
  ASSERT_EQ(list2.size(), 2u);
  EXPECT_EQ(list2[1].inner, (Point{1, 2}));
  EXPECT_EQ(list2[1].z, 4);
}

TEST(Serializer, ReaderWithFewerFieldsSkipsNewOnes) {
  // A newer writer adds field 3; an older reader with fields 1 and 2 is unaffected.
  struct Newer final : ISerializable {
    void serialize(CSerializer& s) const override {
      s.write(int32_t{10}, 1);
      s.write(std::string("added"), 3);
      s.write(int32_t{20}, 2);
    }
    void deserialize(CSerializer&) override {}
  };
  CSerializer writer;
  writer.write(Newer{}, 1);
  writer.write(Point{8, 9}, 2);
  CSerializer reader;
  reader.beginRead(0, writer.finish());
  Point old;
  Point next;
  reader.read(old, 1);
  reader.read(next, 2);
  EXPECT_EQ(old, (Point{10, 20}));
  EXPECT_EQ(next, (Point{8, 9}));
}

TEST(Serializer, TruncatedValuesKeepDefaultsAndStayInBounds) {
  // int32 with 3 bytes left.
  auto three = std::make_shared<CMemory>(3);
  CSerializer reader;
  reader.setPlain(true);
  reader.beginRead(0, three);
  int32_t value = 99;
  reader.read(value);
  EXPECT_EQ(value, 99);
  EXPECT_EQ(reader.position(), 0);

  // String of length 7 with 3 bytes left: 7 NULs, position stays after the length.
  auto cut = bytesOf({7, 0x00636261});
  reader.beginRead(0, cut);
  std::string text = "old";
  reader.readString(text);
  EXPECT_EQ(text, std::string(7, '\0'));
  EXPECT_EQ(reader.position(), 4);

  // A length far beyond the buffer does not allocate it.
  auto huge = bytesOf({0x7fffffff, 1});
  reader.beginRead(0, huge);
  reader.readString(text);
  EXPECT_TRUE(text.empty());

  // A count far beyond the buffer reads what is there and stops.
  auto counted = bytesOf({0x7fffffff, 5, 6});
  reader.beginRead(0, counted);
  std::vector<int32_t> list;
  reader.read(list);
  EXPECT_EQ(list, (std::vector<int32_t>{5, 6, 0}));  // the third read failed: a default
}

TEST(Serializer, ForeignBytesGiveDefaults) {
  // A trailer pointing outside the buffer gives an empty context list.
  auto bad = bytesOf({1, 2, 3, 1000});
  CSerializer reader;
  reader.beginRead(0, bad);
  Point p{7, 7};
  EXPECT_TRUE(reader.read(p, 1));
  EXPECT_FALSE(reader.read(p));  // enters an empty object: keyed fields miss
  EXPECT_EQ(p, (Point{7, 7}));
  std::vector<Point> many;
  reader.beginRead(0, bytesOf({1000000, 0, 0, 0}));
  reader.read(many);
  EXPECT_LE(many.size(), 1u);
}

TEST(Serializer, PlainModeIsTheBareValueSequence) {
  CSerializer writer;
  writer.setPlain(true);
  Shape shape = sampleShape();
  writer.write(shape, 1);
  writer.write(int32_t{5}, 2);
  writer.write(std::vector<Point>(3), 3);  // empty-ish objects cost no context in plain mode
  auto buffer = writer.finish();
  // Root-only context list and trailer after the body: k=1, start 0, n=0.
  int32_t tail[4];
  std::memcpy(tail, buffer->data() + buffer->size() - 16, 16);
  EXPECT_EQ(tail[0], 1);
  EXPECT_EQ(tail[1], 0);
  EXPECT_EQ(tail[2], 0);
  EXPECT_EQ(tail[3], buffer->size() - 16);
  CSerializer reader;
  reader.setPlain(true);
  reader.beginRead(0, buffer);
  Shape shape2;
  int32_t five = 0;
  std::vector<Point> points;
  reader.read(shape2, 99);  // keys are not consulted
  reader.read(five, 98);
  reader.read(points);
  EXPECT_EQ(shape2.name, "box");
  EXPECT_EQ(shape2.corners, shape.corners);
  EXPECT_EQ(five, 5);
  EXPECT_EQ(points.size(), 3u);
}

TEST(Serializer, ReadsFormatOneHeaders) {
  // Root table: key 1 -> 32 (the object), key 2 -> 24 (an int). Object header at 32 with
  // size 28 and table key 1 -> 20, key 2 -> 24 (relative to the byte after the size).
  std::vector<int32_t> block = {2, 1, 32, 2, 24, 0, 77, 0, 28, 2, 1, 20, 2, 24, 11, 22, 123};
  CSerializer reader;
  reader.beginRead(1, bytesOf(block));
  EXPECT_EQ(reader.position(), 20);
  int32_t plainValue = 0;
  reader.read(plainValue, 2);
  EXPECT_EQ(plainValue, 77);
  Point p;
  reader.read(p, 1);
  EXPECT_EQ(p, (Point{11, 22}));
  // Reading resumes at the object's end.
  int32_t after = 0;
  reader.read(after);
  EXPECT_EQ(after, 123);
}

TEST(Serializer, FormatOneNegativeSizesCannotLoop) {
  std::vector<int32_t> block = {0, 1000000, -8, 0, -8, 0, -8, 0};
  CSerializer reader;
  reader.beginRead(1, bytesOf(block));
  std::vector<Point> points;
  reader.read(points);
  EXPECT_LE(points.size(), block.size());  // every element moves forward
}

TEST(Serializer, ExtensionsWriteForeignValues) {
  struct DoubleExtension final : ISerializerExtension {
    bool writeValue(CSerializer& s, const std::any& value) override {
      const auto* d = std::any_cast<double>(&value);
      if (!d) return false;
      s.write(*d, 1);
      return true;
    }
    bool readValue(CSerializer& s, std::any& value) override {
      double d = 0;
      if (s.read(d, 1)) return false;
      value = d;
      return true;
    }
  };
  auto& list = serializerExtensions();
  const auto saved = list;
  registerSerializerExtension(std::make_shared<DoubleExtension>());
  CSerializer writer;
  writer.write(std::vector<std::any>{std::any(2.5), std::any(std::string("unknown"))}, 1);
  writer.write(int32_t{3}, 2);
  CSerializer reader;
  reader.beginRead(0, writer.finish());
  std::vector<std::any> values;
  int32_t three = 0;
  reader.read(values, 1);
  reader.read(three, 2);
  list = saved;
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(std::any_cast<double>(values[0]), 2.5);
  EXPECT_FALSE(values[1].has_value());  // nothing handled it: nothing written or read
  EXPECT_EQ(three, 3);
}

// What a read of Shape gave, value by value in reading order: the stream position after
// each value and the value's bytes. The probes below read exactly what Shape reads.
struct Leaf {
  int32_t end;
  std::string bytes;
  bool text;
  bool operator==(const Leaf&) const = default;
};
std::vector<Leaf>* probeLog = nullptr;

template <typename T>
void note(CSerializer& s, const T& value) {
  probeLog->push_back(
      {s.position(), std::string(reinterpret_cast<const char*>(&value), sizeof value), false});
}
void noteText(CSerializer& s, const std::string& text) {
  probeLog->push_back({s.position(), text, true});
}

struct ProbePoint final : ISerializable {
  void serialize(CSerializer&) const override {}
  void deserialize(CSerializer& s) override {
    int32_t x = 0, y = 0;
    s.read(x, 1);
    note(s, x);
    s.read(y, 2);
    note(s, y);
  }
};

struct ProbeShape final : ISerializable {
  void serialize(CSerializer&) const override {}
  void deserialize(CSerializer& s) override {
    std::string name;
    s.read(name, 1);
    noteText(s, name);
    ProbePoint origin;
    s.read(origin, 2);
    std::vector<ProbePoint> corners;
    s.read(corners, 3);
    std::map<std::string, int32_t> tags;
    s.read(tags, 4);
    for (const auto& [key, value] : tags) {
      noteText(s, key);
      note(s, value);
    }
    bool visible = false;
    s.read(visible, 5);  // any non-zero byte reads as true: not a copy of the input
    float scale = 0;
    s.read(scale, 6);
    note(s, scale);
  }
};

std::vector<Leaf> probeRead(int32_t format, bool plain, const std::shared_ptr<CMemory>& bytes) {
  std::vector<Leaf> log;
  probeLog = &log;
  CSerializer reader;
  reader.setPlain(plain);
  reader.beginRead(format, bytes);
  ProbeShape one;
  std::vector<ProbeShape> three;
  reader.read(one, 1);
  reader.read(three, 2);
  probeLog = nullptr;
  return log;
}

// A value read from damaged bytes is a default (all zero bytes), a cut-off string (NULs) or
// bytes that really are in the input.
bool fromInput(const Leaf& leaf, const CMemory& input) {
  if (leaf.bytes.find_first_not_of('\0') == std::string::npos) return true;
  const std::string_view all(reinterpret_cast<const char*>(input.data()),
                             static_cast<std::size_t>(input.size()));
  return all.find(leaf.bytes) != std::string_view::npos;
}

TEST(Serializer, RandomDamageReadsOnlyInputAndKeepsWhatItDidNotTouch) {
  std::mt19937 random(5);
  for (const bool plain : {false, true}) {
    SCOPED_TRACE(plain ? "plain" : "keyed");
    CSerializer writer;
    writer.setPlain(plain);
    writer.write(sampleShape(), 1);
    writer.write(std::vector<Shape>(3, sampleShape()), 2);
    const auto good = writer.finish();
    int32_t bodySize = 0;  // the trailer points past the body
    std::memcpy(&bodySize, good->data() + good->size() - 4, 4);
    const std::vector<Leaf> original = probeRead(0, plain, good);
    ASSERT_EQ(original.size(), 4 * (1 + 2 + 3 * 2 + 2 * 2 + 1));
    int kept = 0;
    for (int round = 0; round < 2000; ++round) {
      const int32_t size = good->size() - (round % 3 == 0 ? round % 40 : 0);
      auto damaged = std::make_shared<CMemory>(size);
      std::memcpy(damaged->data(), good->data(), static_cast<std::size_t>(size));
      int32_t firstDamage = size, lastDamage = 0;
      for (int flips = 0; flips < 1 + round % 4; ++flips) {
        const auto at = static_cast<int32_t>(random() % static_cast<uint32_t>(size));
        (*damaged)[at] ^= static_cast<uint8_t>(1u << (random() % 8));
        firstDamage = std::min(firstDamage, at);
        lastDamage = std::max(lastDamage, at);
      }
      for (int format = 0; format < 2; ++format) {
        const std::vector<Leaf> got = probeRead(format, plain, damaged);
        for (const Leaf& leaf : got) {
          ASSERT_TRUE(fromInput(leaf, *damaged)) << "round " << round << " format " << format;
        }
        // Values read before the first damaged byte are the original ones, as long as the
        // keyed stream's context tables (after the body) are whole.
        const bool tablesWhole = plain || (size == good->size() && lastDamage < bodySize);
        if (format != 0 || !tablesWhole) continue;
        for (std::size_t i = 0; i < original.size() && original[i].end <= firstDamage; ++i) {
          ASSERT_LT(i, got.size()) << "round " << round;
          ASSERT_EQ(got[i], original[i]) << "round " << round << " value " << i;
          ++kept;
        }
      }
    }
    EXPECT_GT(kept, 1000);  // the comparison really ran
  }
}

}  // namespace
}  // namespace velmora
