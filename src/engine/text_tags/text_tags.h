#pragma once
// The message-layer tag family: message layers, fonts, text, line breaking, ruby, links,
// the click-wait glyph, text animations and the var operations about message layers.

namespace velmora {

class CVelmora;

// Connects the engine's message layers to the screen and registers every tag of the
// family (after registerTweenTags, whose scetween it takes over).
void registerTextTags(CVelmora& engine);

}  // namespace velmora
