/*
 * Shows and drops the avoid screen. set(true) adds a layer with the configured picture to the
 * screen's overlays, suspends dragging in the tree, pauses all sound and sets s.status.avoid to 1;
 * set(false) undoes each step and releases the picture's surface. modeKeys runs at the start of an
 * update and switches the screen by key role.
 */
#include "engine/avoid_tags/avoid_mode.h"

#include <utility>

#include "display/layer.h"
#include "display/velmora_layer.h"
#include "engine/sound_tags/engine_sound.h"
#include "engine/velmora.h"
#include "engine/wait_tags/reader_input.h"
#include "input/velmora_key_config.h"
#include "render/graphics_renderer.h"
#include "stage/screen.h"
#include "stage/surface_manager.h"

namespace velmora {

namespace {
// The overlay slot of the avoid screen: above the tree and the side bars.
constexpr const char* kOverlayName = "avoid";
}  // namespace

void CAvoidMode::configure(std::string picture, int32_t windowButtonPolicy) {
  picture_ = std::move(picture);
  windowButtonPolicy_ = windowButtonPolicy;
}

void CAvoidMode::set(bool on) {
  // The early return keeps repeated keys from adding a second overlay or releasing the surface
  // twice.
  if (on == on_) return;
  on_ = on;
  CScreen& screen = engine_.screen();
  const std::shared_ptr<CSurfaceManager>& surfaces = screen.getSurfaceManager();
  if (on) {
    const std::shared_ptr<IGraphicsRenderer>& renderer = screen.getRenderer();
    // Without a renderer or surface manager no overlay is made, but sound and dragging are still
    // paused.
    if (renderer && surfaces) {
      overlay_ = renderer->createLayer();
      overlay_->setSurface(surfaces->get(picture_));
      screen.getOverlays()[kOverlayName] = overlay_;
    }
  } else {
    screen.getOverlays().erase(kOverlayName);
    if (overlay_ && surfaces && overlay_->getSurface()) surfaces->release(overlay_->getSurface());
    overlay_.reset();
  }
  if (const std::shared_ptr<CVelmoraLayer>& root = screen.getRootLayer()) {
    root->suspendDragging(on);
  }
  engine_.sound().pauseAll(on);
  engine_.variables().setInt("s.status.avoid", on ? 1 : 0);
}

bool CAvoidMode::modeKeys(IReaderInput* input) {
  // While off, only the avoid role turns the screen on, and only when a picture is configured.
  if (!on_) {
    if (picture_.empty() || input == nullptr ||
        !input->roleTriggered(CVelmoraKeyConfig::kRoleAvoid)) {
      return false;
    }
    set(true);
    return true;
  }
  if (input != nullptr && input->roleTriggered(CVelmoraKeyConfig::kRoleLeaveAvoid)) set(false);
  // While on, every update ends here, including the one in which the reader leaves.
  return true;
}

}  // namespace velmora
