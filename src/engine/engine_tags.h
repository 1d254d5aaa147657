#pragma once
// Registration of the tag families built into the engine; each lives in its own file.

namespace velmora {

class CVelmora;

// jump, call, return, exit, stop, tag, lua and the internal "\vgoto".
void registerControlTags(CVelmora& engine);
// if, elseif, loop, macroadd, macrodel.
void registerBlockTags(CVelmora& engine);
// caption, openbrowser, reset, exec and the tags that do nothing on this platform.
void registerSystemTags(CVelmora& engine);
void registerVarTag(CVelmora& engine);
void registerFileTag(CVelmora& engine);

}  // namespace velmora
