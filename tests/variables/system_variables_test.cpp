/*
 * Tests setSystemDefaults and publishSystemVariables. Defaults fill the s. variables, and values
 * set afterwards, such as a saved volume, survive publishing. Publishing overwrites version,
 * status, path and Windows values from fixed numbers, the dynamic variables and the given
 * SystemVariableInfo. buildDate is checked against the asctime layout.
 */
#include "variables/system_variables.h"

#include <gtest/gtest.h>

#include <regex>

#include "config/dynamic_variables.h"

namespace velmora {
namespace {

TEST(SystemVariablesTest, DefaultsYieldToSavedValuesButStartUpValuesDoNot) {
  CVelmoraVariables vars;
  setSystemDefaults(vars);
  EXPECT_EQ(vars.getInt("s.bgmvol"), 1000);
  EXPECT_EQ(vars.getInt("s.automodewait"), 1000);
  vars.setString("s.bgmvol", "250");       // as read from the system save file
  vars.setString("s.engineversion", "1");  // a stale value from an older engine
  vars.setString("s.status.automode", "1");
  CDynamicVariables::instance().setString("GameDataPath", "/games/demo/");
  CDynamicVariables::instance().setString("SaveDataPath", "/games/demo/save/");
  // Publishing leaves globalDirty false, even though it changes values such as the engine version.
  publishSystemVariables(vars, SystemVariableInfo{"6.1", true});
  EXPECT_EQ(vars.getInt("s.bgmvol"), 250);
  EXPECT_EQ(vars.getInt("s.engineversion"), 2593);
  EXPECT_EQ(vars.getInt("s.minimumsupportversion"), 1103);
  EXPECT_EQ(vars.getInt("s.savedataversion"), 1002);
  EXPECT_EQ(vars.getInt("s.status.automode"), 0);
  EXPECT_EQ(vars.getInt("s.status.windowbutton"), 0);
  EXPECT_EQ(vars.getString("s.datapath"), "/games/demo/");
  EXPECT_EQ(vars.getString("s.savepath"), "/games/demo/save/");
  EXPECT_EQ(vars.getString("s.windowsversion"), "6.1");
  EXPECT_EQ(vars.getInt("s.windowstouch"), 1);
  EXPECT_FALSE(vars.getString("s.copyright").empty());
  EXPECT_FALSE(vars.globalDirty());
}

TEST(SystemVariablesTest, BuildDateHasTheAsctimeLayout) {
  std::string date = buildDate();
  // The date has 24 characters: the asctime layout without its trailing newline.
  ASSERT_EQ(date.size(), 24u);
  EXPECT_TRUE(
      std::regex_match(date, std::regex("(Sun|Mon|Tue|Wed|Thu|Fri|Sat) [A-Z][a-z]{2} [ 123][0-9] "
                                        "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}")))
      << date;
}

}  // namespace
}  // namespace velmora
