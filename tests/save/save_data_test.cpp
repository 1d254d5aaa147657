// Saving and loading whole games: every part of the state file round trips, the global and
// system files outlive the engine, older versions load, failed writes keep the old file,
// and names outside the save folder are refused.
#include <cstring>

#include <zlib.h>

#include "engine/sound_tags/engine_sound.h"
#include "save/save_container.h"
#include "save/save_fixture.h"
#include "stream/serializer.h"
#include "support/file_size_limit.h"

namespace velmora::test {
namespace {

// The macro saves slot1.dat as its first tag and then changes f.a, deletes face, moves bg and adds
// extra, so the slot and the live game differ in every part the first test checks.
const FileMap kGame = {
    {"main.iet",
     "[var name=f.a data=1][var name=g.b data=2][var name=s.c data=3][var name=t.d data=4]\n"
     "[lyc id=bg width=8 height=8 color=ff0000][lyprop id=bg left=10]\n"
     "[lyc id=face width=4 height=4 color=00ff00][lyprop id=face alpha=128]\n"
     "[scene x=7]\n"
     "[var name=f.after data=$f.a]\n"
     "[stop]\n"},
    {"macro.iet",
     "*scene\n"
     "[save file=slot1.dat]\n"
     "[var name=f.in data=$x]\n"
     "[var name=f.a data=changed][lydel id=face][lyprop id=bg left=50]\n"
     "[lyc id=extra width=2 height=2 color=0000ff]\n"
     "[return]\n"}};

TEST_F(SaveTest, EveryPartOfTheGameRoundTrips) {
  startGame(kGame);
  runFrames(3);
  ASSERT_EQ(engine_->state(), CVelmora::kStopped) << log_;
  ASSERT_TRUE(saveExists("slot1.dat"));
  EXPECT_EQ(var("f.after"), "changed");
  EXPECT_EQ(node("face"), nullptr);

  ASSERT_FALSE(saveData().readFile(true, "slot1.dat")) << log_;
  // Game variables come back (as text); global and system ones are not in a slot, and
  // temporary ones are gone.
  EXPECT_EQ(var("f.a"), "1");
  // Both were set after the save tag ran, so they must be gone after the load.
  EXPECT_FALSE(hasVar("f.after"));
  EXPECT_FALSE(hasVar("f.in"));
  EXPECT_FALSE(hasVar("t.d"));
  EXPECT_EQ(var("g.b"), "2");
  EXPECT_EQ(var("s.c"), "3");
  // The macro call with its local frame, resuming after the save tag.
  ASSERT_EQ(engine_->callStack().size(), 1u);
  EXPECT_EQ(engine_->callStack().front().file, "main.iet");
  EXPECT_EQ(engine_->caret().file, "macro.iet");
  EXPECT_EQ(engine_->caret().index, 1);  // the tag after the save
  EXPECT_EQ(engine_->state(), CVelmora::kRunning);
  ASSERT_NE(engine_->variables().topFrame(), nullptr);
  // The macro's local x comes from the call's x=7 and must survive in the restored frame.
  EXPECT_EQ(engine_->variables().topFrame()->getString("x"), "7");
  // Layers rebuilt from their histories, and only those.
  ASSERT_NE(node("bg"), nullptr);
  ASSERT_NE(node("face"), nullptr);
  EXPECT_EQ(node("extra"), nullptr);
  EXPECT_FLOAT_EQ(node("bg")->getBackProps()->getX(), 10.0f);
  // alpha=128 is stored out of 255, so 128 / 255 ≈ 0.50196.
  EXPECT_NEAR(node("face")->getLayerAlpha(), 0.50196f, 1e-5);
  // The two tags that built face, its creation and its property change, are the whole history it
  // was rebuilt from.
  EXPECT_EQ(engine_->layerTagState().history.find("face")->size(), 2u);

  // The game goes on from there.
  runFrames(3);
  // Resuming reruns the macro from after the save, so f.in takes x again and f.a is changed once
  // more.
  EXPECT_EQ(var("f.in"), "7");
  EXPECT_EQ(var("f.after"), "changed");
  EXPECT_TRUE(engine_->callStack().empty());
  // No log line with the same leading text as the failed-write message checked in the
  // write-failure test below.
  EXPECT_EQ(log_.find("セーブデータ"), std::string::npos) << log_;
}

TEST_F(SaveTest, SoundRecordsRoundTrip) {
  startGame({{"main.iet", "[stop]\n"}});
  runFrames(1);
  CEngineSound::TRecords& sounds = engine_->sound().records();
  sounds.musicFlag = true;
  sounds.music = CScriptBlock("splay", {{"file", "theme"}, {"loop", "1"}}, 3);
  sounds.effects["rain"] = CScriptBlock("seplay", {{"channel", "rain"}, {"loop", "1"}}, 4);
  saveData().writeSaveData(false, false, "sound.dat");
  // Emptied so the checks below can only pass if the load brought the records back.
  sounds = {};
  ASSERT_FALSE(saveData().readFile(false, "sound.dat"));
  const CEngineSound::TRecords& back = engine_->sound().records();
  EXPECT_TRUE(back.musicFlag);
  EXPECT_TRUE(back.music == CScriptBlock("splay", {{"file", "theme"}, {"loop", "1"}}, 3));
  ASSERT_EQ(back.effects.count("rain"), 1u);
  EXPECT_EQ(back.effects.at("rain").name, "seplay");
}

TEST_F(SaveTest, TheStateFileListsItsKeysInTableOrder) {
  startGame(kGame);
  runFrames(3);
  // Key 999 is outside the key table, so it shows where unknown keys are written.
  saveData().stateRecords().add(999, [](CSerializer& s, bool) { s.write(int32_t{5}, 999); }, {});
  CSerializer writer;
  saveData().serializeState(writer, false);
  std::shared_ptr<CMemory> bytes = writer.finish();
  CSerializer reader;
  reader.beginRead(0, bytes);
  // Positions of the root keys, in key-table order, must rise.
  int32_t last = -1;
  std::vector<int32_t> present;
  for (const int32_t key : stateKeyOrder()) {
    // seekField returns true when the key is absent; absent keys are skipped and only present ones
    // must rise.
    if (reader.seekField(key)) continue;
    EXPECT_GT(reader.position(), last) << key;
    last = reader.position();
    present.push_back(key);
  }
  // The extra key must be found, and after every table key.
  EXPECT_FALSE(reader.seekField(999));
  EXPECT_GT(reader.position(), last);  // keys outside the table come last
  // Keys that must appear in every state file this game writes.
  for (const int32_t key : {1, 72, 2, 3, 4, 5, 9, 24, 26, 28, 30, 36, 53, 69, 70, 80}) {
    EXPECT_NE(std::find(present.begin(), present.end(), key), present.end()) << key;
  }
}

TEST_F(SaveTest, GlobalAndSystemFilesOutliveTheEngine) {
  startGame({{"main.iet",
              "[var name=g.seen data=1][var name=s.volume data=5]\n"
              "[var name=f.game data=1]\n"}});
  runFrames();
  ASSERT_EQ(engine_->state(), CVelmora::kExit);
  ASSERT_TRUE(saveExists("saveg.dat"));
  ASSERT_TRUE(saveExists("system.dat"));
  // Writing the global file at exit clears the dirty flag, and the second start must not set it
  // again just by loading.
  EXPECT_FALSE(engine_->variables().globalDirty());

  // A second run of the game.
  startGame({{"main.iet", "[stop]\n"}});
  EXPECT_EQ(var("g.seen"), "1");
  EXPECT_EQ(var("s.volume"), "5");
  EXPECT_FALSE(hasVar("f.game"));
  // main.iet ran tags 0 to 2 before exiting; index 3 never existed, so it must not be marked read.
  EXPECT_TRUE(engine_->alreadyRead().contains("main.iet", 0));
  EXPECT_TRUE(engine_->alreadyRead().contains("main.iet", 2));
  EXPECT_FALSE(engine_->alreadyRead().contains("main.iet", 3));
  EXPECT_FALSE(engine_->variables().globalDirty());
}

TEST_F(SaveTest, SaveWithoutAFileWritesOnlyTheGlobalFiles) {
  startGame({{"main.iet", "[save]\n[stop]\n"}});
  runFrames(2);
  EXPECT_TRUE(saveExists("saveg.dat"));
  EXPECT_TRUE(saveExists("system.dat"));
  // Exactly two entries prove no slot file was written.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(saves_.path()),
                          std::filesystem::directory_iterator()),
            2);
}

// Appends in the host's byte order, the same order the decoder reads the header ints in.
void putInt32(std::string& out, int32_t value) {
  out.append(reinterpret_cast<const char*>(&value), 4);
}
void putString(std::string& out, const std::string& text) {
  putInt32(out, static_cast<int32_t>(text.size()));
  out += text;
}

TEST_F(SaveTest, OlderVersionsLoad) {
  // Version 1000: uncompressed, format 1 (the root's field table first).
  std::string body;
  // Field 1, the already-read sets: one file, main.iet, then two indexes, 0 and 4, which is why
  // index 4 reads as read and index 1 does not.
  putInt32(body, 1);  // already-read sets: one file
  putString(body, "main.iet");
  putInt32(body, 2);
  putInt32(body, 0);
  putInt32(body, 4);
  // 28 bytes precede the variables: 4 for the file count, 12 for the name, 12 for the index count
  // and two indexes.
  const auto varsAt = static_cast<int32_t>(body.size());
  putInt32(body, 1);  // "g." variables
  putString(body, "g.old");
  putString(body, "yes");
  std::string v1000 = "BOWG";
  putInt32(v1000, 1000);
  putInt32(v1000, 2);
  putInt32(v1000, 1);
  // The 20-byte table is counted from after the 8-byte header, so field 1 starts at 20 and field 2
  // at 20 + 28 = 48.
  putInt32(v1000, 20);
  putInt32(v1000, 2);
  putInt32(v1000, 20 + varsAt);
  v1000 += body;
  writeSave("saveg.dat", v1000);

  startGame(kGame);
  // Starting the game loads saveg.dat, the same way the second run in the global-file test gets
  // its g. values back.
  EXPECT_EQ(var("g.old"), "yes");
  EXPECT_TRUE(engine_->alreadyRead().contains("main.iet", 4));
  EXPECT_FALSE(engine_->alreadyRead().contains("main.iet", 1));

  // Version 1001: the stream as version 1002 compresses it, stored as it is.
  runFrames(3);
  const std::string v1002 = readSave("slot1.dat");
  int32_t length = 0;
  std::memcpy(&length, v1002.data() + 8, 4);
  // Sized from the stored length, so uncompress has exactly the room the original stream needs.
  std::string raw(static_cast<std::size_t>(length), '\0');
  uLongf rawSize = raw.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize,
                       reinterpret_cast<const Bytef*>(v1002.data() + 12), v1002.size() - 12),
            Z_OK);
  std::string v1001 = "BOWS";
  putInt32(v1001, 1001);
  // No length field, only magic and version before the raw stream.
  writeSave("old.dat", v1001 + raw);
  ASSERT_FALSE(saveData().readFile(false, "old.dat")) << log_;
  EXPECT_EQ(saveData().lastVersion(), 1001);
  EXPECT_EQ(var("f.a"), "1");
  EXPECT_NE(node("face"), nullptr);
  EXPECT_EQ(engine_->caret().index, 1);
}

TEST_F(SaveTest, AFailedWriteKeepsTheOldFileAndTellsTheScenario) {
  startGame({{"main.iet", "[save file=slot.dat]\n[stop]\n"}});
  runFrames(2);
  const std::string good = readSave("slot.dat");
  ASSERT_FALSE(good.empty());

  // Incompressible text makes the new file far larger than the limit.
  std::string noise;
  // A fixed-seed linear congruential sequence, so the letters are the same on every run yet
  // compress poorly.
  uint32_t seed = 1;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1103515245u + 12345u;
    noise += static_cast<char>('a' + (seed >> 16) % 26);
  }
  engine_->variables().setString("f.noise", noise);
  {
    // Room for the old file plus 64 bytes, far too little for the new one, so the write fails part
    // way.
    FileSizeLimit limit(good.size() + 64);
    saveData().writeSaveData(true, false, "slot.dat");
  }
  EXPECT_TRUE(saveData().lastWriteFailed());
  EXPECT_EQ(readSave("slot.dat"), good);
  // The stage in parentheses, write here and rename below, is the one the durable writer reports,
  // as in its own test.
  EXPECT_NE(log_.find("セーブデータを書き込めませんでした file:slot.dat (write"), std::string::npos)
      << log_;
  // The scenario learns of the failure through s.result, which names the file.
  EXPECT_NE(var("s.result").find("slot.dat"), std::string::npos);

  // A folder in the way is left alone too.
  std::filesystem::create_directories(saves_ / "busy.dat" / "keep");
  saveData().writeSaveData(true, false, "busy.dat");
  EXPECT_TRUE(saveData().lastWriteFailed());
  EXPECT_TRUE(std::filesystem::is_directory(saves_ / "busy.dat" / "keep"));
  EXPECT_NE(log_.find("file:busy.dat (rename"), std::string::npos) << log_;
  // The next good write works again.
  saveData().writeSaveData(true, false, "slot.dat");
  EXPECT_FALSE(saveData().lastWriteFailed());
  // f.noise is now saved as well, so the new file cannot equal the old one.
  EXPECT_NE(readSave("slot.dat"), good);
}

TEST_F(SaveTest, NamesLeavingTheSaveFolderAreRefused) {
  startGame({{"main.iet", "[stop]\n"}});
  const std::filesystem::path outside = saves_.path().parent_path();
  for (const char* name :
       {"..\\escape.dat", "sub\\..\\..\\escape.dat", "/tmp/escape.dat", "C:escape.dat", ""}) {
    log_.clear();
    saveData().writeSaveData(true, false, name);
    EXPECT_FALSE(std::filesystem::exists(outside / "escape.dat")) << name;
    // The empty name is only checked for not creating a file outside; the error line and refused
    // load are checked for the others.
    if (*name != '\0') {
      EXPECT_NE(log_.find("leaves the save folder"), std::string::npos) << name << log_;
      // Loading by the same name is refused as well, not only writing.
      EXPECT_TRUE(saveData().readFile(false, name)) << name;
    }
  }
  // The absolute name is also checked at its literal path, not only beside the save folder.
  EXPECT_FALSE(std::filesystem::exists("/tmp/escape.dat"));
}

TEST_F(SaveTest, NoSaveWritesNothingAndStillLoads) {
  startGame(kGame);
  runFrames(3);
  const std::string slot = readSave("slot1.dat");
  // The folder is emptied so the checks below see only what the second run wrote.
  std::filesystem::remove_all(saves_.path());
  std::filesystem::create_directories(saves_.path());
  CDynamicVariables::instance().setBool("ini.NoSave", true);
  startGame(kGame);
  runFrames(3);
  EXPECT_FALSE(saveExists("slot1.dat"));
  writeSave("slot1.dat", slot);
  ASSERT_FALSE(saveData().readFile(true, "slot1.dat")) << log_;
  EXPECT_EQ(var("f.a"), "1");
  // ini.NoSave stops the global file from being written too, while the load above still works.
  EXPECT_FALSE(saveExists("saveg.dat"));
}

TEST_F(SaveTest, APositionThatMovedIsRepaired) {
  startGame(
      {{"main.iet", "[var name=f.x data=1]\n[save file=s.dat]\n[var name=f.y data=2]\n[stop]\n"}});
  runFrames(2);
  // Three tags added in front of the first line: the saved tag is now three places down.
  startGame({{"main.iet",
              "[var name=p data=0][var name=q data=0][var name=r data=0][var name=f.x data=1]\n"
              "[save file=s.dat]\n[var name=f.y data=2]\n[stop]\n"}});
  ASSERT_FALSE(saveData().readFile(false, "s.dat"));
  // The save tag was at index 1 and the caret saved at 2; with three tags in front both move down
  // three places, so 2 becomes 5.
  EXPECT_EQ(engine_->caret().index, 5);
  EXPECT_NE(log_.find("ロードデータを自己修復しました file:main.iet index:2->5"), std::string::npos)
      << log_;
  // A tag that is nowhere any more keeps the index and says so.
  startGame({{"main.iet", "[var name=f.x data=1]\n[save file=other.dat]\n[stop]\n"}});
  ASSERT_FALSE(saveData().readFile(false, "s.dat"));
  // This script has no tag matching the saved one, so the caret keeps 2 and the failure is logged
  // with file and index.
  EXPECT_EQ(engine_->caret().index, 2);
  EXPECT_NE(log_.find("ロードデータの自己修復に失敗しました file:main.iet index:2"),
            std::string::npos)
      << log_;
}

TEST_F(SaveTest, AutosaveModeTwoWritesAtEveryStop) {
  startGame({{"main.iet", "[autosave allow=1]\n[stop]\n"}});
  runFrames(2);
  EXPECT_FALSE(saveExists("autosave.dat"));
  // allow=1 sets mode 1, which did not write at the stop; only mode 2 does.
  EXPECT_EQ(engine_->autosaveMode(), 1);
  startGame({{"main.iet", "[autosave allow=2]\n[var name=f.z data=9]\n[stop]\n"}});
  runFrames(2);
  ASSERT_TRUE(saveExists("autosave.dat"));
  // Changed after the autosave so the load must bring back the 9.
  engine_->variables().setString("f.z", "0");
  ASSERT_FALSE(saveData().readFile(false, "autosave.dat"));
  EXPECT_EQ(var("f.z"), "9");
}

TEST_F(SaveTest, LoadTagRestoresAndMissingFilesAreSilent) {
  startGame({{"main.iet",
              "[save file=a.dat]\n[var name=g.count data=$g.count+1]\n[var name=f.n data=5]\n"
              "[load file=missing.dat]\n[var name=f.missed data=1]\n[stop]\n"}});
  runFrames(2);
  EXPECT_EQ(var("f.missed"), "1");
  EXPECT_EQ(var("g.count"), "1");
  // A missing file is skipped without a log line, and the script carries on.
  EXPECT_EQ(log_.find("missing.dat"), std::string::npos) << log_;

  engine_->execute(CScriptBlock("load", {{"file", "a.dat"}}, 0), false);
  // f.n was set after the save, so the load removes it, and the caret returns to the tag after the
  // save.
  EXPECT_FALSE(hasVar("f.n"));
  EXPECT_EQ(engine_->caret().index, 1);
  runFrames(2);
  // g.count is not restored by the load; rerunning the increment raises it from 1 to 2.
  EXPECT_EQ(var("g.count"), "2");
  EXPECT_EQ(var("f.n"), "5");
}

TEST_F(SaveTest, InMemoryReloadRebuildsTheSameGame) {
  startGame(kGame);
  runFrames(3);
  TSnapshot before = snapshot();
  saveData().reloadInMemory();
  // The expectation drops t.d because temporary variables are not kept across the reload, while
  // everything else must match.
  before.vars.erase("t.d");  // temporaries never outlive a reload
  EXPECT_TRUE(snapshot() == before);
  // The reload rebuilds the game as it is now, after the macro, so extra remains.
  EXPECT_NE(node("extra"), nullptr);
}

}  // namespace
}  // namespace velmora::test
