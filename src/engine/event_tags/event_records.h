#pragma once
// What a saved game keeps of the engine's own handler records: the key handlers, the mode
// and direction handlers and the window buttons.

namespace velmora {

class CVelmora;

void registerEventRecords(CVelmora& engine);

}  // namespace velmora
