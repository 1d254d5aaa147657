// The text property: tag values by field name, the text form, the saved record in both
// layouts, and the default line-breaking sets.
#include "text/text_property.h"

#include <string>

#include <gtest/gtest.h>

#include "file/encoding.h"
#include "file/process_state.h"
#include "stream/serializer.h"
#include "text/font_property.h"
#include "text/text_chars.h"

namespace velmora {
namespace {

// Each case sets one field by its tag name and reads it back as text, so the table covers the
// conversions: entirealpha 51 becomes 51 / 255 = 0.2, xscale 150 percent becomes 1.5, hung 7
// becomes 1, shadowcolor "80" comes back as 128, and the style names combine into 14.
TEST(TextProperty, TagValuesConvertPerField) {
  struct Case {
    const char* name;
    const char* value;
    // Reads the field as a string, so one table can hold float, int, bool and string fields.
    std::string (*read)(const CTextProperty&);
    const char* expected;
  };
  const Case cases[] = {
      {"left", "12.5", [](const CTextProperty& p) { return std::to_string(p.left); }, "12.5"},
      {"entirealpha", "51", [](const CTextProperty& p) { return std::to_string(p.entireAlpha); },
       "0.2"},
      {"xscale", "150", [](const CTextProperty& p) { return std::to_string(p.xScale); }, "1.5"},
      {"anchorcenter", "0", [](const CTextProperty& p) { return std::to_string(p.anchorCenter); },
       "0"},
      {"hung", "7", [](const CTextProperty& p) { return std::to_string(p.hung); }, "1"},
      {"color", "0xff8000", [](const CTextProperty& p) { return std::to_string(p.color); },
       "16744448"},
      {"shadowcolor", "80", [](const CTextProperty& p) { return std::to_string(p.shadowColor); },
       "128"},
      {"layermode", "screen", [](const CTextProperty& p) { return std::to_string(p.layerMode); },
       "4"},
      {"layermode", "overlay", [](const CTextProperty& p) { return std::to_string(p.layerMode); },
       "0"},
      {"align", "equalize", [](const CTextProperty& p) { return std::to_string(p.align); }, "3"},
      {"style", "bold,outline_shadow,wobbly",
       [](const CTextProperty& p) { return std::to_string(p.style); }, "14"},
      {"size", "32", [](const CTextProperty& p) { return std::to_string(p.size); }, "32"},
      {"face", "Gothic", [](const CTextProperty& p) { return p.face; }, "Gothic"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    CTextProperty p;
    // set returns false when it accepts the tag, which the unknown name below confirms by
    // returning true.
    ASSERT_FALSE(p.set(c.name, c.value));
    const std::string got = c.read(p);
    // Floats compare by value, the rest as text.
    if (got.find('.') != std::string::npos) {
      EXPECT_FLOAT_EQ(std::stof(got), std::stof(c.expected));
    } else {
      EXPECT_EQ(got, c.expected);
    }
  }
  // An unknown name such as "colour" is refused and leaves every field at its default.
  CTextProperty p;
  EXPECT_TRUE(p.set("colour", "1"));
  EXPECT_EQ(p, CTextProperty());
}

// The face is set to "F" because the default face depends on the charset; everything else is at
// its defaults, and the default style is empty.
TEST(TextProperty, TextFormListsEveryField) {
  CTextProperty p;
  p.face = p.rubyFace = "F";
  EXPECT_EQ(p.toText(),
            "font,left,0,top,0,width,640,height,480,entirealpha,255,entireanchorx,0,"
            "entireanchory,0,entirerotate,0,alpha,255,rotate,0,size,24,rubysize,8,spacetop,0,"
            "spacemiddle,0,spacebottom,0,kerning,0,rubykerning,0,entirexscale,100,"
            "entireyscale,100,xscale,100,yscale,100,color,0xFFFFFF,shadowcolor,0x0,"
            "outlinecolor,0x0,face,F,rubyface,F,anchorcenter,1,visible,1,vertical,0,hung,1,"
            "layermode,normal,align,left,style,");
  p.set("style", "strikeout,single,shadow");
  p.set("align", "right");
  p.set("layermode", "multiply");
  p.set("alpha", "200");
  p.set("left", "0.1");
  p.set("width", "123456789012");
  const std::string text = p.toText();
  // Style names come out in a fixed order whatever the input order, with commas inside the value
  // escaped by a backslash.
  EXPECT_NE(text.find(",style,single\\,shadow\\,strikeout"), std::string::npos) << text;
  EXPECT_NE(text.find(",align,right,"), std::string::npos);
  EXPECT_NE(text.find(",layermode,multiply,"), std::string::npos);
  EXPECT_NE(text.find(",alpha,200,"), std::string::npos);
  // Floats are printed with enough digits to read back the same value: 0.1f shows as 0.100000001,
  // and 123456789012 stored as a float becomes 1.23456791e+11.
  EXPECT_NE(text.find(",left,0.100000001,"), std::string::npos);
  EXPECT_NE(text.find(",width,1.23456791e+11,"), std::string::npos);
}

// The default face is held in Shift-JIS; convertDefaultFaces re-encodes both the face and the ruby
// face for UTF-8.
TEST(TextProperty, DefaultFaceFollowsTheCharset) {
  CTextProperty p;
  EXPECT_EQ(p.face, utf8ToSjis("ＭＳ ゴシック"));
  p.convertDefaultFaces(kCharsetUtf8);
  EXPECT_EQ(p.face, "ＭＳ ゴシック");
  EXPECT_EQ(p.rubyFace, "ＭＳ ゴシック");
}

// The record is written and read under key 1, and only the CTextProperty part is compared; read
// returns false on success.
TEST(FontProperty, SavedRecordRoundTrips) {
  CFontProperty p;
  p.set("left", "3.25");
  p.set("entirexscale", "50");
  p.set("style", "bold,italic");
  p.set("face", "Mincho");
  p.set("hung", "0");
  p.set("color", "123456");
  CSerializer writer;
  writer.write(p, 1);
  const auto bytes = writer.finish();
  CSerializer reader;
  reader.beginRead(writer.format(), bytes);
  CFontProperty loaded;
  ASSERT_FALSE(reader.read(loaded, 1));
  EXPECT_EQ(static_cast<const CTextProperty&>(loaded), static_cast<const CTextProperty&>(p));
}

// The older layout: no format marker, integers, alphas 0-255 and 16.16 scales.
class OldFontProperty final : public ISerializable {
 public:
  // Writes the older layout directly, each value under its numeric key, with widths and encodings
  // differing by field.
  void serialize(CSerializer& s) const override {
    s.write(int32_t{-7}, 3);           // left
    s.write(int32_t{128}, 10);         // entirealpha
    s.write(int32_t{0x00018000}, 11);  // entirexscale 1.5
    s.write(int32_t{0x00010A3D}, 17);  // xscale: 1.0399... keeps two decimals, 1.03
    s.write(int32_t{90}, 19);          // rotate
    s.write(int32_t{4}, 33);           // kerning
    s.write(uint8_t{30}, 20);          // size
  }
  // Reading is never needed, since this class only produces the bytes.
  void deserialize(CSerializer&) override {}
};

TEST(FontProperty, OlderLayoutReadsIntegersAndFixedPoint) {
  CSerializer writer;
  writer.write(OldFontProperty(), 1);
  const auto bytes = writer.finish();
  CSerializer reader;
  reader.beginRead(writer.format(), bytes);
  CFontProperty loaded;
  // The reader has to spot the older layout from the absence of the format marker and convert each
  // value.
  ASSERT_FALSE(reader.read(loaded, 1));
  EXPECT_EQ(loaded.left, -7.0f);
  // 128 of 255 becomes the 0 to 1 range used by the current layout.
  EXPECT_FLOAT_EQ(loaded.entireAlpha, 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(loaded.entireXScale, 1.5f);
  EXPECT_FLOAT_EQ(loaded.xScale, 1.03f);
  EXPECT_EQ(loaded.rotate, 90.0f);
  EXPECT_EQ(loaded.kerning, 4.0f);
  EXPECT_EQ(loaded.size, 30);
  // Missing keys keep their values.
  EXPECT_EQ(loaded.width, 640.0f);
  EXPECT_TRUE(loaded.hung);
}

// Shift-JIS and UTF-8 add 16 head and 7 foot characters to a base of 10 and 3, while EUC-JP gets
// only the base sets.
TEST(TextChars, DefaultSetsPerCharset) {
  for (const int charset : {kCharsetSjis, kCharsetUtf8}) {
    SCOPED_TRACE(charset);
    // Literals are UTF-8, so they are converted to the charset under test before lookup; "%" is
    // ASCII and needs no conversion.
    const auto enc = [&](const std::string& s) {
      return charset == kCharsetSjis ? utf8ToSjis(s) : s;
    };
    const TextCharSet head = defaultHeadChars(charset);
    const TextCharSet foot = defaultFootChars(charset);
    EXPECT_EQ(head.size(), 10u + 16u);
    EXPECT_EQ(foot.size(), 3u + 7u);
    EXPECT_TRUE(head.contains(enc("。")));
    EXPECT_TRUE(head.contains(enc("】")));
    EXPECT_TRUE(head.contains("%"));
    // The foot set holds the opening bracket 「 but not the closing 」.
    EXPECT_TRUE(foot.contains(enc("「")));
    EXPECT_FALSE(foot.contains(enc("」")));
  }
  EXPECT_EQ(defaultHeadChars(kCharsetEucJp).size(), 10u);
  EXPECT_EQ(defaultFootChars(kCharsetEucJp).size(), 3u);
}

}  // namespace
}  // namespace velmora
