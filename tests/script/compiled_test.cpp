// The compiled form: round trips, truncation and damaged counts; tag record streaming.

#include <gtest/gtest.h>

#include "script/compiled_scenario.h"
#include "script/scenario_dump.h"
#include "script/velmora_parser.h"
#include "stream/serializer.h"

namespace velmora {
namespace {

// The parser gets no tag.ini and charset 2. Its tags and labels are moved out because the parser
// is thrown away afterwards.
CScenario parseScenarioText(const std::string& text) {
  CVelmoraParser parser(std::shared_ptr<const CIni>{});
  parser.setCharset(2);
  parser.setText(text.c_str());
  parser.parse();
  return {std::move(parser.tags()), std::move(parser.labels())};
}

// kRich covers two labels on the same tag, block jumps, a backslash-joined line, a lua block, an
// escaped quote and a bracket inside a quoted value, a numeric key and a raw 0x1f byte.
const char* kRich =
    "*start\n[a]\n*twin\n*also\n[if estimate=$f.x>1]あ[elseif]い\\\nう[else][lua]x=1[/lua][/if]\n"
    "[t a=\"q \\\" ]\" 0=pos z=\x1f]\n*end";

TEST(Compiled, RoundTripKeepsTagsAndLabels) {
  const CScenario original = parseScenarioText(kRich);
  const std::string bytes = writeCompiledScenario(original);
  ASSERT_TRUE(isCompiledScenario(bytes.data(), bytes.size()));
  CScenario loaded;
  readCompiledScenario(bytes.data(), bytes.size(), loaded);
  EXPECT_EQ(dumpScenario(loaded), dumpScenario(original));
  EXPECT_EQ(loaded.tags, original.tags);
  // Writing again gives the same bytes: the form is stable.
  EXPECT_EQ(writeCompiledScenario(loaded), bytes);
}

TEST(Compiled, HeaderRule) {
  // Only the three letters and a zero fifth byte decide the result; the fourth byte can be
  // anything.
  EXPECT_TRUE(isCompiledScenario("VSBx\0", 5));
  EXPECT_TRUE(isCompiledScenario("VSBx", 4));  // the buffer's terminator is the zero
  EXPECT_FALSE(isCompiledScenario("VSBxy", 5));
  EXPECT_FALSE(isCompiledScenario("VSA\0\0", 5));
  EXPECT_FALSE(isCompiledScenario("VS", 2));
}

// Every prefix from length 0 up to one byte short is read. The last tag loaded may be cut short,
// so the loop leaves it out of the comparison.
TEST(Compiled, EveryTruncationReadsAPrefix) {
  const CScenario original = parseScenarioText(kRich);
  const std::string bytes = writeCompiledScenario(original);
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    const std::string cut = bytes.substr(0, size);  // a copy, so ASan sees over-reads
    CScenario loaded;
    readCompiledScenario(cut.data(), cut.size(), loaded);
    ASSERT_LE(loaded.tags.size(), original.tags.size());
    for (std::size_t i = 0; i + 1 < loaded.tags.size(); ++i) {
      ASSERT_EQ(loaded.tags[i], original.tags[i]) << "size " << size << " tag " << i;
    }
  }
}

TEST(Compiled, DamagedCountsAndLengthsStopAtTheEnd) {
  // count 2^32-1, a tag whose name claims 2^32-1 bytes, then a huge parameter count.
  const std::string damaged(
      "VSB\0\0\xff\xff\xff\xff\0\0\0\0\xff\xff\xff\xff"
      "ab",
      19);
  CScenario loaded;
  readCompiledScenario(damaged.data(), damaged.size(), loaded);
  ASSERT_EQ(loaded.tags.size(), 1u);
  EXPECT_EQ(loaded.tags[0].name, "ab");

  const std::string params("VSB\0\0\x01\0\0\0\0\0\0\0\x01\0\0\0x\0\x07\0\0\0\xff\xff\xff\x7f", 27);
  readCompiledScenario(params.data(), params.size(), loaded);
  ASSERT_EQ(loaded.tags.size(), 1u);
  EXPECT_EQ(loaded.tags[0].name, "x");
  EXPECT_EQ(loaded.tags[0].line, 7);
  EXPECT_TRUE(loaded.tags[0].params.empty());
}

TEST(Compiled, RepeatedKeyKeepsFirstAndUnknownKindsAreSkipped) {
  std::string bytes("VSB\0\0", 5);
  // Numbers are written as 4-byte little-endian values. Strings are a length, then the bytes, then
  // a zero.
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto str = [&](const std::string& s) {
    u32(static_cast<uint32_t>(s.size()));
    bytes += s;
    bytes.push_back('\0');
  };
  u32(4);
  u32(7), str("ignored");
  u32(1), str("lab");
  u32(0), str("t"), u32(3), u32(2), str("k"), str("first"), str("k"), str("second");
  u32(1), str("end");
  CScenario loaded;
  readCompiledScenario(bytes.data(), bytes.size(), loaded);
  EXPECT_EQ(dumpScenario(loaded), "*end 1\n*lab 0\n0 3 t k=\"first\"\n");
}

TEST(ScriptBlock, StreamRoundTripAndOldTextRecords) {
  CScriptBlock tag("jump", {{"file", "a.iet"}, {"label", "x"}}, 12);
  CSerializer writer;
  writer.write(tag);
  CSerializer reader;
  reader.beginRead(0, writer.finish());
  CScriptBlock back;
  reader.read(back);
  EXPECT_EQ(back, tag);

  // An old text record keeps its text in the name and carries field 1.
  CSerializer oldWriter;
  // Field 2 becomes the line and the string in field 3 becomes the data parameter of a print tag.
  oldWriter.beginField(0, true);
  oldWriter.write(int32_t{1}, 1);
  oldWriter.write(int32_t{3}, 2);
  oldWriter.writeString("こんにちは", 3);
  oldWriter.write(CScriptBlock::Params{});
  oldWriter.endObject();
  CSerializer oldReader;
  oldReader.beginRead(0, oldWriter.finish());
  CScriptBlock converted;
  oldReader.read(converted);
  EXPECT_EQ(converted.name, "print");
  EXPECT_EQ(converted.line, 3);
  EXPECT_EQ(converted.params, (CScriptBlock::Params{{"data", "こんにちは"}}));
}

}  // namespace
}  // namespace velmora
