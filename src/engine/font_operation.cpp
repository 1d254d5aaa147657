/*
 * Sends the font log into the engine log and adds the get_font var operation, which writes the
 * installed family names of one writing direction as an indexed array under the name argument.
 */
#include "engine/font_operation.h"

#include <string>
#include <vector>

#include "engine/velmora.h"
#include "text/font/font_log.h"
#include "text/font/system_font.h"
#include "variables/var_operations.h"
#include "variables/velmora_variables.h"

namespace velmora {

void registerFontOperation(CVelmora& engine) {
  // The message goes through "%s", so percent signs in it are printed, not read as a format.
  setFontLogSink([&engine](int level, const std::string& message) {
    engine.log(level, "%s", message.c_str());
  });
  engine.varOperations().add(
      "get_font", [](CVelmoraVariables& vars, const VarArgs& args, VarContext&) {
        const std::string& name = args.get("name");
        // Vertical-writing families are the ones named with a leading "@".
        const bool vertical = args.flag("vertical");
        int32_t count = 0;
        for (const std::string& family : installedFontFamilies(args.flag("monospace"))) {
          if ((!family.empty() && family[0] == '@') != vertical) continue;
          // With families A, @A and B and vertical off, A and B become name.0 and name.1, and
          // name.size is 2.
          vars.setString(name + "." + std::to_string(count++), family);
        }
        vars.setInt(name + ".size", count);
        return false;
      });
}

}  // namespace velmora
