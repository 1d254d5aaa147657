/*
 * Connects the engine's message layers to the screen, then registers the four tag groups of the
 * family. The layers get a stage that reaches the root layer, the message-layer slot and the
 * renderer through the engine. They also get a factory that builds each layer with its own font
 * chain, an action for clicked links and a reset step.
 */
#include "engine/text_tags/text_tags.h"

#include <memory>
#include <vector>

#include "display/layer.h"
#include "engine/text_tags/text_tag_support.h"
#include "engine/velmora.h"
#include "render/graphics_renderer.h"
#include "stage/screen.h"
#include "text/font/font_renderer.h"
#include "text/font/free_type_font.h"
#include "text/font/rendered_font.h"
#include "text/font/system_font.h"
#include "text/message_layers.h"

namespace velmora {

namespace {

// A message layer's text layer with a font chain of its own: font files of the game,
// pre-rendered fonts, then installed fonts.
std::shared_ptr<CLinkableTextLayer> makeMessageLayer(CVelmora& engine) {
  CScreen& screen = engine.screen();
  const std::shared_ptr<IGraphicsRenderer>& renderer = screen.getRenderer();
  // Without a renderer the factory still returns a layer, made with no fonts and no renderer.
  if (!renderer) return std::make_shared<CLinkableTextLayer>(nullptr, nullptr);
  std::vector<std::shared_ptr<CFont>> chain{
      std::make_shared<CFreeTypeFont>(engine.fileFactory()),
      std::make_shared<CRenderedFont>(screen.getImageLoaders(), engine.fileFactory()),
      std::make_shared<CSystemFont>()};
  auto fonts = std::make_shared<CFontRenderer>(std::move(chain), renderer);
  auto layer = std::make_shared<CLinkableTextLayer>(fonts, renderer);
  // The charset is read once, when the layer is made.
  layer->setCharset(engine.charset());
  return layer;
}

}  // namespace

void registerTextTags(CVelmora& engine) {
  CMessageLayers& layers = engine.messageLayers();
  CMessageLayers::TStage stage;
  // The root and the renderer are lambdas, so each call reads the screen's current ones rather
  // than those present at registration.
  stage.root = [&engine] { return engine.screen().getRootLayer(); };
  stage.drawnAbove = &engine.screen().getMessageLayers();
  stage.renderer = [&engine]() -> std::shared_ptr<IDisplayRenderer> {
    return engine.screen().getRenderer();
  };
  layers.setStage(std::move(stage));
  layers.setLayerFactory([&engine] { return makeMessageLayer(engine); });
  // A clicked link runs as a layer's click handler does.
  layers.setLinkAction([&engine](const CScriptBlock& action) {
    // penetration is read from the link's own action block and is off when absent.
    engine.dispatchEvent(kEventClick, textFlag(action, "penetration", false),
                         engine.handlerRecord(action));
  });
  // On reset the layers are dropped and the current-layer variable is emptied; the bool argument
  // is ignored.
  engine.hooks().addResetStep([&engine](bool) {
    engine.messageLayers().reset();
    engine.variables().setString("s.current_message_layer", "");
  });

  registerMessageTags(engine);
  registerLinkTags(engine);
  registerSceneTweenTags(engine);
  registerMessageLayerOperations(engine);
}

}  // namespace velmora
