// var get_font: the installed families, all of them or the fixed-pitch ones.
#include "engine/font_operation.h"

#include <string>

#include <gtest/gtest.h>

#include "config/dynamic_variables.h"
#include "engine/velmora.h"
#include "file/file.h"
#include "file/process_state.h"
#include "text/font/font_log.h"
#include "variables/var_operations.h"

namespace velmora {
namespace {

TEST(FontOperation, GetFontListsFamiliesWithTheFilters) {
  setProgramCharset(kCharsetUtf8);
  {
    CVelmora engine(std::make_shared<CFileFactory>(), nullptr);
    registerFontOperation(engine);
    const VarOperation* operation = engine.varOperations().find("get_font");
    ASSERT_NE(operation, nullptr);
    CVelmoraVariables& vars = engine.variables();
    VarContext context;
    // Each run writes its list under the prefix given by "name", which is read back below as
    // "<name>.size" and "<name>.<index>".
    const auto run = [&](VarParams params) { (*operation)(vars, VarArgs(params), context); };
    run({{"name", "all"}});
    run({{"name", "mono"}, {"monospace", "1"}});
    run({{"name", "off"}, {"monospace", "0"}});
    run({{"name", "vert"}, {"vertical", "1"}});
    const int all = std::stoi(vars.getString("all.size"));
    const int mono = std::stoi(vars.getString("mono.size"));
    EXPECT_GT(all, 0);
    // Fixed-pitch families must be a strict subset, so at least one installed family has to be
    // proportional.
    EXPECT_LT(mono, all);
    // A "monospace" of 0 applies no filter, so the list matches the unfiltered one in size.
    EXPECT_EQ(vars.getString("off.size"), vars.getString("all.size"));
    EXPECT_EQ(vars.getString("vert.size"), "0");  // no "@" families outside Windows
    bool japanese = false;
    // This scans every listed family for the Japanese font, so that font package must be
    // installed.
    for (int i = 0; i < all; ++i)
      japanese |= vars.getString("all." + std::to_string(i)) == "IPAexGothic";
    EXPECT_TRUE(japanese);
  }
  setFontLogSink(nullptr);  // the sink pointed into the engine
  CDynamicVariables::destroyInstance();
}

}  // namespace
}  // namespace velmora
