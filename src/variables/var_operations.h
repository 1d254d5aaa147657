#pragma once
// The operations of the var tag: each reads tag parameters and writes its result into the
// variable store. Subsystems built later add their own operations to the registry.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>

#include "variables/velmora_variables.h"

namespace velmora {

class CFileFactory;
class CVarOperations;

// Tag parameters, name to raw value.
using VarParams = std::map<std::string, std::string>;

// What the operations need from the engine around them.
struct VarContext {
  VarContext();

  // Receives the script errors; the interpreter logs them with the tag as context.
  std::function<void(const std::string&)> reportError;
  // Opens game data for file_exists (loose files, pack entries, magic paths); a plain
  // loose-file factory when empty.
  std::shared_ptr<CFileFactory> fileFactory;
  // Engine charset for character counting and file names: 0 Shift_JIS, 1 EUC-JP, 2 UTF-8.
  int charset = 0;
  // Seconds since 1970; the system clock when empty.
  std::function<int64_t()> clock;
  // The engine's random source, seeded from the clock when the context is made.
  std::mt19937 random;
  // The operation table; the built-in one when null.
  const CVarOperations* operations = nullptr;

  int64_t now() const;
  void error(const std::string& message) const {
    if (reportError) reportError(message);
  }
};

// Reading tag parameters: absent ones read as "" (numbers as 0).
class VarArgs {
 public:
  explicit VarArgs(const VarParams& params) : params_(params) {}
  bool has(const std::string& key) const { return params_.count(key) != 0; }
  const std::string& get(const std::string& key) const;
  // The value, or fallback when the parameter is absent.
  std::string getOr(const std::string& key, const std::string& fallback) const;
  int32_t getInt(const std::string& key) const;
  // Present and not exactly "0".
  bool flag(const std::string& key) const;

 private:
  const VarParams& params_;
};

// Returns true when it reported a script error.
using VarOperation = std::function<bool(CVelmoraVariables&, const VarArgs&, VarContext&)>;

class CVarOperations {
 public:
  // Starts with every built-in operation.
  CVarOperations();

  // Adds or replaces the operation run for system == name.
  void add(const std::string& name, VarOperation operation);
  const VarOperation* find(std::string_view name) const;
  // The var tag: "data" sets name and stops; otherwise the operation named by "system"
  // runs (an unknown one does nothing). True when a script error was reported.
  bool run(CVelmoraVariables& vars, const VarParams& params, VarContext& context) const;

  static const CVarOperations& builtins();

 private:
  std::unordered_map<std::string, VarOperation> operations_;
};

// The var tag with context.operations (or the built-ins).
bool runVarSystemOperation(CVelmoraVariables& vars, const VarParams& params, VarContext& context);

// Registration of the built-in groups (variables and strings; time, system and files).
void addVariableOperations(CVarOperations& operations);
void addSystemOperations(CVarOperations& operations);

}  // namespace velmora
