/*
 * Checks how loadSystemIni reads "system.ini" through a CFileFactory into the ini.* keys of the
 * variable store, and how it sets the program charset. TextFileFactory serves an in-memory text,
 * or no file at all, so no disk access is needed. The fixture's load runs the loader and returns
 * the singleton store, which keeps its values until destroyInstance. The kKeys table drives most
 * checks: valueOf renders any key as text, and fileKeyOf recovers its file name from the sample
 * line.
 */
#include "app/system_ini.h"

#include <cstring>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "config/dynamic_variables.h"
#include "file/file.h"
#include "file/process_state.h"

namespace velmora {
namespace {

// A file that serves one text under the name "system.ini", or nothing at all.
class TextFile final : public CFile {
 public:
  explicit TextFile(std::optional<std::string> text) : text_(std::move(text)) {}
  bool open(const std::string& path) override {
    // Opening succeeds only when a text is present and the path is exactly "system.ini", so
    // std::nullopt models a missing file.
    opened_ = text_ && path == "system.ini";
    position_ = 0;
    return !opened_;
  }
  int32_t read(void* buffer, int32_t length) override {
    if (!opened_) return 0;
    // Copies no more than what remains, so once the reader reaches the end it gets 0.
    const auto count = std::min<std::size_t>(length, text_->size() - position_);
    std::memcpy(buffer, text_->data() + position_, count);
    position_ += count;
    return static_cast<int32_t>(count);
  }
  // Reports the whole text size, whatever the read position.
  int32_t getSize() override { return opened_ ? static_cast<int32_t>(text_->size()) : 0; }
  int32_t close() override {
    const bool was = opened_;
    opened_ = false;
    // Closing a file that is not open returns -1.
    return was ? 0 : -1;
  }

 private:
  std::optional<std::string> text_;
  bool opened_ = false;
  std::size_t position_ = 0;
};

class TextFileFactory final : public CFileFactory {
 public:
  explicit TextFileFactory(std::optional<std::string> text) : text_(std::move(text)) {}
  // Each created file gets its own copy of the text and starts at position 0.
  std::shared_ptr<CFile> create() override { return std::make_shared<TextFile>(text_); }

 private:
  std::optional<std::string> text_;
};

class SystemIniTest : public ::testing::Test {
 protected:
  void SetUp() override { setProgramCharset(kCharsetUtf8); }
  void TearDown() override {
    CDynamicVariables::destroyInstance();
    setProgramCharset(kCharsetUtf8);
  }
  // The factory lives only during the load, while the returned store outlives it. A test that
  // loads several times without destroying the store sees earlier values carried over.
  const CDynamicVariables& load(std::optional<std::string> text) {
    TextFileFactory files(std::move(text));
    loadSystemIni(files);
    return CDynamicVariables::instance();
  }
};

// Chooses which getter valueOf uses for a key.
enum class Kind { Int, Bool, Text };

// One row per key of the [WINDOWS] section: where the store keeps it, its default, a line
// setting it and the value read from that line, and the value an empty "KEY=" gives (a
// present text key wins even when empty; numbers and flags keep their default).
struct Key {
  const char* store;
  Kind kind;
  const char* byDefault;
  const char* line;
  const char* read;
  const char* empty;
};
const Key kKeys[] = {
    {"ini.Width", Kind::Int, "800", "WIDTH=1280", "1280", "800"},
    {"ini.Height", Kind::Int, "600", "HEIGHT=720", "720", "600"},
    {"ini.SideCut", Kind::Bool, "0", "SIDECUT=1", "1", "0"},
    {"ini.SidePicture", Kind::Text, "", "SIDE_PICTURE=side.png", "side.png", ""},
    {"ini.SurfaceCacheSize", Kind::Int, "0", "SURFACE_CACHE_SIZE=64", "64", "0"},
    {"ini.FontCacheSize", Kind::Int, "0", "FONT_CACHE_SIZE=8", "8", "0"},
    {"ini.PowerSaving", Kind::Int, "0", "POWER_SAVING=1", "1", "0"},
    {"ini.Boot", Kind::Text, "main.iet", "BOOT=start.iet", "start.iet", ""},
    {"ini.Charset", Kind::Text, "SHIFT_JIS", "CHARSET=UTF-8", "UTF-8", ""},
    {"ini.NoSave", Kind::Bool, "0", "NO_SAVE=1", "1", "0"},
    {"ini.DebugMode", Kind::Int, "0", "DEBUG_MODE=2", "2", "0"},
    {"ini.DebugLevel", Kind::Int, "0", "DEBUG_LEVEL=3", "3", "0"},
    {"ini.ScreenSaver", Kind::Bool, "0", "SCREEN_SAVER=1", "1", "0"},
    {"ini.ScreenSaverTitle", Kind::Text, "", "SCREEN_SAVER_TITLE=スクリーンセーバー",
     "スクリーンセーバー", ""},
    {"ini.SavePath", Kind::Text, "", "SAVEPATH=Studio\\Game", "Studio\\Game", ""},
    {"ini.SavePathCSIDL", Kind::Int, "-1", "SAVEPATH_CSIDL=26", "26", "-1"},
    {"ini.Frameless", Kind::Bool, "0", "FRAMELESS=1", "1", "0"},
    {"ini.Resizable", Kind::Bool, "0", "RESIZABLE=1", "1", "0"},
    {"ini.FixedAspectRatio", Kind::Bool, "0", "FIXED_ASPECT_RATIO=1", "1", "0"},
    {"ini.ForceSoftwareRender", Kind::Bool, "0", "FORCE_SOFTWARE_RENDER=1", "1", "0"},
    {"ini.PreventMultipleProcess", Kind::Text, "", "PREVENT_MULTIPLE_PROCESS=velmora-demo",
     "velmora-demo", ""},
};

// Turns any kind into the table's text form, so that getBool true becomes "1" and getInt -1
// becomes "-1".
std::string valueOf(const CDynamicVariables& store, const Key& key) {
  switch (key.kind) {
    case Kind::Int:
      return std::to_string(store.getInt(key.store));
    case Kind::Bool:
      return store.getBool(key.store) ? "1" : "0";
    case Kind::Text:
      // Text breaks out of the switch and falls through to getString below.
      break;
  }
  return store.getString(key.store);
}

// Splits off the text before the first '=': "WIDTH=1280" becomes "WIDTH".
std::string fileKeyOf(const Key& key) {
  const std::string line = key.line;
  return line.substr(0, line.find('='));
}

TEST_F(SystemIniTest, MissingFileKeepsEveryDefault) {
  const CDynamicVariables& store = load(std::nullopt);
  for (const Key& key : kKeys) EXPECT_EQ(valueOf(store, key), key.byDefault) << key.store;
  // Even with no file, the charset moves from SetUp's UTF-8 to Shift JIS, which matches the
  // SHIFT_JIS default of ini.Charset.
  EXPECT_EQ(programCharset(), kCharsetSjis);
}

// Each key is tried once with its sample value and once empty. All other keys are then checked
// against their defaults, which catches a line that writes the wrong key.
TEST_F(SystemIniTest, EachLineSetsItsOwnKeyOnly) {
  for (const Key& key : kKeys) {
    for (const bool empty : {false, true}) {
      const std::string line = empty ? fileKeyOf(key) + "=" : std::string(key.line);
      const CDynamicVariables& store = load("[WINDOWS]\n" + line + "\n");
      for (const Key& other : kKeys) {
        // The key under test expects its read value, or its empty value for "KEY=". For example,
        // "BOOT=" gives "" but "WIDTH=" keeps "800". Every other key must still hold its default.
        const char* expected = &other != &key ? other.byDefault : empty ? key.empty : key.read;
        EXPECT_EQ(valueOf(store, other), expected) << line << ": " << other.store;
      }
      // Without this, the next iteration would start from the values just loaded.
      CDynamicVariables::destroyInstance();
    }
  }
}

TEST_F(SystemIniTest, ReadsEveryKeyOfOneFile) {
  std::string text = "[WINDOWS]\n";
  for (const Key& key : kKeys) text += std::string(key.line) + "\n";
  const CDynamicVariables& store = load(text);
  for (const Key& key : kKeys) EXPECT_EQ(valueOf(store, key), key.read) << key.store;
  // The CHARSET=UTF-8 line in the file switches the program charset to UTF-8.
  EXPECT_EQ(programCharset(), kCharsetUtf8);
}

TEST_F(SystemIniTest, OnlyTheWindowsSectionCountsAndCommentsEndValues) {
  // Both WIDTH=1 (before any section) and the [OTHER] section are ignored. The text from " ;
  // comment" on is dropped, so HEIGHT reads as 480.
  const CDynamicVariables& store =
      load("WIDTH=1\n[OTHER]\nHEIGHT=2\nBOOT=other.iet\n[WINDOWS]\nHEIGHT=480 ; comment\n");
  EXPECT_EQ(store.getInt("ini.Width"), 800);
  EXPECT_EQ(store.getInt("ini.Height"), 480);
  EXPECT_EQ(store.getString("ini.Boot"), "main.iet");
}

TEST_F(SystemIniTest, RepeatedWindowsSectionKeepsTheLastOne) {
  // The second [WINDOWS] header discards what the first one set, so WIDTH falls back to 800.
  const CDynamicVariables& store = load("[WINDOWS]\nWIDTH=1024\n[WINDOWS]\nHEIGHT=768\n");
  EXPECT_EQ(store.getInt("ini.Width"), 800);
  EXPECT_EQ(store.getInt("ini.Height"), 768);
}

TEST_F(SystemIniTest, CharsetIsUpperCasedAndOnlyUtf8SelectsUtf8) {
  struct Case {
    const char* value;
    const char* stored;
    int charset;
  };
  // Values are trimmed and upper-cased before they are stored. Only the exact "UTF-8" selects
  // UTF-8, so "UTF8" without a hyphen stays Shift JIS.
  for (const Case& c :
       {Case{"utf-8", "UTF-8", kCharsetUtf8}, Case{" Utf-8 ", "UTF-8", kCharsetUtf8},
        Case{"UTF8", "UTF8", kCharsetSjis}, Case{"EUC-JP", "EUC-JP", kCharsetSjis},
        Case{"shift_jis", "SHIFT_JIS", kCharsetSjis}, Case{"utf-8 ", "UTF-8", kCharsetUtf8}}) {
    // Resetting before each case makes a Shift JIS result come from this load alone.
    setProgramCharset(kCharsetUtf8);
    const CDynamicVariables& store = load(std::string("[WINDOWS]\nCHARSET=") + c.value + "\n");
    EXPECT_EQ(store.getString("ini.Charset"), c.stored) << c.value;
    EXPECT_EQ(programCharset(), c.charset) << c.value;
  }
}

TEST_F(SystemIniTest, AnyBytesAreAccepted) {
  static constexpr char kText[] = "\xFF\xFE[WIN\0DOWS]\nWIDTH=1\n\x81";
  // Taking sizeof minus one keeps every byte, including the embedded NUL, which constructing from
  // a C string would cut off. With the header broken, WIDTH stays at 800.
  const CDynamicVariables& store = load(std::string(kText, sizeof kText - 1));
  EXPECT_EQ(store.getInt("ini.Width"), 800);
}

}  // namespace
}  // namespace velmora
