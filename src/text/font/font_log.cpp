/*
 * Routes font messages to one process-wide sink. fontLogOnce remembers keys in a set that lives
 * for the whole process.
 */
#include "text/font/font_log.h"

#include <set>
#include <utility>

namespace velmora {
namespace {

FontLogSink& sink() {
  static FontLogSink instance;
  return instance;
}

}  // namespace

void setFontLogSink(FontLogSink newSink) { sink() = std::move(newSink); }

void fontLog(int level, const std::string& message) {
  // With no sink installed, messages are dropped.
  if (sink()) sink()(level, message);
}

void fontLogOnce(const std::string& key, int level, const std::string& message) {
  static std::set<std::string> seen;
  if (seen.insert(key).second) fontLog(level, message);
}

}  // namespace velmora
