#pragma once
// The Lua host: one Lua 5.1 state with the standard libraries and the "socket" module, the
// host object every called function receives first, the methods scripts call on it, the
// tag, event and log filters, and the names of the hook functions the engine calls.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>

struct lua_State;

namespace velmora {

class CLuaCall;
class CScriptBlock;

// Names of global Lua functions the engine calls at these points; empty means none.
struct TLuaHookNames {
  std::string enterFrame;
  std::string clickWaitIn;
  std::string clickWaitOut;
  std::string save;
  std::string load;
  std::string debugSkipOut;

  void clear() { *this = TLuaHookNames{}; }
};

class CLua final {
 public:
  using Params = std::map<std::string, std::string>;
  // A method answers the number of results it pushed; wrong arguments are reported
  // through the call and give no result.
  using Method = int (*)(CLuaCall& call);
  // Receives a finished Lua log line (position prefix included) at its level.
  using LogSink = std::function<void(int level, const std::string& line)>;
  // Whether a line of this level would be written (debug mode and level).
  using LogGate = std::function<bool(int level)>;

  // `charset` is the engine charset (0 Shift_JIS, 1 EUC-JP, 2 UTF-8) of the messages.
  explicit CLua(int charset);
  ~CLua();
  CLua(const CLua&) = delete;
  CLua& operator=(const CLua&) = delete;

  lua_State* state() const { return state_; }
  int charset() const { return charset_; }

  // The last error of a failed call, also the response text scripts set.
  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }

  // Adds a method to the host object; `badArgument` (UTF-8) is its wrong-argument message
  // and `context` is handed to it through the call. Methods keep the order they are added.
  void addMethod(const char* name, Method method, const char* badArgument, void* context);
  // Pushes the host object.
  void pushHost(lua_State* state) const;

  // Runs `code` as a chunk named by the code itself; the error text, or empty when it ran.
  std::string runChunk(const std::string& code);
  // Loads `code` under `chunkName` and runs it on `thread` (the main thread when null); the
  // error text, or empty when it ran.
  std::string runBuffer(const std::string& code, const std::string& chunkName,
                        lua_State* thread = nullptr);
  // Calls the global function `name` ("menu.open" walks into tables) with the host and,
  // when `params` is not empty, a table of them. True on failure, with text() set.
  bool callFunction(const std::string& name, const Params& params);

  // Filters: each answers true on failure, with the Lua error in text().
  // The tag filter's function for the tag's name; a non-zero number consumes the tag.
  bool filterTag(const CScriptBlock& tag, bool& consumed);
  // The event filter with the record's name and parameters: 0 go on, 2 dropped, other
  // answers consumed.
  bool filterEvent(const std::string& name, const Params& params, int& answer);
  // The log filter with the line; a non-zero number consumes it.
  bool filterLog(const std::string& line, bool& consumed);
  // Replace a filter by the value at `index` of `state`'s stack (nil clears it).
  void setTagFilter(lua_State* state, int index) { setReference(tagFilter_, state, index); }
  void setEventFilter(lua_State* state, int index) { setReference(eventFilter_, state, index); }
  void setLogFilter(lua_State* state, int index) { setReference(logFilter_, state, index); }
  bool hasTagFilter() const { return tagFilter_ != kNoReference; }
  bool hasEventFilter() const { return eventFilter_ != kNoReference; }
  bool hasLogFilter() const { return logFilter_ != kNoReference; }

  TLuaHookNames& hookNames() { return hooks_; }
  const TLuaHookNames& hookNames() const { return hooks_; }

  // The Lua log: `text` (engine charset) at `level`, after the position of the Lua code
  // that called the running method unless `raw`.
  void setLogSink(LogSink sink, LogGate gate) {
    logSink_ = std::move(sink);
    logGate_ = std::move(gate);
  }
  bool logEnabled(int level) const { return logSink_ && (!logGate_ || logGate_(level)); }
  void log(int level, const std::string& text, bool raw = false);
  // A message of the engine (UTF-8 source text) in the engine charset.
  std::string message(const char* utf8) const;
  // Source name and current line of the Lua function `level` calls up (1: the caller of
  // the running C function); false when there is none.
  bool callerPosition(std::string& source, int& line, int level = 1) const;

 private:
  static constexpr int kNoReference = -2;  // LUA_NOREF

  struct MethodEntry {
    Method method;
    const char* badArgument;
    void* context;
    CLua* host;
  };
  static int invoke(lua_State* state);
  void setReference(int& reference, lua_State* state, int index);
  // Calls the function below `arguments` values on the stack protected; one result is left
  // on the stack when it succeeds. True on failure, with text() set.
  bool protectedCall(int arguments);
  // Pushes the filter value of `reference` when it has Lua type `type`.
  bool pushFilter(int reference, int type);
  // Calls a pushed filter; its number result (0 for any other value) in `answer`. Leaves
  // the stack as it was below the function. True on failure, with text() set.
  bool callFilter(int arguments, double& answer);
  void openSocket();

  lua_State* state_ = nullptr;
  // The thread running the innermost method call, if any.
  lua_State* calling_ = nullptr;
  int charset_;
  std::string text_;
  int hostReference_ = kNoReference;
  int methodsReference_ = kNoReference;
  int tagFilter_ = kNoReference;
  int eventFilter_ = kNoReference;
  int logFilter_ = kNoReference;
  TLuaHookNames hooks_;
  LogSink logSink_;
  LogGate logGate_;
  // Addresses stay fixed: the closures hold pointers to their entries.
  std::deque<MethodEntry> methods_;
};

// Pushes a table of string parameters.
void pushParams(lua_State* state, const CLua::Params& params);

}  // namespace velmora
