#pragma once
// The `avoid` tag.

#include <memory>

namespace velmora {

class CAvoidMode;
class CVelmora;

// Builds the engine's avoid screen, registers its tag and hands the screen to the engine
// that owns it.
std::unique_ptr<CAvoidMode> registerAvoidTags(CVelmora& engine);

}  // namespace velmora
