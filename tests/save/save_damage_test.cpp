// Damaged save files are refused with a line naming the file, and the running game is left
// exactly as it was: every truncation and every single-bit flip of a real state file
// (deflate leaves a few bits without meaning; those must give the same stream).
#include <cstring>

#include "save/save_container.h"
#include "save/save_fixture.h"

namespace velmora::test {
namespace {

const FileMap kGame = {{"main.iet",
                        "[var name=f.a data=1][var name=g.keep data=1]\n"
                        "[lyc id=bg width=8 height=8 color=ff0000][lyprop id=bg left=10]\n"
                        "[call label=sub]\n[stop]\n"
                        "*sub\n[save file=slot.dat]\n[var name=f.a data=after][lydel id=bg]\n"
                        "[lyc id=other width=2 height=2 color=ff0000]\n[stop]\n"}};

std::string streamOf(const std::string& file) {
  TSaveContents contents;
  std::string error;
  if (decodeSaveContainer(reinterpret_cast<const uint8_t*>(file.data()), file.size(), contents,
                          error)) {
    return "refused: " + error;
  }
  return std::string(reinterpret_cast<const char*>(contents.stream->data()),
                     static_cast<std::size_t>(contents.stream->size()));
}

class SaveDamageTest : public SaveTest {
 protected:
  void SetUp() override {
    SaveTest::SetUp();
    startGame(kGame);
    runFrames(2);
    ASSERT_EQ(engine_->state(), CVelmora::kStopped);
    good_ = readSave("slot.dat");
    ASSERT_GT(good_.size(), 12u);
    before_ = snapshot();
  }
  // The file must be refused, with a line naming it, and nothing may change.
  void expectRefused(const std::string& bytes, const std::string& what) {
    writeSave("bad.dat", bytes);
    log_.clear();
    EXPECT_TRUE(saveData().readFile(false, "bad.dat")) << what;
    EXPECT_NE(log_.find("file:bad.dat"), std::string::npos) << what << ": " << log_;
    EXPECT_TRUE(snapshot() == before_) << what;
  }

  std::string good_;
  TSnapshot before_;
};

TEST_F(SaveDamageTest, EveryTruncationIsRefused) {
  for (std::size_t size = 0; size < good_.size(); ++size) {
    expectRefused(good_.substr(0, size), "cut to " + std::to_string(size));
  }
  // The intact file loads, so the refusals above were the damage's doing.
  writeSave("bad.dat", good_);
  ASSERT_FALSE(saveData().readFile(false, "bad.dat")) << log_;
  EXPECT_EQ(var("f.a"), "1");
}

TEST_F(SaveDamageTest, EveryBitFlipIsRefusedOrChangesNothing) {
  writeSave("good.dat", good_);
  ASSERT_FALSE(saveData().readFile(false, "good.dat"));
  const TSnapshot loaded = snapshot();
  ASSERT_FALSE(loaded == before_);
  before_ = loaded;
  for (std::size_t bit = 0; bit < good_.size() * 8; ++bit) {
    std::string bytes = good_;
    bytes[bit / 8] = static_cast<char>(bytes[bit / 8] ^ (1 << (bit % 8)));
    int32_t version = 0;
    std::memcpy(&version, bytes.data() + 4, 4);
    // Another compressed version in the accepted range is the same file.
    if (version != 1002 && version > 1001 && version <= 1099) continue;
    writeSave("bad.dat", bytes);
    log_.clear();
    if (!saveData().readFile(false, "bad.dat")) {
      // Deflate has bits that change nothing (padding, codes of unused symbols): the file
      // must then hold exactly the same stream and the same game.
      EXPECT_EQ(streamOf(bytes), streamOf(good_)) << bit;
      EXPECT_TRUE(snapshot() == loaded) << bit;
      continue;
    }
    EXPECT_NE(log_.find("file:bad.dat"), std::string::npos) << bit << ": " << log_;
    EXPECT_TRUE(snapshot() == before_) << bit;
  }
}

}  // namespace
}  // namespace velmora::test
