// The anime tag over the animation-layer building blocks (animedel is lydel).
#include "engine/anime_tags/anime_commands.h"

#include "engine/engine_tags.h"
#include "engine/layer_tags/layer_tag_state.h"
#include "engine/velmora.h"
#include "platform/platform.h"
#include "render/graphics_renderer.h"
#include "stage/screen.h"
#include "stage/surface_manager.h"

namespace velmora {

// The handler holds a reference to engine and a raw pointer into state, so both must outlive the
// registered tag. Each run builds a fresh context, reading the root, renderer and surface manager
// at tag time.
void registerAnimeTags(CVelmora& engine, const std::shared_ptr<TLayerTagState>& state) {
  TLayerTagState* s = state.get();
  engine.registerTag("anime", [&engine, s](const CScriptBlock& tag, bool replaying) {
    CScreen& screen = engine.screen();
    TAnimeContext context;
    context.root = screen.getRootLayer();
    context.renderer = screen.getRenderer();
    context.loadImage = [&screen](const std::string& file) -> std::shared_ptr<ISurface> {
      const std::shared_ptr<CSurfaceManager>& surfaces = screen.getSurfaceManager();
      // An empty name or a missing surface manager yields null, which animeAdd reports as not
      // loaded.
      return surfaces && !file.empty() ? surfaces->get(file) : nullptr;
    };
    // Frames follow the platform clock, which is virtual in headless runs.
    context.clock = [&engine]() {
      // Falls back to the engine's frame time when no platform is current.
      return platform::hasCurrent() ? platform::current().clock().now() : engine.frameTime();
    };
    context.history = &s->history;
    context.replaying = replaying;
    context.debugSkip = engine.debugSkipping();
    std::string message;
    // Failures without a message are not logged.
    if (animeTag(context, tag, message) && !message.empty()) {
      engine.logTagMessage(1, tag, message.c_str());
    }
  });
}

}  // namespace velmora
