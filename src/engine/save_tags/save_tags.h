#pragma once
// The save tags: autosave, save and load, over the engine's save data.

#include <memory>

namespace velmora {

class CSaveData;
class CVelmora;

// Builds the engine's save data (which connects itself to the engine) and registers the
// tags that use it.
std::unique_ptr<CSaveData> registerSaveTags(CVelmora& engine);

}  // namespace velmora
