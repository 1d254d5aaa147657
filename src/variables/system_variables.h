#pragma once
// The "s." variables the engine publishes for scenarios at start-up.

#include <string>

#include "variables/velmora_variables.h"

namespace velmora {

// Start-up facts that come from outside the variable store.
struct SystemVariableInfo {
  // Operating system version as "major.minor".
  std::string windowsVersion = "10.0";
  // Touch input is available.
  bool touch = false;
};

// The settings' first-start values (1000), set before the global and system save files
// are imported so that saved values replace them.
void setSystemDefaults(CVelmoraVariables& vars);
// Every start-up value; called after the save files are imported, so these always
// describe the running engine.
void publishSystemVariables(CVelmoraVariables& vars, const SystemVariableInfo& info);
// The build's date and time as C's asctime writes it, without the line feed.
std::string buildDate();
// The licence notices of the libraries the engine uses.
const std::string& copyrightNotices();

}  // namespace velmora
