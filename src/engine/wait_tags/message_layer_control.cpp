/*
 * Carries out the waits' text requests on whichever message layer is current at the moment of the
 * call. Each animated request looks up the tween lists stored under the current layer's name and
 * runs one of them ("in", "hide" or "show") on that layer.
 */
#include "engine/wait_tags/message_layer_control.h"

#include "text/message_layers.h"

namespace velmora {

// An empty list stands for "no animation", so while skipping the pending characters appear without
// any tween.
void CMessageLayerControl::revealPendingText(bool animate) {
  // Only the characters added since the last reveal start to appear.
  const TextTweenList none;
  layers_.current().runTextTweens(animate ? layers_.tweenLists(layers_.currentName()).in : none,
                                  true);
}

bool CMessageLayerControl::areTextTweensDone() { return layers_.current().areTextTweensDone(); }

void CMessageLayerControl::stopTextTweens() { layers_.current().stopTextTweens(); }

bool CMessageLayerControl::areClearTweensDone() { return layers_.current().areClearTweensDone(); }

// The glyph is hidden through the layer collection rather than through the current layer, so the
// collection controls it.
void CMessageLayerControl::hideClickGlyph() { layers_.hideClickGlyph(); }

void CMessageLayerControl::hideText() {
  CLinkableTextLayer& layer = layers_.current();
  layer.disableLinks();
  // The second argument here is false, where revealPendingText passes true.
  layer.runTextTweens(layers_.tweenLists(layers_.currentName()).hide, false);
}

void CMessageLayerControl::showText() {
  CLinkableTextLayer& layer = layers_.current();
  layer.enableLinks();
  layer.runTextTweens(layers_.tweenLists(layers_.currentName()).show, false);
}

std::string CMessageLayerControl::currentName() { return layers_.currentName(); }

}  // namespace velmora
