// The video tag on an engine with an off-screen screen: video layers at an id, their errors
// and end, and full-screen movies with the video wait and its skip modes.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "display/layer.h"
#include "display/surface.h"
#include "display/velmora_layer.h"
#include "engine/engine_fixture.h"
#include "engine/layer_tags/layer_tag_history.h"
#include "engine/layer_tags/layer_tag_state.h"
#include "engine/sound_tags/engine_sound.h"
#include "engine/video_tags/movie_sound.h"
#include "engine/video_tags/video_layer_tag.h"
#include "engine/video_tags/video_tag_state.h"
#include "stage/screen.h"
#include "support/temp_folder.h"
#include "tools/mja_command.h"
#include "video/mja.h"
#include "video/movie_fixtures.h"
#include "video/theora.h"
#include "video/video_attachment.h"
#include "video/video_fixtures.h"

namespace velmora::test {
namespace {

// Four 8 x 8 frames at 10 frames a second, frame i grey 40 x i.
std::string fourFrameMja() {
  // Writes four JPEGs with grey 0, 40, 80 and 120, packs them with the MJA tool at rate 10, and
  // reads the result back as bytes. The temporary folder lasts only for this call.
  TempFolder folder;
  for (int i = 0; i < 4; ++i) {
    const auto grey = static_cast<uint8_t>(40 * i);
    folder.write("frames/f" + std::to_string(i) + ".jpg", encodeJpeg(8, 8, 3, grey, grey, grey));
  }
  const std::string out = (folder / "clip.mja").string();
  EXPECT_EQ(tool::mjaCommand({"-r", "10", out, (folder / "frames").string()}), 0);
  std::ifstream in(out, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class VideoTagsTest : public EngineTest {
 protected:
  // The scenario becomes main.iet. initScreen returns false on success.
  CVelmora& startScene(const std::string& scenario, FileMap files = {}) {
    files["main.iet"] = scenario;
    CVelmora& engine = start(std::move(files));
    EXPECT_FALSE(engine.initScreen(nullptr));
    return engine;
  }
  // Frames as the window runs them: update, then draw.
  void frames(int count) {
    // 17 ms per frame, about 60 per second. The loop stops early once the engine exits.
    for (int i = 0; i < count && engine_->state() != CVelmora::kExit; ++i) {
      engine_->update(now_);
      engine_->screen().drawFrame();
      now_ += 17;
    }
  }
  std::shared_ptr<CVelmoraLayer> node(const std::string& id) {
    return engine_->screen().getRootLayer()->find(id);
  }
  // Returns null when there is no such node or when its attachment is not a video.
  std::shared_ptr<CVideoAttachment> attachment(const std::string& id) {
    std::shared_ptr<CVelmoraLayer> found = node(id);
    return found ? std::dynamic_pointer_cast<CVideoAttachment>(found->getAttachment()) : nullptr;
  }
  TVideoTagState& videos() { return engine_->videoTagState(); }
};

// Layer a.v names "clip" with no extension, while both clip.mja and clip.ogv exist. Layer b has no
// delaymargin.
TEST_F(VideoTagsTest, VideoLayerIsABitmapNodeDrivenByItsDecoder) {
  TTheoraSpec spec;
  spec.luma = {50, 60};
  startScene("[video id=a.v file=clip loop=1 delaymargin=50]\n[video id=b file=ogv]\n",
             {{"clip.mja", fourFrameMja()},
              {"clip.ogv", encodeTheora(spec)},
              {"ogv.ogv", encodeTheora(spec)}});
  frames(1);
  EXPECT_EQ(log_, "");
  std::shared_ptr<CVelmoraLayer> v = node("a.v");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->getKind(), kLayerHolder);
  // The name without extension finds the MJA file first.
  std::shared_ptr<CVideoAttachment> mja = attachment("a.v");
  ASSERT_NE(mja, nullptr);
  EXPECT_NE(dynamic_cast<CMja*>(&mja->video()), nullptr);
  EXPECT_TRUE(v->isAttachmentPlaying());
  std::shared_ptr<ISurface> surface = v->getBackContent()->getSurface();
  EXPECT_EQ(surface->getWidth(), 8);
  // The anchor is half the 8-pixel width.
  EXPECT_FLOAT_EQ(v->getBackContent()->getAnchorX(), 4.0f);
  auto* theora = dynamic_cast<CTheora*>(&attachment("b")->video());
  ASSERT_NE(theora, nullptr);
  // Without a delaymargin attribute, the decoder keeps -1, so it never skips.
  EXPECT_EQ(theora->delayMargin(), -1);
  const CLayerTagHistory& history = engine_->layerTagState().history;
  ASSERT_NE(history.find("a.v"), nullptr);
  // The layer history holds exactly one entry, for the video tag.
  EXPECT_EQ(history.find("a.v")->size(), 1u);
  EXPECT_EQ(history.find("a.v")->front().name, "video");
}

// At 10 fps the four frames are due at 0, 100, 200 and 300 ms.
TEST_F(VideoTagsTest, FinishHandlerRunsOnceWhenTheShownLayerEnds) {
  startScene("[video id=v file=clip.mja]\n[flip]\n[stop]\n", {{"clip.mja", fourFrameMja()}});
  frames(1);
  std::shared_ptr<CVideoAttachment> video = attachment("v");
  ASSERT_NE(video, nullptr);
  int finished = 0;
  video->setFinishHandler([&] { ++finished; });
  // After the flip, the picture is read from the fore content.
  std::shared_ptr<ISurface> surface = node("v")->getForeContent()->getSurface();
  // Grey 80 is frame 2, due at 200 ms.
  frames(14);  // about 240 ms: frame 2
  EXPECT_NEAR(int(surface->getPixel({4, 4}) & 0xFF), 80, 3);
  EXPECT_EQ(finished, 0);
  // The fourth frame, grey 120, stays after the end, and the handler runs once only.
  frames(10);  // past 300 ms: the last frame, and the end
  EXPECT_NEAR(int(surface->getPixel({4, 4}) & 0xFF), 120, 3);
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(node("v")->isAttachmentPlaying());
  frames(5);
  EXPECT_EQ(finished, 1);
}

// A handler set on the missing id "nothing" must not write to the log.
TEST_F(VideoTagsTest, VideoFinishHandlerJumpsWhenTheVideoEnds) {
  startScene(
      "[video id=v file=clip.mja]\n[flip]\n[setonvideofinish id=v label=*done]\n"
      "[setonvideofinish id=nothing label=*done]\n[stop]\n*done\n[var name=f.done data=1]\n"
      "[stop]\n",
      {{"clip.mja", fourFrameMja()}});
  // About 170 ms in, the 300 ms clip is still playing. 20 more frames bring it past its end.
  frames(10);
  EXPECT_FALSE(hasVar("f.done"));
  frames(20);
  EXPECT_EQ(var("f.done"), "1");
  EXPECT_EQ(log_, "");

  // delonvideofinish takes the handler away again.
  startScene(
      "[video id=v file=clip.mja]\n[flip]\n[setonvideofinish id=v label=*done]\n"
      "[delonvideofinish id=v]\n[stop]\n*done\n[var name=f.done data=1]\n[stop]\n",
      {{"clip.mja", fourFrameMja()}});
  // After delonvideofinish, 30 frames run well past the end without the jump.
  frames(30);
  EXPECT_FALSE(hasVar("f.done"));
}

// A missing file gives the not-found message. bad.mja and JPEG bytes named picture.ogv both give
// the unsupported message. In every case no node is made and the script goes on.
TEST_F(VideoTagsTest, LayerErrorsAreReportedWithTheTag) {
  const struct {
    const char* tag;
    const char* message;
  } cases[] = {
      {"[video id=v file=nothing]", kVideoNotFoundMessage},
      {"[video id=v file=bad.mja]", kVideoUnsupportedMessage},
      {"[video id=v file=picture]", kVideoUnsupportedMessage},
  };
  for (const auto& c : cases) {
    log_.clear();
    startScene(std::string(c.tag) + "\n[var name=f.after data=1]\n",
               {{"bad.mja", "MJA\0garbage"}, {"picture.ogv", encodeJpeg(4, 4, 3, 1, 2, 3)}});
    frames(2);
    EXPECT_NE(log_.find(c.message), std::string::npos) << c.tag << ": " << log_;
    EXPECT_EQ(node("v"), nullptr) << c.tag;
    EXPECT_EQ(var("f.after"), "1") << c.tag;
  }
}

class FullScreenVideoTest : public VideoTagsTest {
 protected:
  // Every test in this fixture is skipped when encodeMovie returns an empty string.
  void SetUp() override {
    TMovieSpec spec;
    spec.luma = std::vector<uint8_t>(10, 180);  // 0.4 s
    movie_ = encodeMovie(spec);
    if (movie_.empty()) GTEST_SKIP() << "this FFmpeg build cannot write MPEG-1 movies";
  }
  std::string movie_;
};

// While the movie plays, the engine stays in the video state and the next line does not run. The
// full-screen surface takes the screen's width.
TEST_F(FullScreenVideoTest, TheScriptWaitsUntilTheMovieEnds) {
  startScene("[video file=movie.mpg]\n[var name=f.after data=1]\n", {{"movie.mpg", movie_}});
  frames(3);
  EXPECT_EQ(engine_->state(), CVelmora::kVideo);
  EXPECT_FALSE(hasVar("f.after"));
  ASSERT_NE(videos().fullScreen->surface(), nullptr);
  EXPECT_EQ(videos().fullScreen->surface()->getWidth(), engine_->screen().getScreenWidth());
  // Once the 0.4 s movie ends, the script resumes and the surface is released. s.clickskip is not
  // set to 1 by a natural end.
  frames(30);  // 0.5 s
  EXPECT_EQ(var("f.after"), "1");
  EXPECT_EQ(videos().fullScreen->surface(), nullptr);
  EXPECT_NE(engine_->state(), CVelmora::kVideo);
  EXPECT_FALSE(hasVar("s.clickskip") && var("s.clickskip") == "1");
}

// With no skip attribute, role 0 ends the movie. skip=1 ignores role 1. skip=2 ends on role 1 but
// not on role 0. skip=0 ignores both. A movie ends exactly when f.after and s.clickskip=1 are both
// set.
TEST_F(FullScreenVideoTest, InputEndsTheMovieAsItsSkipModeAllows) {
  const struct {
    const char* skip;
    int role;
    bool ends;
  } cases[] = {{"", 0, true},        {"skip=1", 1, false}, {"skip=2", 1, true},
               {"skip=2", 0, false}, {"skip=0", 0, false}, {"skip=0", 1, false}};
  for (const auto& c : cases) {
    startScene(std::string("[video file=movie.mpg ") + c.skip + "]\n[var name=f.after data=1]\n",
               {{"movie.mpg", movie_}});
    frames(2);
    ASSERT_EQ(engine_->state(), CVelmora::kVideo) << c.skip;
    const int role = c.role;
    // Replaces input so that only the case's role reports as pressed.
    videos().rolePressed = [role](int32_t asked) { return asked == role; };
    frames(2);
    EXPECT_EQ(hasVar("f.after"), c.ends) << c.skip << " role " << c.role;
    EXPECT_EQ(hasVar("s.clickskip") && var("s.clickskip") == "1", c.ends) << c.skip;
  }
}

// s.videovol 500 is -602 hundredths of a dB, a gain of 0.5, so the second pass's peak should be
// half the first's.
TEST_F(FullScreenVideoTest, TheSoundPlaysThroughTheMixerAtTheVideoVolume) {
  TMovieSpec spec;
  spec.luma = std::vector<uint8_t>(10, 180);
  spec.sound = true;
  int peaks[2] = {0, 0};
  for (int pass = 0; pass < 2; ++pass) {
    startScene(std::string("[var name=s.videovol data=") + (pass == 0 ? "1000" : "500") +
                   "]\n[video file=movie.mpg]\n[stop]\n",
               {{"movie.mpg", encodeMovie(spec)}});
    frames(2);
    ASSERT_NE(videos().fullScreen->sound(), nullptr);
    // The sound is read ahead of the pictures: here all 0.4 s of it at once.
    EXPECT_GE(videos().fullScreen->sound()->bytesWritten(), 44100u * 4 * 4 / 10);
    // 4410 frames is 0.1 s of sound, with two interleaved samples each.
    std::vector<int16_t> mix(2 * 4410);
    engine_->sound().mixer()->mix(mix.data(), 4410);
    for (int16_t sample : mix) peaks[pass] = std::max(peaks[pass], std::abs(int(sample)));
    frames(30);
    EXPECT_EQ(videos().fullScreen->sound(), nullptr);
  }
  EXPECT_NEAR(peaks[0], 8000, 800);
  EXPECT_NEAR(peaks[1], peaks[0] / 2, 400);
}

// Both failures are logged, and the script reaches f.after within the first frame.
TEST_F(FullScreenVideoTest, AMovieThatCannotPlayNeverHoldsTheScript) {
  startScene("[video file=missing.mpg]\n[video file=bad.mpg]\n[var name=f.after data=1]\n",
             {{"bad.mpg", std::string(2000, 'x')}});
  frames(1);
  EXPECT_EQ(var("f.after"), "1");
  EXPECT_NE(log_.find(kVideoNotFoundMessage), std::string::npos) << log_;
  EXPECT_NE(log_.find(kVideoUnsupportedMessage), std::string::npos) << log_;
}

}  // namespace
}  // namespace velmora::test
