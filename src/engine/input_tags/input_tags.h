#pragma once
// The input tags (keyconfig, mouse, rclick) and the input's part of every frame: polling,
// the pointer mapping, cursor auto-hide and the display tree's pointer events.

namespace velmora {

class CVelmora;

// keyconfig, mouse, rclick, the frame steps of the input and the display tree, and what
// init resets (the key configuration and the cursor).
void registerInputTags(CVelmora& engine);

}  // namespace velmora
