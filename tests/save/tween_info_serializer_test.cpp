// The text animation record: both layouts read, and records naming no property dropped.
#include "save/tween_info_serializer.h"

#include <gtest/gtest.h>

#include "stream/serializer.h"

namespace velmora {
namespace {

TEST(TweenInfoSerializerTest, VersionOneRoundTrips) {
  // Each test registers the serializer itself, so no test depends on another having run first.
  registerTweenInfoSerializer();
  CTextTween tween;
  tween.param = kTweenYScale;
  tween.blockMode = true;
  tween.ease = 7;
  tween.diff = -0.25f;
  tween.delay = 30;
  tween.time = 400;
  tween.randomDelay = true;
  tween.entering = false;
  CSerializer writer;
  // Both tweens go out together as field 1, the real one and a default-built one; the default one
  // lets the test check that entering reads back as true when it was never set.
  writer.write(holdersOf({tween, CTextTween{}}), 1);
  std::shared_ptr<CMemory> bytes = writer.finish();

  CSerializer reader;
  reader.beginRead(0, bytes);
  std::vector<std::any> holders;
  // read returns false when it succeeds, which every ASSERT_FALSE on a read in these tests relies
  // on.
  ASSERT_FALSE(reader.read(holders, 1));
  const TextTweenList read = textTweensOf(holders);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].param, kTweenYScale);
  EXPECT_TRUE(read[0].blockMode);
  EXPECT_EQ(read[0].ease, 7);
  EXPECT_FLOAT_EQ(read[0].diff, -0.25f);
  EXPECT_EQ(read[0].delay, 30);
  EXPECT_EQ(read[0].time, 400);
  EXPECT_TRUE(read[0].randomDelay);
  EXPECT_FALSE(read[0].entering);
  EXPECT_TRUE(read[1].entering);
  // A well-formed version-1 record must leave the stream's short-read count at zero.
  EXPECT_EQ(reader.stream()->shortReads(), 0u);
}

// A record as the older layout wrote it: no version, the diff an integer in tag units.
std::shared_ptr<CMemory> oldRecord(int32_t property, int32_t diff) {
  // COld writes the fields one by one with their field numbers as the second argument, and writes
  // no version field. The checks in the next test expect ease 2, time 100 and delay 5 from the
  // fields numbered 4, 7 and 6.
  struct COld final : ISerializable {
    int32_t property = 0, diff = 0;
    void serialize(CSerializer& s) const override {
      s.write(property, 5);
      s.write(false, 8);
      s.write(int32_t{2}, 4);
      s.write(diff, 3);
      s.write(int32_t{100}, 7);
      s.write(int32_t{5}, 6);
      s.write(false, 9);
      s.write(int32_t{0}, 2);
      s.write(true, 1);
    }
    // The type is only ever written, so reading it back does nothing.
    void deserialize(CSerializer&) override {}
  } old;
  old.property = property;
  old.diff = diff;
  CSerializer writer;
  writer.write(old, 1);
  return writer.finish();
}

// Alpha 51 must read as 0.2, which equals 51/255. Left and rotate keep their integer value. For
// the two scales, 150 plus 0xFFFF/65536 is about 150.99998 percent; truncated to 150.99 percent it
// gives 1.5099.
TEST(TweenInfoSerializerTest, OldRecordsConvertTheirIntegerDiff) {
  registerTweenInfoSerializer();
  const struct {
    int32_t property;
    int32_t n;
    float diff;
  } cases[] = {
      {kTweenAlpha, 51, 0.2f},
      {kTweenLeft, -12, -12.0f},
      {kTweenRotate, 90, 90.0f},
      // 16.16 percent, the fraction truncated to whole hundredths: 50.5 % and 150.99 %.
      {kTweenXScale, (50 << 16) | 0x8000, 0.505f},
      {kTweenYScale, (150 << 16) | 0xFFFF, 1.5099f},
      {kTweenXScale, -(1 << 16), -0.01f},
  };
  for (const auto& c : cases) {
    CSerializer reader;
    reader.beginRead(0, oldRecord(c.property, c.n));
    std::any holder;
    ASSERT_FALSE(reader.read(holder, 1));
    const auto* tween = std::any_cast<CTextTween>(&holder);
    // A null pointer here means the record was dropped or read as some other type.
    ASSERT_NE(tween, nullptr) << c.property;
    EXPECT_EQ(tween->param, c.property);
    EXPECT_NEAR(tween->diff, c.diff, 1e-6) << c.property << " " << c.n;
    EXPECT_EQ(tween->ease, 2);
    EXPECT_EQ(tween->time, 100);
    EXPECT_EQ(tween->delay, 5);
    EXPECT_FALSE(tween->entering);
  }
}

TEST(TweenInfoSerializerTest, RecordsWithoutAPropertyAreDropped) {
  registerTweenInfoSerializer();
  // None of 6, -1 and 1000 names a property, so each of these records must be discarded.
  for (const int32_t property : {6, -1, 1000}) {
    CSerializer reader;
    reader.beginRead(0, oldRecord(property, 1));
    // The holder starts out holding an int, so the check below shows that reading empties it
    // rather than leaving it alone.
    std::any holder = 5;
    ASSERT_FALSE(reader.read(holder, 1));
    EXPECT_FALSE(holder.has_value()) << property;
  }
}

}  // namespace
}  // namespace velmora
