/*
 * Tests runVarSystemOperation, which runs one var tag whose system parameter picks an operation
 * and writes the result under the name parameter. The fixture fixes the clock, collects reported
 * errors into a vector and registers the single quote; run answers true when an error was
 * reported. The cases cover added operations, variable existence and arrays, random numbers,
 * string, encoding and byte codecs, HMAC, and time. VarFileTest adds file checks against a folder
 * rebuilt for each test.
 */
#include "variables/var_operations.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/dynamic_variables.h"
#include "file/file.h"
#include "variables/text_codecs.h"
#include "variables/tokenizer.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

class VarOperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vars.addQuote('\'');
    context.charset = 0;
    // Errors are collected rather than shown, so the tests can compare exact messages.
    context.reportError = [this](const std::string& message) { errors.push_back(message); };
    // A fixed clock of 86400*365 = 31536000 seconds makes unixtime and the default date
    // repeatable.
    context.clock = [] { return int64_t{86400 * 365}; };
  }

  // Runs the tag; true when an error was reported.
  bool run(const VarParams& params) { return runVarSystemOperation(vars, params, context); }
  std::string str(const std::string& name) { return vars.getString(name); }

  CVelmoraVariables vars;
  VarContext context;
  std::vector<std::string> errors;
};

TEST_F(VarOperationsTest, DataWinsAndUnknownSystemDoesNothing) {
  EXPECT_FALSE(run({{"name", "x"}, {"data", "abc"}, {"system", "array"}}));
  EXPECT_EQ(str("x"), "abc");
  EXPECT_EQ(vars.find("x.size"), nullptr);
  EXPECT_FALSE(run({{"name", "y"}, {"system", "no_such_operation"}}));
  EXPECT_FALSE(run({{"name", "y"}}));
  EXPECT_EQ(vars.find("y"), nullptr);
  EXPECT_TRUE(errors.empty());
}

TEST_F(VarOperationsTest, RegistryTakesLaterOperations) {
  // Operations added to a CVarOperations table are reached through context.operations, and the
  // built-in os operation is still found beside them.
  CVarOperations table;
  // The added operation receives the variables, the tag's arguments and the context; returning
  // false means no error.
  table.add("screen_width", [](CVelmoraVariables& v, const VarArgs& args, VarContext&) {
    v.setInt(args.get("name"), 1280);
    return false;
  });
  context.operations = &table;
  run({{"name", "w"}, {"system", "screen_width"}});
  EXPECT_EQ(vars.getInt("w"), 1280);
  run({{"name", "o"}, {"system", "os"}});  // built-ins stay
  EXPECT_EQ(str("o"), "windows");
}

TEST_F(VarOperationsTest, VarExistDeleteArray) {
  vars.setInt("a", 1);
  // var_exist writes 1 or 0 to name. Without local, or with local=0, the normal lookup sees frame
  // values (r6); local=1 consults only the top frame (r4, r5).
  run({{"system", "var_exist"}, {"target", "a"}, {"name", "r1"}});
  run({{"system", "var_exist"}, {"target", "b"}, {"name", "r2"}});
  run({{"system", "var_exist"}, {"target", "a"}, {"name", "r3"}, {"local", "1"}});
  vars.pushFrame();
  vars.topFrame()->setString("p", "x");
  run({{"system", "var_exist"}, {"target", "p"}, {"name", "r4"}, {"local", "1"}});
  run({{"system", "var_exist"}, {"target", "a"}, {"name", "r5"}, {"local", "1"}});
  run({{"system", "var_exist"}, {"target", "p"}, {"name", "r6"}, {"local", "0"}});
  EXPECT_EQ(vars.getInt("r1"), 1);
  EXPECT_EQ(vars.getInt("r2"), 0);
  EXPECT_EQ(vars.getInt("r3"), 0);  // no frame
  EXPECT_EQ(vars.getInt("r4"), 1);
  EXPECT_EQ(vars.getInt("r5"), 0);  // only the frame is consulted
  EXPECT_EQ(vars.getInt("r6"), 1);
  vars.popFrame();

  // array creates list.size as 0; delete removes the size and the list's elements while unrelated
  // names such as a stay.
  run({{"system", "array"}, {"name", "list"}});
  EXPECT_EQ(vars.getInt("list.size"), 0);
  vars.setInt("list.0", 5);
  run({{"system", "delete"}, {"name", "list"}});
  EXPECT_EQ(vars.find("list.size"), nullptr);
  EXPECT_EQ(vars.find("list.0"), nullptr);
  EXPECT_NE(vars.find("a"), nullptr);
}

TEST_F(VarOperationsTest, Random) {
  // A fixed seed keeps the 200 draws repeatable; without min and max the results fall between 0
  // and 65535.
  context.random.seed(7);
  for (int i = 0; i < 200; ++i) {
    run({{"system", "random"}, {"name", "d"}, {"min", "1"}, {"max", "6"}});
    EXPECT_GE(vars.getInt("d"), 1);
    EXPECT_LE(vars.getInt("d"), 6);
    run({{"system", "random"}, {"name", "r"}});
    EXPECT_GE(vars.getInt("r"), 0);
    EXPECT_LE(vars.getInt("r"), 65535);
  }
  run({{"system", "random"}, {"name", "n"}, {"min", "-5"}, {"max", "-5"}});
  EXPECT_EQ(vars.getInt("n"), -5);
  // max - min + 1 == 0 has no result; extremes must not overflow.
  vars.setInt("z", 42);
  // min 1 and max 0 give a range with no values, so z keeps 42 and no error is reported.
  run({{"system", "random"}, {"name", "z"}, {"min", "1"}, {"max", "0"}});
  EXPECT_EQ(vars.getInt("z"), 42);
  // The full int range holds 2^32 values, more than an int can count; this case checks only that
  // no error is reported.
  run({{"system", "random"}, {"name", "w"}, {"min", "-2147483648"}, {"max", "2147483647"}});
  EXPECT_TRUE(errors.empty());
}

TEST_F(VarOperationsTest, StringOperations) {
  // Six bytes that count as three characters under charset 0: no mode counts bytes, mode 1 counts
  // characters, and mode 2 leaves n unwritten.
  const std::string sjis = "\x82\xA0\x82\xA2\x82\xA4";
  run({{"system", "length"}, {"source", sjis}, {"name", "b"}});
  run({{"system", "length"}, {"source", sjis}, {"name", "c"}, {"mode", "1"}});
  run({{"system", "length"}, {"source", sjis}, {"name", "n"}, {"mode", "2"}});
  EXPECT_EQ(vars.getInt("b"), 6);
  EXPECT_EQ(vars.getInt("c"), 3);
  EXPECT_EQ(vars.find("n"), nullptr);

  // find answers the 0-based offset of the first match, 2 for ca in abcabc, and -1 when there is
  // none.
  run({{"system", "find"}, {"source", "abcabc"}, {"string", "ca"}, {"name", "f1"}});
  run({{"system", "find"}, {"source", "abc"}, {"string", "x"}, {"name", "f2"}});
  EXPECT_EQ(vars.getInt("f1"), 2);
  EXPECT_EQ(vars.getInt("f2"), -1);

  // implode joins elements 0 to size-1 with the delimiter, a comma by default; a missing element
  // counts as empty, so a, nothing and 7 give a,,7, or a----7 with --.
  vars.setInt("arr.size", 3);
  vars.setString("arr.0", "a");
  vars.setInt("arr.2", 7);
  run({{"system", "implode"}, {"source", "arr"}, {"name", "j1"}});
  run({{"system", "implode"}, {"source", "arr"}, {"delimiter", "--"}, {"name", "j2"}});
  run({{"system", "implode"}, {"name", "j3"}});
  // With big.size at two billion nothing is written to j4, and the final check shows that no error
  // is reported.
  vars.setInt("big.size", 2000000000);
  run({{"system", "implode"}, {"source", "big"}, {"name", "j4"}});
  EXPECT_EQ(str("j1"), "a,,7");
  EXPECT_EQ(str("j2"), "a----7");
  EXPECT_EQ(vars.find("j3"), nullptr);
  EXPECT_EQ(vars.find("j4"), nullptr);
  EXPECT_TRUE(errors.empty());
}

TEST_F(VarOperationsTest, ImplodeRefusesAResultOverSixtyFourMebibytes) {
  // The limit is 64 MiB, 67108864 bytes: two halves with no delimiter reach it exactly and are
  // accepted, while one comma between them makes the result one byte over.
  constexpr std::size_t kLimit = std::size_t{64} << 20;
  const std::string half(kLimit / 2, 'a');
  vars.setInt("halves.size", 2);
  vars.setString("halves.0", half);
  vars.setString("halves.1", half);
  struct Case {
    const char* array;
    std::string delimiter;
    bool refused;
  };
  const Case cases[] = {
      {"halves", "", false},                      // exactly the limit
      {"halves", ",", true},                      // one byte over
      {"million", std::string(8192, 'd'), true},  // 1,048,576 empty elements: 8 GiB of delimiters
  };
  vars.setInt("million.size", 1 << 20);
  for (const Case& c : cases) {
    errors.clear();
    // j is removed first, so the find("j") check shows whether this case wrote anything.
    vars.remove("j");
    const bool failed = run(
        {{"system", "implode"}, {"source", c.array}, {"delimiter", c.delimiter}, {"name", "j"}});
    EXPECT_EQ(failed, c.refused) << c.array;
    if (c.refused) {
      EXPECT_EQ(vars.find("j"), nullptr) << c.array;
      // A refused implode reports exactly one error and leaves j unset.
      EXPECT_EQ(errors, std::vector<std::string>{"連結した文字列が長すぎるため、代入しません。"});
    } else {
      EXPECT_EQ(str("j").size(), kLimit);
      EXPECT_TRUE(errors.empty());
    }
  }
}

// position and length count bytes in source; position 5 with length 0 on the 5-byte text is
// allowed and gives empty text, while 2 plus 4 passes the end.
TEST_F(VarOperationsTest, Substr) {
  struct Case {
    const char* position;
    const char* length;
    const char* result;
    int error;  // 0 none, 1 negative, 2 too long
  } cases[] = {
      {"2", "3", "cde", 0},
      {"2", "4", nullptr, 2},
      {"0", "0", "", 0},
      {"5", "0", "", 0},
      {"-1", "1", nullptr, 1},
      {"0", "-1", nullptr, 1},
      {"2147483647", "2147483647", nullptr, 2},
  };
  for (const auto& c : cases) {
    errors.clear();
    vars.remove("s");
    bool failed = run({{"system", "substr"},
                       {"source", "abcde"},
                       {"position", c.position},
                       {"length", c.length},
                       {"name", "s"}});
    // A position and length of 2147483647 each must give the too-long error, not the
    // negative-value one.
    EXPECT_EQ(failed, c.error != 0) << c.position << "," << c.length;
    if (c.result) {
      EXPECT_EQ(str("s"), c.result);
      EXPECT_TRUE(errors.empty());
    } else {
      EXPECT_EQ(vars.find("s"), nullptr);
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0],
                c.error == 1
                    ? "positionパラメータまたはlengthパラメータに負の値が設定されています。"
                    : "positionパラメータとlengthパラメータの合計が、sourceパラメータの長さを超えて"
                      "います。");
    }
  }
}

// tokenize gives one empty piece for empty text and an empty last piece after a trailing
// delimiter. An escape keeps the next character as it is, including a newline or another escape,
// and a lone escape at the end is dropped. An empty delimiter returns the whole text.
TEST(TokenizerTest, Pieces) {
  using V = std::vector<std::string>;
  EXPECT_EQ(tokenize("a,,b", ",", "\\", 0), (V{"a", "", "b"}));
  EXPECT_EQ(tokenize("a\\,b", ",", "\\", 0), (V{"a,b"}));
  EXPECT_EQ(tokenize("", ",", "\\", 0), (V{""}));
  EXPECT_EQ(tokenize(",", ",", "\\", 0), (V{"", ""}));
  EXPECT_EQ(tokenize("a::b::", "::", "", 0), (V{"a", "b", ""}));
  EXPECT_EQ(tokenize("a:", "::", "", 0), (V{"a", ""}));  // a delimiter cut off by the end
  EXPECT_EQ(tokenize("a\\\nb", ",", "\\", 0), (V{"a\nb"}));
  EXPECT_EQ(tokenize("a\\\\,b", ",", "\\", 0), (V{"a\\", "b"}));
  EXPECT_EQ(tokenize("ab\\", ",", "\\", 0), (V{"ab"}));
  EXPECT_EQ(tokenize("a,b", "", "\\", 0), (V{"a,b"}));
  // Shift_JIS "ソ" (0x83 0x5C) and "|" trail bytes are never delimiters or escapes.
  EXPECT_EQ(tokenize("\x83\x5C\\x", ",", "\\", 0), (V{"\x83\x5Cx"}));
  EXPECT_EQ(tokenize("\x83|a|b", "|", "", 0), (V{"\x83|a", "b"}));
  EXPECT_EQ(tokenize("a|\x83", "|", "", 0), (V{"a", "\x83"}));  // cut-off character
  // An escape before a double-byte character keeps the whole character.
  EXPECT_EQ(tokenize("\\\x83\x5C,", ",", "\\", 0), (V{"\x83\x5C", ""}));
}

TEST_F(VarOperationsTest, Explode) {
  // explode writes name.0, name.1 and so on plus name.size, splitting on comma with backslash as
  // the escape by default; both can be replaced, so 1;2#;3 splits into 1 and 2;3.
  run({{"system", "explode"}, {"source", "a,,b"}, {"name", "x"}});
  EXPECT_EQ(vars.getInt("x.size"), 3);
  EXPECT_EQ(str("x.0"), "a");
  EXPECT_EQ(str("x.1"), "");
  EXPECT_EQ(str("x.2"), "b");
  run({{"system", "explode"}, {"source", "a\\,b"}, {"name", "y"}});
  EXPECT_EQ(vars.getInt("y.size"), 1);
  EXPECT_EQ(str("y.0"), "a,b");
  run({{"system", "explode"}, {"source", ""}, {"name", "z"}});
  EXPECT_EQ(vars.getInt("z.size"), 1);
  EXPECT_EQ(str("z.0"), "");
  run({{"system", "explode"},
       {"source", "1;2#;3"},
       {"delimiter", ";"},
       {"escape", "#"},
       {"name", "w"}});
  EXPECT_EQ(vars.getInt("w.size"), 2);
  EXPECT_EQ(str("w.1"), "2;3");
  // Without source nothing is written, not even a size.
  run({{"system", "explode"}, {"name", "v"}});
  EXPECT_EQ(vars.find("v.size"), nullptr);
}

// to_sjis and to_utf8 convert in one fixed direction; convert_encoding converts the Shift_JIS
// source correctly with from left out (c2) and accepts euc as a target.
TEST_F(VarOperationsTest, Encodings) {
  const std::string utf8 = "\xE3\x81\x82\xE3\x81\x84";  // あい
  const std::string sjis = "\x82\xA0\x82\xA2";
  run({{"system", "to_sjis"}, {"source", utf8}, {"name", "s"}});
  run({{"system", "to_utf8"}, {"source", sjis}, {"name", "u"}});
  EXPECT_EQ(str("s"), sjis);
  EXPECT_EQ(str("u"), utf8);
  run({{"system", "convert_encoding"},
       {"source", utf8},
       {"from", "utf8"},
       {"to", "sjis"},
       {"name", "c1"}});
  run({{"system", "convert_encoding"}, {"source", sjis}, {"to", "utf8"}, {"name", "c2"}});
  run({{"system", "convert_encoding"},
       {"source", sjis},
       {"from", "sjis"},
       {"to", "euc"},
       {"name", "c3"}});
  EXPECT_EQ(str("c1"), sjis);
  EXPECT_EQ(str("c2"), utf8);
  EXPECT_EQ(str("c3"), "\xA4\xA2\xA4\xA4");
  EXPECT_TRUE(errors.empty());

  struct ErrorCase {
    VarParams params;
    const char* message;
  } failures[] = {
      {{{"system", "convert_encoding"}, {"source", "x"}, {"name", "e"}},
       "変換先文字コード(to)の指定がありません。"},
      {{{"system", "convert_encoding"}, {"name", "e"}}, "変換先文字コード(to)の指定がありません。"},
      {{{"system", "convert_encoding"}, {"to", "utf8"}, {"name", "e"}},
       "変換元(source)の指定がありません。"},
      {{{"system", "convert_encoding"}, {"source", "x"}, {"to", "utf16"}, {"name", "e"}},
       "変換先文字コード(to)の指定が不正です。"},
  };
  // A missing to is reported before a missing source, and an unknown to has an error of its own;
  // each failure leaves e unset.
  for (const auto& f : failures) {
    errors.clear();
    EXPECT_TRUE(run(f.params));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], f.message);
    EXPECT_EQ(vars.find("e"), nullptr);
  }
}

// url_decode turns + into a space and accepts either hex case; the cases fix the byte each
// malformed or cut-off escape yields, down to a NUL for a lone % at the end. In character
// references, a semicolon is optional, x or X marks hex, the single character after the digits is
// dropped (the ! in &#X41!x), and named references such as &amp; stay as text.
TEST_F(VarOperationsTest, ByteCodecs) {
  struct Case {
    const char* system;
    std::string source;
    std::string result;
  } cases[] = {
      {"url_encode", "a b/\xC3\xBC", "a%20b%2F%C3%BC"},
      {"url_encode", "AZaz09-._~", "AZaz09-._~"},
      {"url_decode", "a+b%2F%c3%BC", "a b/\xC3\xBC"},
      {"url_decode", "%4G!", std::string("\x04!")},
      {"url_decode", "%G1x", std::string("\0x", 2)},
      {"url_decode", "ab%4", "ab\x04"},
      {"url_decode", "ab%", std::string("ab\0", 3)},
      {"base64_encode", "", ""},
      {"base64_encode", "f", "Zg=="},
      {"base64_encode", "fo", "Zm8="},
      {"base64_encode", "foo", "Zm9v"},
      {"base64_encode", "foobar", "Zm9vYmFy"},
      {"base64_encode", "\xFF\xFE", "//4="},
      {"character_reference_to_utf8", "a&#12354;b&#x3044;c",
       "a\xE3\x81\x82"
       "b\xE3\x81\x84"
       "c"},
      {"character_reference_to_utf8", "&#65", "A"},
      {"character_reference_to_utf8", "&#X41!x&amp;", "Ax&amp;"},
      {"character_reference_to_utf8", "&#131137;", "A"},  // low 16 bits of 0x20041
      {"character_reference_to_utf8", "&", "&"},
  };
  for (const auto& c : cases) {
    // r is removed before each case, so no value is left over from the one before.
    vars.remove("r");
    run({{"system", c.system}, {"source", c.source}, {"name", "r"}});
    EXPECT_EQ(str("r"), c.result) << c.system << " " << c.source;
  }
}

// Each expected result is the Base64 of a 20-byte HMAC-SHA1 digest, 28 characters ending in one =;
// the 80-byte key is longer than the 64-byte block, and a 19-byte key leaves h empty.
TEST_F(VarOperationsTest, HmacSha1Base64) {
  struct Case {
    std::string key;
    std::string message;
    std::string result;
  } cases[] = {
      {std::string(20, '\x0b'), "Hi There", "thcxhlUFcmTii8C2+zeMjvFGvgA="},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "qkrl4VJy0A6VcFY3zoo7Ve1AIRI="},
      {std::string(64, 'k'), "msg", "GzcpVcUWK4uiChl0gzSY0/fscoo="},
      {std::string(19, 'k'), "msg", ""},
  };
  for (const auto& c : cases) {
    run({{"system", "hmac_sha1_base64"}, {"key", c.key}, {"message", c.message}, {"name", "h"}});
    EXPECT_EQ(str("h"), c.result) << c.key.size();
  }
}

TEST_F(VarOperationsTest, TimeAndSystem) {
  run({{"system", "unixtime"}, {"name", "t"}});
  // unixtime comes from the context's clock, not the system time.
  EXPECT_EQ(vars.getInt("t"), 86400 * 365);
  // date runs once with unixtime 0 and once without it, when it uses the clock; the expected parts
  // come from localtime_r, so the test holds in any time zone.
  for (const char* when : std::vector<const char*>{"0", nullptr}) {
    VarParams params{{"system", "date"}, {"name", "d"}};
    if (when) params["unixtime"] = when;
    run(params);
    std::time_t t = when ? 0 : 86400 * 365;
    std::tm local{};
    localtime_r(&t, &local);
    EXPECT_EQ(vars.getInt("d.year"), local.tm_year + 1900);
    EXPECT_EQ(vars.getInt("d.month"), local.tm_mon + 1);
    EXPECT_EQ(vars.getInt("d.day"), local.tm_mday);
    EXPECT_EQ(vars.getInt("d.hour"), local.tm_hour);
    EXPECT_EQ(vars.getInt("d.minute"), local.tm_min);
    EXPECT_EQ(vars.getInt("d.second"), local.tm_sec);
  }
  run({{"system", "os"}, {"name", "os"}});
  EXPECT_EQ(str("os"), "windows");

  // get_exe_parameter copies each application argument to name.key, and a flag with an empty value
  // becomes an existing variable holding empty text.
  CDynamicVariables::instance().setMap("ApplicationArguments", {{"fsr", ""}, {"debug", "2"}});
  run({{"system", "get_exe_parameter"}, {"name", "p"}});
  EXPECT_EQ(str("p.debug"), "2");
  ASSERT_NE(vars.find("p.fsr"), nullptr);
  EXPECT_EQ(str("p.fsr"), "");
}

class VarFileTest : public VarOperationsTest {
 protected:
  // The folder under the build tree is rebuilt for each test with an empty file, a nine-digit file
  // and save/slot.dat; SaveDataPath points at save, where bare names such as slot.dat are looked
  // up.
  void SetUp() override {
    VarOperationsTest::SetUp();
    root = fs::path(VELMORA_BINARY_DIR) / "tests" / "variables" / "var_files";
    fs::remove_all(root);
    fs::create_directories(root / "save");
    write(root / "empty.dat", "");
    write(root / "digits.dat", "123456789");
    write(root / "save" / "slot.dat", "x");
    CDynamicVariables::instance().setString("SaveDataPath", (root / "save").string());
  }
  static void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::string path(const char* name) const { return (root / name).string(); }

  fs::path root;
};

TEST_F(VarFileTest, FileExists) {
  run({{"system", "file_exists"}, {"file", path("digits.dat")}, {"name", "a"}});
  run({{"system", "file_exist"}, {"file", path("missing.dat")}, {"name", "b"}});
  // With save=1 slot.dat is found in the save folder, with save=0 it is not, and a folder does not
  // count as a file; file_exist is accepted as well as file_exists.
  run({{"system", "file_exists"}, {"file", "slot.dat"}, {"name", "c"}, {"save", "1"}});
  run({{"system", "file_exists"}, {"file", "slot.dat"}, {"name", "d"}, {"save", "0"}});
  run({{"system", "file_exists"}, {"file", root.string()}, {"name", "e"}});  // a folder
  EXPECT_EQ(vars.getInt("a"), 1);
  EXPECT_EQ(vars.getInt("b"), 0);
  EXPECT_EQ(vars.getInt("c"), 1);
  EXPECT_EQ(vars.getInt("d"), 0);
  EXPECT_EQ(vars.getInt("e"), 0);
}

TEST_F(VarFileTest, FileCrc) {
  struct Case {
    const char* file;
    const char* zerox;
    const char* caps;
    const char* result;
  } cases[] = {
      {"empty.dat", nullptr, nullptr, "0"},         {"empty.dat", "1", "1", "0x0"},
      {"digits.dat", nullptr, nullptr, "cbf43926"}, {"digits.dat", "1", nullptr, "0xcbf43926"},
      {"digits.dat", nullptr, "1", "CBF43926"},     {"digits.dat", "1", "1", "0xCBF43926"},
      {"digits.dat", "0", "0", "cbf43926"},         {"missing.dat", "1", "1", ""},
  };
  for (const auto& c : cases) {
    VarParams params{{"system", "file_crc"}, {"file", path(c.file)}, {"name", "crc"}};
    if (c.zerox) params["zerox"] = c.zerox;
    if (c.caps) params["caps"] = c.caps;
    vars.setString("crc", "stale");
    run(params);
    EXPECT_EQ(str("crc"), c.result) << c.file;
  }
}

TEST_F(VarFileTest, FileUpdateTime) {
  // 2021-03-04 05:06:07 local time.
  std::tm when{};
  when.tm_year = 121;
  when.tm_mon = 2;
  when.tm_mday = 4;
  when.tm_hour = 5;
  when.tm_min = 6;
  when.tm_sec = 7;
  when.tm_isdst = -1;
  std::time_t t = std::mktime(&when);
  // The time goes through system_clock to file_clock, because last_write_time takes a file time.
  auto stamp = std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(t));
  fs::last_write_time(root / "save" / "slot.dat", stamp);

  struct Case {
    const char* format;
    const char* result;
  } cases[] = {
      {nullptr, "2021/03/04 05:06:07"},     {"yy-M-d h:m:s", "21-3-4 5:6:7"},
      {"yyyyMMddhhmmss", "20210304050607"}, {"d/d", "4/4"},
      {"\x83hyyyy", "\x83h2021"},  // "h" here is a Shift_JIS trail byte
  };
  // M is the month and m the minute; a doubled letter pads to two digits, yy gives two year
  // digits, and a letter may appear more than once, as in d/d. Without a format the default is
  // yyyy/MM/dd hh:mm:ss.
  for (const auto& c : cases) {
    VarParams params{{"system", "file_update_time"}, {"file", "slot.dat"}, {"name", "u"}};
    if (c.format) params["format"] = c.format;
    run(params);
    EXPECT_EQ(str("u"), c.result) << (c.format ? c.format : "default");
  }
  // For a missing file the noexist value is written instead.
  run({{"system", "file_update_time"}, {"file", "none.dat"}, {"name", "u"}, {"noexist", "-"}});
  EXPECT_EQ(str("u"), "-");
}

}  // namespace
}  // namespace velmora
