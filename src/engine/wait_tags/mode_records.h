#pragma once
// What a saved game keeps of the reader's mode settings: how auto mode stops and the
// channels it waits for, and the hide key with the layers it fades.

namespace velmora {

class CVelmora;

void registerModeRecords(CVelmora& engine);

}  // namespace velmora
