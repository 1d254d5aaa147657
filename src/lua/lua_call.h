#pragma once
// One call of a host method from Lua: typed access to its arguments (the first one after
// the host object is argument 1), table fields read without metamethods, results, and the
// method's wrong-argument report.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <lua.hpp>

namespace velmora {

class CLua;

class CLuaCall final {
 public:
  CLuaCall(lua_State* state, CLua& host, const char* badArgument, void* context)
      : state_(state), host_(host), badArgument_(badArgument), context_(context) {}

  lua_State* state() const { return state_; }
  CLua& host() const { return host_; }
  template <class T>
  T& context() const {
    return *static_cast<T*>(context_);
  }

  // Stack index of argument n.
  static int index(int n) { return n + 1; }
  // Lua's type of argument n (LUA_TNONE when absent).
  int type(int n) const { return lua_type(state_, index(n)); }
  bool isTable(int n) const { return type(n) == LUA_TTABLE; }
  bool isFunction(int n) const { return type(n) == LUA_TFUNCTION; }
  // Only a real string or number passes: numbers are not strings here and strings are not
  // numbers.
  std::optional<std::string> string(int n) const { return stringAt(index(n)); }
  std::optional<double> number(int n) const { return numberAt(index(n)); }
  std::optional<bool> boolean(int n) const { return booleanAt(index(n)); }

  // Fields of the table argument n (raw reads, no metamethods).
  int fieldType(int n, const char* key) const;
  std::optional<std::string> fieldString(int n, const char* key) const;
  std::optional<double> fieldNumber(int n, const char* key) const;
  std::optional<bool> fieldBoolean(int n, const char* key) const;
  std::optional<std::string> elementString(int n, int element) const;

  // Logs the method's wrong-argument message (or `utf8Message`) at level 1 with the
  // position of the calling Lua code; the method gives no result.
  int bad() const;
  int bad(const char* utf8Message) const;

  // Results: each answers the number of values pushed.
  int none() const { return 0; }
  int push(bool value) const;
  int push(double value) const;
  int push(std::string_view value) const;

  // Value readers at a stack index, shared with the bindings' table walkers.
  std::optional<std::string> stringAt(int stackIndex) const;
  std::optional<double> numberAt(int stackIndex) const;
  std::optional<bool> booleanAt(int stackIndex) const;

  // A Lua number as an int32_t: truncated, clamped to the range, NaN as 0 (scripts can pass
  // any double; converting one out of range is undefined in C++).
  static int32_t toInt32(double value);

 private:
  // Pushes field `key` of the table argument n (nil when it is no table).
  void pushField(int n, const char* key) const;

  lua_State* state_;
  CLua& host_;
  const char* badArgument_;
  void* context_;
};

}  // namespace velmora
