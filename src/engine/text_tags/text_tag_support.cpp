/*
 * Helpers shared by the text tags. They read a flag parameter, append a tag to the current layer's
 * page record, log a warning with the text that did not fit, and queue a page break. The page
 * record gets tags through recordTextTag; breakPage queues an rp and the leftover tag ahead of the
 * caret's pending tags.
 */
#include "engine/text_tags/text_tag_support.h"

#include <deque>
#include <utility>

#include "engine/velmora.h"
#include "script/engine_text.h"
#include "text/message_layers.h"

namespace velmora {

bool textFlag(const CScriptBlock& tag, const char* key, bool absent) {
  const auto found = tag.params.find(key);
  // Any present value other than "0" is true, including an empty one. An absent key returns the
  // given default.
  return found == tag.params.end() ? absent : found->second != "0";
}

void recordTextTag(CVelmora& engine, const CScriptBlock& tag, bool replaying) {
  // During replay, nothing is appended to the page record.
  if (replaying) return;
  CMessageLayers& layers = engine.messageLayers();
  layers.pageRecord(layers.currentName()).tags.push_back(tag);
}

void warnWithRest(CVelmora& engine, const CScriptBlock& tag, const char* utf8Message,
                  const std::string& rest) {
  const std::string message = engineText(utf8Message, engine.charset()) +
                              engineText("(", engine.charset()) + rest +
                              engineText(")", engine.charset());
  engine.logTagError(2, tag, "%s", message.c_str());
}

void breakPage(CVelmora& engine, CScriptBlock resume) {
  // s.overflowed is set to 1 on each page break.
  engine.variables().setInt("s.overflowed", 1);
  // They run next, before anything queued earlier, in this order.
  std::deque<CScriptBlock>& pending = engine.caret().pending;
  // The line is read before resume is moved into the queue.
  const int32_t line = resume.line;
  pending.push_front(std::move(resume));
  // The tags are pushed to the front in reverse, so the queue then begins "@", "rp" and the
  // resumed tag, all with the resumed tag's line.
  pending.push_front(CScriptBlock("rp", {}, line));
  pending.push_front(CScriptBlock("@", {}, line));
}

}  // namespace velmora
