/*
 * Keeps a table from operation name to function and dispatches the var tag through it. The
 * constructor fills the table from the two built-in registration groups, and add can later replace
 * or extend entries. run reads the tag parameters once: a "data" parameter means a plain
 * assignment, and otherwise "system" names the operation. runVarSystemOperation uses the context's
 * own table when one is set, or else a shared built-in table.
 */
#include "variables/var_operations.h"

#include <ctime>

#include "variables/variant.h"

namespace velmora {

// Seeding from whole seconds means two contexts made within the same second draw the same
// sequence.
VarContext::VarContext() : random(static_cast<std::mt19937::result_type>(std::time(nullptr))) {}

int64_t VarContext::now() const {
  return clock ? clock() : static_cast<int64_t>(std::time(nullptr));
}

// The function-local empty string lets an absent key return a reference that stays valid after the
// call.
const std::string& VarArgs::get(const std::string& key) const {
  static const std::string kEmpty;
  auto it = params_.find(key);
  return it == params_.end() ? kEmpty : it->second;
}

std::string VarArgs::getOr(const std::string& key, const std::string& fallback) const {
  auto it = params_.find(key);
  return it == params_.end() ? fallback : it->second;
}

// An absent key reads as "", which parseInt turns into 0.
int32_t VarArgs::getInt(const std::string& key) const { return CVariant::parseInt(get(key)); }

bool VarArgs::flag(const std::string& key) const {
  auto it = params_.find(key);
  return it != params_.end() && it->second != "0";
}

CVarOperations::CVarOperations() {
  addVariableOperations(*this);
  addSystemOperations(*this);
}

void CVarOperations::add(const std::string& name, VarOperation operation) {
  operations_[name] = std::move(operation);
}

const VarOperation* CVarOperations::find(std::string_view name) const {
  auto it = operations_.find(std::string(name));
  return it == operations_.end() ? nullptr : &it->second;
}

bool CVarOperations::run(CVelmoraVariables& vars, const VarParams& params,
                         VarContext& context) const {
  VarArgs args(params);
  // "data" wins even when "system" is also given, and a plain assignment never counts as a script
  // error.
  if (args.has("data")) {
    vars.setString(args.get("name"), args.get("data"));
    return false;
  }
  const VarOperation* operation = find(args.get("system"));
  // An empty or unknown system name finds nothing and returns false without touching the store.
  return operation && (*operation)(vars, args, context);
}

const CVarOperations& CVarOperations::builtins() {
  // The shared table is built on first use and then reused by every context that has no table of
  // its own.
  static const CVarOperations table;
  return table;
}

bool runVarSystemOperation(CVelmoraVariables& vars, const VarParams& params, VarContext& context) {
  const CVarOperations& table =
      context.operations ? *context.operations : CVarOperations::builtins();
  return table.run(vars, params, context);
}

}  // namespace velmora
