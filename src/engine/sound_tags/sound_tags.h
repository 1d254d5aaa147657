#pragma once
// The sound tags (splay, sfadein, sfadeout, sstop, sxfade, sfade, span, seplay, sefadein,
// sefadeout, sestop, sefade, sepan, voice, /voice), the var operation get_sound_info and
// the sound's frame step.

#include <memory>

namespace velmora {

class CEngineSound;
class CVelmora;

// Builds the engine's sound, registers its tags and steps, and hands the sound to the
// engine that owns it.
std::unique_ptr<CEngineSound> registerSoundTags(CVelmora& engine);

}  // namespace velmora
