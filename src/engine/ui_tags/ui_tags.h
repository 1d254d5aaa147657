#pragma once
// The tags of the engine's own controls: ime (the input line or a text field), slider,
// uidel and dialog, with the touch handler and the controls' part of every frame.

#include <memory>

namespace velmora {

class CUserInterface;
class CVelmora;

// Makes the controls, connects the touch handler to the input and registers the tags.
std::unique_ptr<CUserInterface> registerUiTags(CVelmora& engine);

}  // namespace velmora
