/*
 * Checks savePathFor against a table of names. An accepted name comes out under the folder, joined
 * by a backslash, and gains ".png" only when its last part has no extension of its own. Empty,
 * absolute, drive-prefixed, parent-climbing and folder-only names are refused. The call returns
 * true on refusal, so the result is compared directly with each case's refused flag.
 */
#include "file/save_path.h"

#include <gtest/gtest.h>

#include <string>

#include "file/process_state.h"

namespace velmora {
namespace {

TEST(SavePath, NamesBelowTheSaveFolder) {
  struct Case {
    std::string name;
    int charset;
    bool refused;
    std::string path;
  };
  // The Shift_JIS cases check that a trail byte equal to the backslash stays inside its
  // double-byte character, while a real separator after it still leaves no file name.
  const Case cases[] = {
      {"shot", kCharsetUtf8, false, "save\\shot.png"},
      {"sub\\shot.bmp", kCharsetUtf8, false, "save\\sub\\shot.bmp"},
      {"sub.d/shot", kCharsetUtf8, false, "save\\sub.d/shot.png"},
      // 表 ends in the byte 0x5C: a whole name, not a folder.
      {"\x95\x5C", kCharsetSjis, false, "save\\\x95\x5C.png"},
      {"", kCharsetUtf8, true, ""},
      {"\\abs", kCharsetUtf8, true, ""},
      {"/abs", kCharsetUtf8, true, ""},
      {"C:shot", kCharsetUtf8, true, ""},
      {"..\\shot", kCharsetUtf8, true, ""},
      {"a\\..\\..\\shot", kCharsetUtf8, true, ""},
      // No file name: "sub\" became a hidden "sub/.png".
      {"sub\\", kCharsetUtf8, true, ""},
      {"sub/", kCharsetUtf8, true, ""},
      {"sub\\.", kCharsetUtf8, true, ""},
      {"\x95\x5C\\", kCharsetSjis, true, ""},
  };
  for (const Case& c : cases) {
    std::string path;
    EXPECT_EQ(savePathFor("save", c.name, c.charset, "png", path), c.refused) << c.name;
    // Refused cases carry an empty expected path and skip this comparison.
    if (!c.refused) EXPECT_EQ(path, c.path) << c.name;
  }
}

}  // namespace
}  // namespace velmora
