/*
 * Registers the avoid tag, which configures the engine's avoid screen from file and windowbutton;
 * atoi turns a missing or non-numeric policy into 0.
 */
#include "engine/avoid_tags/avoid_tags.h"

#include <cstdlib>
#include <string>

#include "engine/avoid_tags/avoid_mode.h"
#include "engine/tag_param.h"
#include "engine/velmora.h"

namespace velmora {

std::unique_ptr<CAvoidMode> registerAvoidTags(CVelmora& engine) {
  auto avoid = std::make_unique<CAvoidMode>(engine);
  engine.registerTag("avoid", [mode = avoid.get()](const CScriptBlock& tag, bool) {
    const std::string policy = tagParam(tag, "windowbutton");
    mode->configure(tagParam(tag, "file"), std::atoi(policy.c_str()));
  });
  return avoid;
}

}  // namespace velmora
