// The var tag: the operations of the variable store, with errors logged at the tag.
#include "config/dynamic_variables.h"
#include "engine/engine_tags.h"
#include "engine/engine_window.h"
#include "engine/velmora.h"
#include "platform/platform.h"
#include "variables/var_operations.h"

namespace velmora {

void registerVarTag(CVelmora& engine) {
  auto context = std::make_shared<VarContext>();
  auto operations = std::make_shared<CVarOperations>();
  // Window state answers from the window the engine runs in.
  operations->add(
      "fullscreen", [&engine](CVelmoraVariables& vars, const VarArgs& args, VarContext&) {
        vars.setInt(args.get("name"), engine.window() && engine.window()->isFullScreen() ? 1 : 0);
        return false;
      });
  operations->add("minimize", [&engine](CVelmoraVariables& vars, const VarArgs& args, VarContext&) {
    vars.setInt(args.get("name"), engine.window() && engine.window()->isMinimized() ? 1 : 0);
    return false;
  });
  // The game screen: the configured size, or the display's when it is 0.
  for (const char* axis : {"screen_width", "screen_height"}) {
    const bool width = axis[7] == 'w';
    operations->add(axis, [width](CVelmoraVariables& vars, const VarArgs& args, VarContext&) {
      const CDynamicVariables& config = CDynamicVariables::instance();
      int32_t size = config.getInt(width ? "ini.Width" : "ini.Height");
      if (size == 0 && platform::hasCurrent()) {
        const platform::Size desktop = platform::current().desktopSize();
        size = width ? desktop.width : desktop.height;
      }
      vars.setInt(args.get("name"), size);
      return false;
    });
  }
  context->fileFactory = engine.fileFactory();
  context->charset = engine.charset();
  context->operations = operations.get();
  engine.setVarOperations(operations);
  engine.registerTag("var", [&engine, context](const CScriptBlock& tag, bool) {
    context->reportError = [&engine, &tag](const std::string& message) {
      engine.logTagMessage(1, tag, message.c_str());
    };
    runVarSystemOperation(engine.variables(), tag.params, *context);
    context->reportError = nullptr;
  });
}

}  // namespace velmora
