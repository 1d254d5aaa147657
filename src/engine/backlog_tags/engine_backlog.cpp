/*
 * Connects the shared CBackLog object to the engine. The constructor routes its tween lists to the
 * message layers, its link clicks to voice replay or click events, and its viewport to the screen
 * size. endPage copies the current message layer's page record into a new backlog page, and bind
 * puts the backlog into the layer tree or takes it out. open, navigate and close serve backlog
 * mode.
 */
#include "engine/backlog_tags/engine_backlog.h"

#include <utility>

#include "display/layer.h"
#include "display/velmora_layer.h"
#include "engine/text_tags/text_tag_support.h"
#include "engine/velmora.h"
#include "render/graphics_renderer.h"
#include "stage/screen.h"
#include "text/message_layers.h"

namespace velmora {

CEngineBacklog::CEngineBacklog(CVelmora& engine)
    : engine_(engine), backlog_(std::make_shared<CBackLog>()) {
  CVelmora* owner = &engine;
  backlog_->setTweenSource([owner](const std::string& type) -> TextTweenList& {
    return owner->messageLayers().backlogTweens(type);
  });
  // Pages replayed into a layer keep the engine's links; their voices play again.
  backlog_->setLinkAction([this, owner](const CScriptBlock& action) {
    if (action.name == "voice") {
      replayVoice(action);
      return;
    }
    // Other link actions become click events, with penetration off unless the action sets it.
    owner->dispatchEvent(kEventClick, textFlag(action, "penetration", false),
                         owner->handlerRecord(action));
  });
  // The whole game screen: the tree's update pass runs in game pixels.
  backlog_->setViewport([owner](float& left, float& top, float& right, float& bottom) {
    left = top = 0.0f;
    right = static_cast<float>(owner->screen().getScreenWidth());
    bottom = static_cast<float>(owner->screen().getScreenHeight());
  });
}

void CEngineBacklog::reset() {
  settings_ = TSettings{};
  engine_.modes().backlogLayer = "backlog";
}

void CEngineBacklog::endPage(const CScriptBlock& rp) {
  CMessageLayers& layers = engine_.messageLayers();
  const std::string& name = layers.currentName();
  CMessageLayers::TPageRecord& record = layers.pageRecord(name);
  // The rp tag's backlog flag overrides the write setting: with write off, backlog=1 still keeps
  // the page.
  if (textFlag(rp, "backlog", settings_.write)) {
    backlog_->newPage(record.pageStartFonts, record.tags, settings_.includeFonts,
                      engine_.variables().getString("s.backlog.annotation"), layers.current());
  }
}

void CEngineBacklog::bind(const std::string& path, bool on) {
  const std::shared_ptr<CVelmoraLayer>& root = engine_.screen().getRootLayer();
  if (!on) {
    // Unbinding removes the node only when the path exists, but the view is closed either way.
    if (root && root->find(path)) root->setChild(path, nullptr);
    backlog_->closeView();
    return;
  }
  // Nothing is attached when resetView returns true, or when there is no tree or no path.
  if (backlog_->resetView() || !root || path.empty()) return;
  const std::shared_ptr<CLinkableTextLayer> current =
      engine_.messageLayers().find(engine_.messageLayers().currentName());
  if (current) {
    // The current message layer's clone becomes the page template; with no current layer the
    // previous template stays.
    backlog_->setTemplate(std::dynamic_pointer_cast<CLinkableTextLayer>(current->clone(true)));
  }
  root->setChild(path, CVelmoraLayer::createObjectHolder(engine_.screen().getRenderer(), backlog_));
}

void CEngineBacklog::replayVoice(const CScriptBlock& voice) {
  engine_.execute(voice, false);
  CMessageLayers& layers = engine_.messageLayers();
  std::vector<CScriptBlock>& tags = layers.pageRecord(layers.currentName()).tags;
  // Drops the voice tag only when it is the last entry on the current page record, so the replay
  // is not written into the next page.
  if (!tags.empty() && tags.back() == voice) tags.pop_back();
}

bool CEngineBacklog::open(const std::string& layer) {
  return backlog_->openPageView(engine_.messageLayers().find(layer));
}

// turnPage takes older first, so the arguments are swapped here.
bool CEngineBacklog::navigate(bool newer, bool older) { return backlog_->turnPage(older, newer); }

void CEngineBacklog::close() { backlog_->closeView(); }

}  // namespace velmora
