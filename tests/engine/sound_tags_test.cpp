// The sound tags on the engine: music and effect channels, the records that save files
// restart, skippable effects, the volume push and get_sound_info.

#include <gtest/gtest.h>

#include "engine/engine_fixture.h"
#include "engine/sound_tags/engine_sound.h"
#include "sound/sound_fixtures.h"
#include "text/message_layers.h"

namespace velmora {
namespace {

class SoundTagsTest : public test::EngineTest {
 protected:
  // Each call starts a fresh engine. Every sound file, whatever its extension, holds the same WAV
  // data, and the scenario ends in [stop] so that two frames run all of its tags.
  CVelmora& play(const std::string& scenario) {
    const std::string tone = test::waveFile(22050, 16, 2, test::constantPcm16(22050, 2, 100));
    CVelmora& engine = start({{"main.iet", scenario + "\n[stop]\n"},
                              {"bgm/a.wav", tone},
                              {"bgm/b.ogg", tone},
                              {"se/x.wav", tone}});
    runFrames(2);
    return engine;
  }
  CEngineSound& sound() { return engine_->sound(); }
  // Frames with the device's share of samples pulled after each, as a real device would.
  void runWithOutput(int frames) {
    // Pulls 750 frames of two channels after each update and advances the clock by 17 ms, so
    // effects and waits see their sound consumed.
    std::vector<int16_t> out(750 * 2);
    for (int k = 0; k < frames; ++k) {
      engine_->update(now_);
      sound().mixer()->mix(out.data(), 750);
      now_ += 17;
    }
  }
  // Answers 0 for a channel name with no entry, so a test can tell an id that was never made from
  // a real one.
  int32_t effect(const std::string& channel) {
    auto it = sound().channels().find(channel);
    return it == sound().channels().end() ? 0 : it->second;
  }
};

TEST_F(SoundTagsTest, MusicLoopsByDefaultAndEffectsPlayOnce) {
  // The tags name files without extensions, and they are found anyway.
  play("[splay file=bgm/a]\n[seplay id=x file=se/x.wav]\n[seplay id=y file=se/x loop=1]");
  EXPECT_EQ(sound().music().getState(sound().musicId()), ISoundPlayer::kPlayingLooped);
  EXPECT_EQ(sound().effects().getState(effect("x")), ISoundPlayer::kPlayingOnce);
  EXPECT_EQ(sound().effects().getState(effect("y")), ISoundPlayer::kPlayingLooped);
  const CEngineSound::TRecords& records = sound().records();
  EXPECT_TRUE(records.musicFlag);
  EXPECT_EQ(records.music.name, "splay");
  // A one-shot effect leaves an empty record, a looping one a copy of its tag.
  ASSERT_EQ(records.effects.size(), 2u);
  EXPECT_TRUE(records.effects.at("x").name.empty());
  EXPECT_EQ(records.effects.at("y").params.at("file"), "se/x");
}

TEST_F(SoundTagsTest, RecordsFollowTheTags) {
  // splay with loop=0 clears musicFlag. The fade and pan on y reach a playing channel, the sefade
  // on z reaches none, and sestop then drops y's record.
  play(
      "[splay file=bgm/a loop=0]\n[seplay id=y file=se/x loop=1]\n[sefade id=y gain=300]\n"
      "[sepan id=y pan=-200]\n[sefade id=z gain=100]\n[sestop id=y]");
  const CEngineSound::TRecords& records = sound().records();
  EXPECT_FALSE(records.musicFlag);
  EXPECT_TRUE(records.effects.empty());  // sestop removed y; z never played
  EXPECT_FALSE(sound().effects().isPlaying(effect("y")));
  // The channel map keeps y until the channel is used again.
  EXPECT_NE(effect("y"), 0);
  EXPECT_EQ(effect("z"), 0);
}

TEST_F(SoundTagsTest, FadeAndPanAreWrittenIntoTheMusicRecord) {
  // gain and s.bgmvol are both 500, yet the channel reports 250, so the pushed volume combines the
  // two rather than taking either one.
  play(
      "[splay file=bgm/a]\n[sfade gain=500]\n[span pan=250]\n[var name=s.bgmvol "
      "data=500]");
  runFrames(1);  // the volume push runs at the start of every update
  const int32_t id = sound().musicId();
  EXPECT_EQ(sound().music().channel(id)->getVolume(), 250);
  EXPECT_EQ(sound().music().getPan(id), 250);
  EXPECT_EQ(sound().records().music.params.at("gain"), "500");
  EXPECT_EQ(sound().records().music.params.at("pan"), "250");
}

TEST_F(SoundTagsTest, NewMusicStopsAFadingOneAtOnce) {
  // The fading music is stopped outright by the new splay: one channel is left, and no previous id
  // is kept.
  play("[splay file=bgm/a]\n[sstop time=1000]\n[splay file=bgm/b.ogg]");
  EXPECT_EQ(sound().music().size(), 1u);
  EXPECT_EQ(sound().previousMusicId(), 0);
  // play() starts a new engine, so this cross-fade begins with nothing left over from the scenario
  // above.
  play("[splay file=bgm/a]\n[sxfade file=bgm/b.ogg time=1000]");
  // Both are heard during a cross-fade; the record holds the new music.
  EXPECT_TRUE(sound().music().isPlaying(sound().previousMusicId()));
  EXPECT_TRUE(sound().music().isPlaying(sound().musicId()));
  EXPECT_EQ(sound().records().music.name, "sxfade");
}

TEST_F(SoundTagsTest, SkippableEffectsAreLeftOutWhileSkipping) {
  play("[seplay id=a file=se/x skippable=1 loop=1]");
  EXPECT_NE(effect("a"), 0);
  // Only while skipping are skippable effects left out. Effect a played before this call, so it
  // keeps its channel.
  engine_->setCommandSkip(true, true);
  engine_->execute(
      CScriptBlock("seplay", {{"id", "b"}, {"file", "se/x"}, {"skippable", "1"}, {"loop", "1"}}, 1),
      false);
  EXPECT_EQ(effect("b"), 0);
  EXPECT_EQ(sound().records().effects.count("b"), 0u);
}

TEST_F(SoundTagsTest, MissingFileIsReportedWithTheTag) {
  // Neither tag gets an id. The log repeats each tag with its parameters in its own order, file
  // before id, and not in the order of the script.
  play("[splay file=bgm/none]\n[seplay id=q file=se/none]");
  EXPECT_EQ(sound().musicId(), 0);
  EXPECT_EQ(effect("q"), 0);
  EXPECT_NE(log_.find("[splay file=\"bgm/none\"] 指定されたファイルは見つからないか"),
            std::string::npos)
      << log_;
  EXPECT_NE(log_.find("[seplay file=\"se/none\" id=\"q\"]"), std::string::npos) << log_;
}

TEST_F(SoundTagsTest, VoicesPlayAndJoinThePageRecord) {
  // Both the voice tag and its closing tag are kept in the current layer's page record, in script
  // order.
  play("[voice id=v file=se/x]\n[/voice]");
  EXPECT_EQ(sound().effects().getState(effect("v")), ISoundPlayer::kPlayingOnce);
  CMessageLayers& layers = engine_->messageLayers();
  const std::vector<CScriptBlock>& tags = layers.pageRecord(layers.currentName()).tags;
  ASSERT_EQ(tags.size(), 2u);
  EXPECT_EQ(tags[0].name, "voice");
  EXPECT_EQ(tags[1].name, "/voice");
}

TEST_F(SoundTagsTest, FinishHandlersGoToTheChannelOrTheMusic) {
  play("[splay file=bgm/a]\n[seplay id=x file=se/x]");
  int music = 0;
  const std::string x = "x", none = "none";
  // A null channel name means the music; a name with no channel changes nothing; a null handler
  // clears the one that was set.
  sound().setFinishHandler(nullptr, [&] { ++music; });
  sound().setFinishHandler(&x, [] {});
  sound().setFinishHandler(&none, [] {});  // no such channel: nothing
  EXPECT_TRUE(sound().music().channel(sound().musicId())->getFinishHandler());
  EXPECT_TRUE(sound().effects().channel(effect("x"))->getFinishHandler());
  sound().setFinishHandler(&x, nullptr);
  EXPECT_FALSE(sound().effects().channel(effect("x"))->getFinishHandler());
}

TEST_F(SoundTagsTest, WaitHoldsTheScriptUntilTheSoundEndsAndFinishHandlersRun) {
  // This file is shorter than the tone of play(). The wait on v holds the script, and
  // setonsoundfinish jumps to *done when w ends.
  const std::string shortSound = test::waveFile(22050, 16, 2, test::constantPcm16(6615, 2, 9));
  start({{"main.iet",
          "[seplay id=v file=se/s.wav]\n[wait se=v]\n[var name=f.after data=1]\n"
          "[seplay id=w file=se/s.wav]\n[setonsoundfinish id=w label=*done]\n"
          "[stop]\n*done\n[var name=f.done data=1]\n[stop]\n"},
         {"se/s.wav", shortSound}});
  runWithOutput(30);
  EXPECT_FALSE(hasVar("f.after"));  // 0.3 s of sound ends with the second refill, at 1 s
  // After 70 frames v has ended and f.after is set, but w, started after it, has not finished yet.
  runWithOutput(40);
  EXPECT_EQ(var("f.after"), "1");
  EXPECT_FALSE(hasVar("f.done"));
  runWithOutput(70);
  EXPECT_EQ(var("f.done"), "1");
}

TEST_F(SoundTagsTest, SoundInfoDescribesMusicAndChannels) {
  // Channel a is played after b, yet all.0 is a: the channels are listed in order of their ids. A
  // channel without gain reports 1000.
  play(
      "[splay file=bgm/a gain=700 pan=-300]\n[seplay id=b file=se/x loop=1 gain=400]\n"
      "[seplay id=a file=se/x pan=100]\n[var name=all system=get_sound_info]\n"
      "[var name=one system=get_sound_info id=b]\n[var name=none system=get_sound_info id=zz]");
  // An unknown id only sets none.playing to 0 and writes no other field.
  const std::pair<const char*, const char*> expected[] = {
      {"all.playing", "1"},  {"all.gain", "700"},  {"all.pan", "-300"},    {"all.size", "2"},
      {"all.0.id", "a"},     {"all.0.pan", "100"}, {"all.0.gain", "1000"}, {"all.1.id", "b"},
      {"all.1.gain", "400"}, {"one.playing", "1"}, {"one.gain", "400"},    {"none.playing", "0"}};
  for (auto [name, value] : expected) EXPECT_EQ(var(name), value) << name;
  EXPECT_FALSE(hasVar("none.gain"));
}

}  // namespace
}  // namespace velmora
