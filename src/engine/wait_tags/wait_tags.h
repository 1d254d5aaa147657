#pragma once
// The tags that wait and set the reader's modes: @, wait, automode, skip, alreadyread, hide.

namespace velmora {

class CVelmora;

void registerWaitTags(CVelmora& engine);

}  // namespace velmora
