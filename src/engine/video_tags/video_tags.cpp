// The video tag: with an id a video layer, without one a full-screen movie during which the
// interpreter waits in the video state.
#include "engine/video_tags/video_tags.h"

#include <algorithm>

#include "display/velmora_layer.h"
#include "engine/layer_tags/layer_tag_params.h"
#include "engine/layer_tags/layer_tag_state.h"
#include "engine/sound_tags/engine_sound.h"
#include "engine/tag_param.h"
#include "engine/velmora.h"
#include "engine/video_tags/video_layer_tag.h"
#include "engine/video_tags/video_tag_state.h"
#include "engine/wait_tags/reader_input.h"
#include "file/file.h"
#include "platform/platform.h"
#include "render/graphics_renderer.h"
#include "stage/screen.h"
#include "video/movie_player.h"
#include "video/video_attachment.h"
#include "video/video_volume.h"

namespace velmora {

namespace {

void playFullScreen(CVelmora& engine, TVideoTagState& state, const CScriptBlock& tag) {
  // Nothing plays while a debug skip runs to its index.
  if (engine.debugSkipping()) return;
  std::shared_ptr<CFile> file = engine.files().create();
  if (!file || file->open(tagParam(tag, "file"))) {
    // The game goes on at once instead of waiting for a movie that cannot play.
    engine.logTagMessage(1, tag, kVideoNotFoundMessage);
    return;
  }
  const std::string* skip = findParam(tag.params, "skip");
  const int32_t volume = videoVolumeHundredthsDb(engine.variables().getInt("s.videovol"));
  if (state.fullScreen->start(std::move(file), volume,
                              skip ? paramInt(*skip) : CFullScreenVideo::kSkipByClick,
                              engine.frameTime())) {
    engine.logTagMessage(1, tag, kVideoUnsupportedMessage);
    // Say why when it is the movie libraries that are missing, not the file.
    if (const std::string why = CMoviePlayer::unavailableReason(); !why.empty()) {
      engine.log(2, "%s", why.c_str());
    }
    return;
  }
  engine.setState(CVelmora::kVideo);
}

void videoLayer(CVelmora& engine, TLayerTagState& layers, TVideoTagState& state,
                const CScriptBlock& tag, bool replaying) {
  CScreen& screen = engine.screen();
  TVideoLayerContext context;
  context.root = screen.getRootLayer();
  context.renderer = screen.getRenderer();
  context.files = &engine.files();
  context.history = &layers.history;
  // Frames follow the platform clock, which is virtual in headless runs.
  context.clock = [&engine]() {
    return platform::hasCurrent() ? platform::current().clock().now() : engine.frameTime();
  };
  context.replaying = replaying;
  context.debugSkip = engine.debugSkipping();
  std::string message;
  if (videoLayerTag(context, tag, message)) {
    if (!message.empty()) engine.logTagMessage(1, tag, message.c_str());
    return;
  }
  if (std::shared_ptr<CVelmoraLayer> node = context.root->find(tagParam(tag, "id"))) {
    state.layers.push_back(node);
  }
}

// Video layers that play are changes on screen every frame, also under power saving.
void markPlayingLayers(TVideoTagState& state) {
  auto& layers = state.layers;
  layers.erase(std::remove_if(layers.begin(), layers.end(),
                              [](const std::weak_ptr<CVelmoraLayer>& weak) {
                                const std::shared_ptr<CVelmoraLayer> node = weak.lock();
                                if (!node || !node->isAttachmentPlaying()) return true;
                                node->addDirtyFlags(kDirtyShape);
                                return false;
                              }),
               layers.end());
}

// The video playing in the layer at id, or null.
std::shared_ptr<CVideoAttachment> videoAt(CVelmora& engine, const std::string& id) {
  const std::shared_ptr<CVelmoraLayer>& root = engine.screen().getRootLayer();
  const std::shared_ptr<CVelmoraLayer> node = root && !id.empty() ? root->find(id) : nullptr;
  return node ? std::dynamic_pointer_cast<CVideoAttachment>(node->getAttachment()) : nullptr;
}

}  // namespace

std::shared_ptr<TVideoTagState> registerVideoTags(CVelmora& engine,
                                                  const std::shared_ptr<TLayerTagState>& layers) {
  auto state = std::make_shared<TVideoTagState>();
  state->fullScreen = std::make_unique<CFullScreenVideo>(engine.screen());
  // The movie's sound plays through the engine's mixer.
  state->fullScreen->setMixerSource([&engine] { return engine.sound().mixer(); });
  TVideoTagState* s = state.get();
  TLayerTagState* l = layers.get();
  engine.registerTag("video", [&engine, s, l](const CScriptBlock& tag, bool replaying) {
    if (tagParam(tag, "id").empty()) {
      playFullScreen(engine, *s, tag);
    } else {
      videoLayer(engine, *l, *s, tag, replaying);
    }
  });
  // Video-finish handlers live in the video; a layer without one takes none, silently.
  engine.registerTag("setonvideofinish", [&engine](const CScriptBlock& tag, bool) {
    if (std::shared_ptr<CVideoAttachment> video = videoAt(engine, tagParam(tag, "id"))) {
      video->setFinishHandler(engine.eventCallable(0, true, engine.handlerRecord(tag)));
    }
  });
  engine.registerTag("delonvideofinish", [&engine](const CScriptBlock& tag, bool) {
    if (std::shared_ptr<CVideoAttachment> video = videoAt(engine, tagParam(tag, "id"))) {
      video->setFinishHandler(nullptr);
    }
  });
  // The click and right-click roles as the reader's input decides them this update.
  state->rolePressed = [&engine](int32_t role) {
    IReaderInput* input = engine.readerInput();
    return input != nullptr && input->roleTriggered(role);
  };
  engine.addUpdateStep([s](uint32_t now) {
    s->fullScreen->update(now);
    markPlayingLayers(*s);
    return false;
  });
  // Whatever ends the video state (the wait below, a window button's handler) ends the movie.
  engine.hooks().addStateHook([s](int32_t left, int32_t entered) {
    if (left == CVelmora::kVideo && entered != CVelmora::kVideo) s->fullScreen->stop();
  });
  // The wait ends with the movie, or earlier by the input its skip mode allows.
  engine.setStateHandler(CVelmora::kVideo, [&engine, s](bool& frameDone) {
    CFullScreenVideo& video = *s->fullScreen;
    if (!video.isPlaying()) {
      video.stop();
      engine.restoreState();
      return;
    }
    // Only the role the skip mode listens to is asked, so no other role loses its input.
    const int32_t skip = video.skip();
    const bool click =
        skip == CFullScreenVideo::kSkipByClick && s->rolePressed && s->rolePressed(0);
    const bool rightClick =
        skip == CFullScreenVideo::kSkipByRightClick && s->rolePressed && s->rolePressed(1);
    if (video.endsBy(click, rightClick, engine.isSkipping())) {
      video.stop();
      engine.restoreState();
      engine.variables().setInt("s.clickskip", 1);
      return;
    }
    frameDone = true;
  });
  return state;
}

}  // namespace velmora
