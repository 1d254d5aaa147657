// The var operations on time, the process and files.

#include <zlib.h>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "config/dynamic_variables.h"
#include "file/encoding.h"
#include "file/file.h"
#include "file/file_functions.h"
#include "platform/local_time.h"
#include "variables/var_operations.h"

namespace velmora {

namespace {

// Files are hashed in reads of this many bytes, so even large files need no whole-file buffer.
constexpr int32_t kCrcChunk = 1 << 20;

// Splits a time into name.year, name.month, name.day, name.hour, name.minute and name.second. It
// uses unixtime when that argument is given and the context's clock otherwise, and shifts the tm
// fields to a four-digit year and to months counted from 1. When localTime returns true, nothing
// is set.
bool date(CVelmoraVariables& vars, const VarArgs& args, VarContext& context) {
  std::time_t t = args.has("unixtime") ? static_cast<std::time_t>(args.getInt("unixtime"))
                                       : static_cast<std::time_t>(context.now());
  std::tm local{};
  if (platform::localTime(t, local)) return false;
  const std::string& name = args.get("name");
  vars.setInt(name + ".year", local.tm_year + 1900);
  vars.setInt(name + ".month", local.tm_mon + 1);
  vars.setInt(name + ".day", local.tm_mday);
  vars.setInt(name + ".hour", local.tm_hour);
  vars.setInt(name + ".minute", local.tm_min);
  vars.setInt(name + ".second", local.tm_sec);
  return false;
}

// Each option of the ApplicationArguments map becomes the string variable name.option holding that
// option's value.
bool getExeParameter(CVelmoraVariables& vars, const VarArgs& args, VarContext&) {
  const std::string& name = args.get("name");
  for (const auto& [option, value] : CDynamicVariables::instance().getMap("ApplicationArguments")) {
    vars.setString(name + "." + option, value);
  }
  return false;
}

// The path of file inside the save folder. Joining the path instead of switching the
// process's current folder keeps other threads' relative opens unaffected.
std::string inSaveFolder(const std::string& file) {
  // A leading slash or backslash, or a drive colon as the second character, makes the path
  // absolute. An absolute path is returned unchanged, as is any path when no save folder is
  // configured.
  const bool absolute = (!file.empty() && (file[0] == '\\' || file[0] == '/')) ||
                        (file.size() >= 2 && file[1] == ':');
  std::string folder = CDynamicVariables::instance().getString("SaveDataPath");
  if (absolute || folder.empty()) return file;
  if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder + file;
}

bool fileExists(CVelmoraVariables& vars, const VarArgs& args, VarContext& context) {
  const std::string file = args.flag("save") ? inSaveFolder(args.get("file")) : args.get("file");
  // A file factory on the context supplies the handle when present. open returns false on success,
  // as the negation shows, so found means the open worked.
  std::shared_ptr<CFile> handle =
      context.fileFactory ? context.fileFactory->create() : std::make_shared<CFile>();
  bool found = false;
  if (handle) {
    handle->setCharset(context.charset);
    found = !handle->open(file);
    handle->close();
  }
  vars.setInt(args.get("name"), found ? 1 : 0);
  return false;
}

// Every occurrence of the long token, or else of the short one, becomes its value.
std::string replaceToken(const std::string& format, const char* longToken,
                         const std::string& longValue, const char* shortToken,
                         const std::string& shortValue, int charset) {
  // The short token is tried only when the long one changed nothing: with month 3, a format
  // holding MM gives 03, and any lone M elsewhere in it stays as it is.
  std::string replaced = replaceAll(format, longToken, longValue, charset);
  if (replaced != format) return replaced;
  return replaceAll(format, shortToken, shortValue, charset);
}

std::string formatTime(std::string format, const std::tm& t, int charset) {
  auto two = [](int n) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d", n);
    return std::string(digits);
  };
  char year[16];
  std::snprintf(year, sizeof year, "%04d", t.tm_year + 1900);
  // Tokens are case-sensitive, so MM is the month and mm the minute. Replaced values are digits,
  // which later tokens cannot match.
  format = replaceToken(format, "yyyy", year, "yy", two((t.tm_year + 1900) % 100), charset);
  format =
      replaceToken(format, "MM", two(t.tm_mon + 1), "M", std::to_string(t.tm_mon + 1), charset);
  format = replaceToken(format, "dd", two(t.tm_mday), "d", std::to_string(t.tm_mday), charset);
  format = replaceToken(format, "hh", two(t.tm_hour), "h", std::to_string(t.tm_hour), charset);
  format = replaceToken(format, "mm", two(t.tm_min), "m", std::to_string(t.tm_min), charset);
  format = replaceToken(format, "ss", two(t.tm_sec), "s", std::to_string(t.tm_sec), charset);
  return format;
}

bool fileUpdateTime(CVelmoraVariables& vars, const VarArgs& args, VarContext& context) {
  std::tm written{};
  // The file is always resolved against the save folder. A zero time from getFileUpdateTime is
  // taken as a missing file and stores the noexist text.
  int64_t seconds = getFileUpdateTime(inSaveFolder(args.get("file")), &written, context.charset);
  const std::string& name = args.get("name");
  if (seconds == 0) {
    vars.setString(name, args.get("noexist"));
  } else {
    vars.setString(
        name, formatTime(args.getOr("format", "yyyy/MM/dd hh:mm:ss"), written, context.charset));
  }
  return false;
}

bool fileCrc(CVelmoraVariables& vars, const VarArgs& args, VarContext& context) {
  const std::string& name = args.get("name");
  CFile file;
  file.setCharset(context.charset);
  // A true result from open is a failure, which stores an empty string.
  if (file.open(args.get("file"))) {
    vars.setString(name, "");
    return false;
  }
  uLong crc = crc32(0L, Z_NULL, 0);
  std::vector<unsigned char> chunk(kCrcChunk);
  while (true) {
    int32_t got = file.read(chunk.data(), kCrcChunk);
    if (got <= 0) break;
    crc = crc32(crc, chunk.data(), static_cast<uInt>(got));
    // A read shorter than the chunk is the last one.
    if (got < kCrcChunk) break;
  }
  file.close();
  const bool zerox = args.flag("zerox");
  const bool caps = args.flag("caps");
  // zerox adds a 0x prefix and caps selects upper-case digits, so a checksum of 0xabc with both
  // flags set prints 0xABC. Leading zeros are not padded.
  const char* pattern = zerox ? (caps ? "0x%X" : "0x%x") : (caps ? "%X" : "%x");
  char text[16];
  std::snprintf(text, sizeof text, pattern, static_cast<unsigned>(crc));
  vars.setString(name, text);
  return false;
}

}  // namespace

// Registers the operations by name; file_exist is a second name for file_exists. Every operation
// registered here returns false.
void addSystemOperations(CVarOperations& operations) {
  operations.add("date", date);
  operations.add("unixtime", [](CVelmoraVariables& vars, const VarArgs& args, VarContext& ctx) {
    // The clock value is truncated to 32 bits.
    vars.setInt(args.get("name"), static_cast<int32_t>(ctx.now()));
    return false;
  });
  operations.add("os", [](CVelmoraVariables& vars, const VarArgs& args, VarContext&) {
    vars.setString(args.get("name"), "windows");
    return false;
  });
  operations.add("get_exe_parameter", getExeParameter);
  operations.add("file_exists", fileExists);
  operations.add("file_exist", fileExists);
  operations.add("file_update_time", fileUpdateTime);
  operations.add("file_crc", fileCrc);
}

}  // namespace velmora
