// The layer tag history: which tags restart, extend, prune, erase and move the lists,
// and its round trip through the serialisation stream.
#include "engine/layer_tags/layer_tag_history.h"

#include <gtest/gtest.h>

#include "stream/serializer.h"

namespace velmora {
namespace {

CScriptBlock tag(const std::string& name, CScriptBlock::Params params) {
  return CScriptBlock(name, std::move(params), 1);
}

// Lists the tags recorded for id as "name", or "name:mode" when a mode parameter is present. Gives
// an empty list when the id has no history.
std::vector<std::string> names(const CLayerTagHistory& h, const std::string& id) {
  std::vector<std::string> out;
  if (const auto* list = h.find(id)) {
    for (const CScriptBlock& t : *list) {
      auto mode = t.params.find("mode");
      out.push_back(t.name + (mode != t.params.end() ? ":" + mode->second : ""));
    }
  }
  return out;
}

// lyc starts the list, and lyprop, lyedit and lyevent append to it. lydrag is not kept, and
// neither is any tag passed with true as the replay flag.
TEST(LayerTagHistoryTest, LycRestartsAndOthersAppend) {
  CLayerTagHistory h;
  h.record(tag("lyc", {{"id", "a"}}), false);
  h.record(tag("lyprop", {{"id", "a"}, {"left", "3"}}), false);
  h.record(tag("lyedit", {{"id", "a"}, {"mode", "gray"}}), false);
  h.record(tag("lyevent", {{"id", "a"}, {"type", "click"}, {"mode", "init"}}), false);
  h.record(tag("lydrag", {{"id", "a"}}), false);  // not recorded
  h.record(tag("lyprop", {{"id", "a"}}), true);   // replayed: not recorded
  EXPECT_EQ(names(h, "a"),
            (std::vector<std::string>{"lyc", "lyprop", "lyedit:gray", "lyevent:init"}));
  // A later lyc for the same id throws away the four earlier entries.
  h.record(tag("lyc", {{"id", "a"}, {"file", "x"}}), false);
  EXPECT_EQ(names(h, "a"), std::vector<std::string>{"lyc"});
}

// Only lyevent entries whose type matches the new entry are pruned. The rollover binding survives
// every click mode below.
TEST(LayerTagHistoryTest, EventModesPruneEarlierEntriesOfTheirType) {
  CLayerTagHistory h;
  auto ev = [&](const char* type, const char* mode) {
    h.record(tag("lyevent", {{"id", "b"}, {"type", type}, {"mode", mode}}), false);
  };
  ev("click", "init");
  ev("rollover", "init");
  ev("click", "disable");
  ev("click", "disable");  // a second disable replaces the first
  EXPECT_EQ(names(h, "b"),
            (std::vector<std::string>{"lyevent:init", "lyevent:init", "lyevent:disable"}));
  ev("click", "enable");  // drops the recorded disable, keeps the binding
  EXPECT_EQ(names(h, "b"), (std::vector<std::string>{"lyevent:init", "lyevent:init"}));
  ev("click", "reset");  // drops the click binding only
  ASSERT_EQ(h.find("b")->size(), 1u);
  EXPECT_EQ(h.find("b")->front().params.at("type"), "rollover");
}

// lydel removes "a" and the ids under "a.". "a-b" and "ab" share the text prefix but not the dot,
// so they stay. They come back in this order, a-b, ab, b.
TEST(LayerTagHistoryTest, LydelErasesTheSubtreeOnly) {
  CLayerTagHistory h;
  for (const char* id : {"a", "a.x", "a.x.y", "a-b", "ab", "b"}) {
    h.record(tag("lyc", {{"id", id}}), false);
  }
  h.record(tag("lydel", {{"id", "a"}}), false);
  std::vector<std::string> left;
  for (const auto& [path, list] : h.getHistory()) left.push_back(path);
  EXPECT_EQ(left, (std::vector<std::string>{"a-b", "ab", "b"}));
}

// lyrename moves "a" and everything under "a." to "b", and rewrites the id parameter of each moved
// entry. "ab" is left alone, and the existing "b.old" list disappears in the move.
TEST(LayerTagHistoryTest, LyrenameMovesListsAndRewritesIds) {
  CLayerTagHistory h;
  h.record(tag("lyc", {{"id", "a"}}), false);
  h.record(tag("lyc", {{"id", "a.x"}}), false);
  h.record(tag("lyprop", {{"id", "a.x"}, {"left", "1"}}), false);
  h.record(tag("lyc", {{"id", "ab"}}), false);
  h.record(tag("lyc", {{"id", "b.old"}}), false);  // replaced by the move
  h.record(tag("lyrename", {{"id", "a"}, {"to", "b"}}), false);
  EXPECT_EQ(h.find("a"), nullptr);
  EXPECT_EQ(h.find("a.x"), nullptr);
  EXPECT_EQ(h.find("b.old"), nullptr);
  ASSERT_NE(h.find("ab"), nullptr);
  EXPECT_EQ(h.find("ab")->front().params.at("id"), "ab");
  ASSERT_NE(h.find("b.x"), nullptr);
  for (const CScriptBlock& t : *h.find("b.x")) EXPECT_EQ(t.params.at("id"), "b.x");
  EXPECT_EQ(h.find("b")->front().params.at("id"), "b");
}

// The history is written at version 1, then read from the writer's buffer using the writer's
// format. read returns false on success, and the two maps must compare equal.
TEST(LayerTagHistoryTest, SerializesRoundTrip) {
  CLayerTagHistory h;
  h.record(tag("lyc", {{"id", "a"}, {"file", "bg"}}), false);
  h.record(tag("lyprop", {{"id", "a"}, {"alpha", "128"}}), false);
  CSerializer writer;
  writer.write(h, 1);
  std::shared_ptr<CMemory> buffer = writer.finish();
  CSerializer reader;
  reader.beginRead(writer.format(), buffer);
  CLayerTagHistory back;
  ASSERT_FALSE(reader.read(back, 1));
  EXPECT_EQ(back.getHistory(), h.getHistory());
}

}  // namespace
}  // namespace velmora
