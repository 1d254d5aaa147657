#include "app/system_ini.h"

#include <cstring>
#include <optional>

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
    opened_ = text_ && path == "system.ini";
    position_ = 0;
    return !opened_;
  }
  int32_t read(void* buffer, int32_t length) override {
    if (!opened_) return 0;
    const auto count = std::min<std::size_t>(length, text_->size() - position_);
    std::memcpy(buffer, text_->data() + position_, count);
    position_ += count;
    return static_cast<int32_t>(count);
  }
  int32_t getSize() override { return opened_ ? static_cast<int32_t>(text_->size()) : 0; }
  int32_t close() override {
    const bool was = opened_;
    opened_ = false;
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
  const CDynamicVariables& load(std::optional<std::string> text) {
    TextFileFactory files(std::move(text));
    loadSystemIni(files);
    return CDynamicVariables::instance();
  }
};

TEST_F(SystemIniTest, MissingFileKeepsEveryDefault) {
  const CDynamicVariables& store = load(std::nullopt);
  EXPECT_EQ(store.getInt("ini.Width"), 800);
  EXPECT_EQ(store.getInt("ini.Height"), 600);
  EXPECT_FALSE(store.getBool("ini.SideCut"));
  EXPECT_EQ(store.getString("ini.SidePicture"), "");
  EXPECT_EQ(store.getInt("ini.SurfaceCacheSize"), 0);
  EXPECT_EQ(store.getInt("ini.FontCacheSize"), 0);
  EXPECT_EQ(store.getInt("ini.PowerSaving"), 0);
  EXPECT_EQ(store.getString("ini.Boot"), "main.iet");
  EXPECT_EQ(store.getString("ini.Charset"), "SHIFT_JIS");
  EXPECT_FALSE(store.getBool("ini.NoSave"));
  EXPECT_EQ(store.getInt("ini.DebugMode"), 0);
  EXPECT_EQ(store.getInt("ini.DebugLevel"), 0);
  EXPECT_FALSE(store.getBool("ini.ScreenSaver"));
  EXPECT_EQ(store.getString("ini.ScreenSaverTitle"), "");
  EXPECT_EQ(store.getString("ini.SavePath"), "");
  EXPECT_EQ(store.getInt("ini.SavePathCSIDL"), -1);
  EXPECT_FALSE(store.getBool("ini.Frameless"));
  EXPECT_FALSE(store.getBool("ini.Resizable"));
  EXPECT_FALSE(store.getBool("ini.FixedAspectRatio"));
  EXPECT_FALSE(store.getBool("ini.ForceSoftwareRender"));
  EXPECT_EQ(store.getString("ini.PreventMultipleProcess"), "");
  EXPECT_EQ(programCharset(), kCharsetSjis);
}

TEST_F(SystemIniTest, ReadsEveryKeyOfTheWindowsSection) {
  const CDynamicVariables& store = load(
      "[WINDOWS]\nWIDTH=1280\nHEIGHT=720\nSIDECUT=1\nSIDE_PICTURE=side.png\n"
      "SURFACE_CACHE_SIZE=64\nFONT_CACHE_SIZE=8\nPOWER_SAVING=1\nBOOT=start.iet\n"
      "CHARSET=UTF-8\nNO_SAVE=1\nDEBUG_MODE=2\nDEBUG_LEVEL=3\nSCREEN_SAVER=1\n"
      "SCREEN_SAVER_TITLE=スクリーンセーバー\nSAVEPATH=Studio\\Game\nSAVEPATH_CSIDL=26\n"
      "FRAMELESS=1\nRESIZABLE=1\nFIXED_ASPECT_RATIO=1\nFORCE_SOFTWARE_RENDER=1\n"
      "PREVENT_MULTIPLE_PROCESS=velmora-demo\n");
  EXPECT_EQ(store.getInt("ini.Width"), 1280);
  EXPECT_EQ(store.getInt("ini.Height"), 720);
  EXPECT_TRUE(store.getBool("ini.SideCut"));
  EXPECT_EQ(store.getString("ini.SidePicture"), "side.png");
  EXPECT_EQ(store.getInt("ini.SurfaceCacheSize"), 64);
  EXPECT_EQ(store.getInt("ini.FontCacheSize"), 8);
  EXPECT_EQ(store.getInt("ini.PowerSaving"), 1);
  EXPECT_EQ(store.getString("ini.Boot"), "start.iet");
  EXPECT_EQ(store.getString("ini.Charset"), "UTF-8");
  EXPECT_TRUE(store.getBool("ini.NoSave"));
  EXPECT_EQ(store.getInt("ini.DebugMode"), 2);
  EXPECT_EQ(store.getInt("ini.DebugLevel"), 3);
  EXPECT_TRUE(store.getBool("ini.ScreenSaver"));
  EXPECT_EQ(store.getString("ini.ScreenSaverTitle"), "スクリーンセーバー");
  EXPECT_EQ(store.getString("ini.SavePath"), "Studio\\Game");
  EXPECT_EQ(store.getInt("ini.SavePathCSIDL"), 26);
  EXPECT_TRUE(store.getBool("ini.Frameless"));
  EXPECT_TRUE(store.getBool("ini.Resizable"));
  EXPECT_TRUE(store.getBool("ini.FixedAspectRatio"));
  EXPECT_TRUE(store.getBool("ini.ForceSoftwareRender"));
  EXPECT_EQ(store.getString("ini.PreventMultipleProcess"), "velmora-demo");
  EXPECT_EQ(programCharset(), kCharsetUtf8);
}

TEST_F(SystemIniTest, EmptyValuesAndOtherSections) {
  const CDynamicVariables& store = load(
      "WIDTH=1\n[OTHER]\nHEIGHT=2\nBOOT=other.iet\n[WINDOWS]\nWIDTH=\nSIDE_PICTURE=\n"
      "BOOT=\nSAVEPATH_CSIDL=\nNO_SAVE=\nHEIGHT=480 ; comment\n");
  EXPECT_EQ(store.getInt("ini.Width"), 800);
  EXPECT_EQ(store.getInt("ini.Height"), 480);
  EXPECT_EQ(store.getString("ini.SidePicture"), "");
  EXPECT_EQ(store.getString("ini.Boot"), "");  // a present string key wins even when empty
  EXPECT_EQ(store.getInt("ini.SavePathCSIDL"), -1);
  EXPECT_FALSE(store.getBool("ini.NoSave"));
}

TEST_F(SystemIniTest, RepeatedWindowsSectionKeepsTheLastOne) {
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
  for (const Case& c :
       {Case{"utf-8", "UTF-8", kCharsetUtf8}, Case{" Utf-8 ", "UTF-8", kCharsetUtf8},
        Case{"UTF8", "UTF8", kCharsetSjis}, Case{"EUC-JP", "EUC-JP", kCharsetSjis},
        Case{"shift_jis", "SHIFT_JIS", kCharsetSjis}, Case{"utf-8 ", "UTF-8", kCharsetUtf8}}) {
    setProgramCharset(kCharsetUtf8);
    const CDynamicVariables& store = load(std::string("[WINDOWS]\nCHARSET=") + c.value + "\n");
    EXPECT_EQ(store.getString("ini.Charset"), c.stored) << c.value;
    EXPECT_EQ(programCharset(), c.charset) << c.value;
  }
}

TEST_F(SystemIniTest, AnyBytesAreAccepted) {
  static constexpr char kText[] = "\xFF\xFE[WIN\0DOWS]\nWIDTH=1\n\x81";
  const CDynamicVariables& store = load(std::string(kText, sizeof kText - 1));
  EXPECT_EQ(store.getInt("ini.Width"), 800);
}

}  // namespace
}  // namespace velmora
