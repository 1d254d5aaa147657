#include "engine/video_tags/full_screen_video.h"

#include "display/layer.h"
#include "display/matrix_2d.h"
#include "display/surface.h"
#include "display/velmora_layer.h"
#include "engine/video_tags/movie_sound.h"
#include "file/file.h"
#include "render/graphics_renderer.h"
#include "stage/screen.h"

namespace velmora {

namespace {

// The movie is drawn by the screen's last overlay callback, above the message layers and
// the click glyph, as a player painting into the window would be.
constexpr int kOverlaySlot = 1;

}  // namespace

CFullScreenVideo::CFullScreenVideo(CScreen& screen) : screen_(screen) {}

CFullScreenVideo::~CFullScreenVideo() { stop(); }

bool CFullScreenVideo::start(std::shared_ptr<CFile> file, int32_t hundredthsDb, int32_t skip,
                             uint32_t now) {
  stop();
  const std::shared_ptr<IGraphicsRenderer>& renderer = screen_.getRenderer();
  if (!renderer) return true;
  auto player = std::make_unique<CMoviePlayer>();
  if (player->open(std::move(file))) return true;
  std::shared_ptr<ISurface> surface = renderer->createSurface();
  std::shared_ptr<ILayer> layer = renderer->createLayer();
  if (!surface || !layer ||
      surface->create(screen_.getScreenWidth(), screen_.getScreenHeight(), kSurfaceRgb32, false)) {
    return true;
  }
  surface->fill(0xFF000000u);
  layer->setSurface(surface);
  player->setVolume(hundredthsDb);
  if (std::shared_ptr<CMixer> mixer = mixerSource_ ? mixerSource_() : nullptr) {
    auto sound = std::make_unique<CMovieSound>(mixer);
    if (sound->hasVoice()) {
      CMovieSound* target = sound.get();
      player->setAudioSink(
          [target](const int16_t* samples, int32_t frames) { target->write(samples, frames); });
      sound_ = std::move(sound);
    }
  }
  player_ = std::move(player);
  surface_ = std::move(surface);
  layer_ = std::move(layer);
  skip_ = skip;
  player_->update(now, *surface_);
  // The first update read the sound ahead; it starts with the first picture.
  if (sound_) sound_->play();
  std::shared_ptr<ILayer> shown = layer_;
  CScreen* screen = &screen_;
  screen_.setOverlayCallback(kOverlaySlot, [shown, screen] {
    shown->addDirtyFlags(kDirtyShape);
    shown->draw(screen->getScreenMatrix(), 1.0f);
    shown->commitDirtyFlags();
  });
  return false;
}

void CFullScreenVideo::update(uint32_t now) {
  if (!player_ || !surface_ || !player_->update(now, *surface_)) return;
  // A new picture is a change on screen, which power saving must not pass over.
  if (const std::shared_ptr<CVelmoraLayer>& root = screen_.getRootLayer()) {
    root->addDirtyFlags(kDirtyShape);
  }
}

void CFullScreenVideo::stop() {
  if (!player_) return;
  screen_.setOverlayCallback(kOverlaySlot, nullptr);
  player_.reset();
  sound_.reset();
  layer_.reset();
  surface_.reset();
}

bool CFullScreenVideo::endsBy(bool click, bool rightClick, bool skipping) const {
  if (skip_ == kSkipByClick) return click || skipping;
  if (skip_ == kSkipByRightClick) return rightClick;
  return false;
}

}  // namespace velmora
