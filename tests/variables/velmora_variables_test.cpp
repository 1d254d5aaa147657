/*
 * Exercises CVelmoraVariables, a named value store. It keeps a stack of frames whose top shadows
 * reads, and names whose prefixes (g., s., t., f.) decide what is dirty-tracked, cleared or saved.
 * Writes through the store itself go to the base map, while frame values are set through
 * topFrame(). Saving and loading go through CSerializer under a numbered key, and a damaged stream
 * must load without crashing.
 */
#include "variables/velmora_variables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stream/serializer.h"

namespace velmora {
namespace {

// Collects names in listAll order, which the expectations below take to be sorted by name ("a.b"
// before "ab").
std::vector<std::string> names(CVelmoraVariables& vars) {
  std::vector<std::string> out;
  for (const auto& [name, value] : vars.listAll()) out.push_back(name);
  return out;
}

// Setting a value equal to the current one keeps the old kind: "05" stays a string after setInt 5,
// and int 5 stays an int after setString "5". A different value "6" switches the kind.
TEST(CVelmoraVariablesTest, SettingTheSameValueKeepsTheKind) {
  CVelmoraVariables vars;
  vars.setString("a", "05");
  vars.setInt("a", 5);
  EXPECT_TRUE(vars.find("a")->isString());
  EXPECT_EQ(vars.getString("a"), "05");
  vars.setInt("b", 5);
  vars.setString("b", "5");
  EXPECT_FALSE(vars.find("b")->isString());
  vars.setString("b", "6");
  EXPECT_TRUE(vars.find("b")->isString());
  EXPECT_EQ(vars.getInt("absent"), 0);
  EXPECT_EQ(vars.getString("absent"), "");
  EXPECT_EQ(vars.find("absent"), nullptr);  // reading never creates
}

// Only names under "g." raise the flag, and only when the value really changes; an equal set, a
// remove, or another prefix leaves it clear.
TEST(CVelmoraVariablesTest, GlobalDirtyOnlyOnChange) {
  CVelmoraVariables vars;
  vars.setInt("g.x", 1);
  EXPECT_TRUE(vars.globalDirty());
  vars.setGlobalDirty(false);
  vars.setInt("g.x", 1);
  EXPECT_FALSE(vars.globalDirty());
  vars.setString("g.x", "1");
  EXPECT_FALSE(vars.globalDirty());
  vars.remove("g.x");
  EXPECT_FALSE(vars.globalDirty());
  vars.setInt("f.x", 1);
  vars.setInt("s.x", 1);
  EXPECT_FALSE(vars.globalDirty());
  vars.setInt("g.x", 2);
  EXPECT_TRUE(vars.globalDirty());
}

// Reads look in the top frame only, then in the base map, so a second pushed frame hides "1" and
// shows the base "2".
TEST(CVelmoraVariablesTest, FramesShadowReadsButNotWrites) {
  CVelmoraVariables vars;
  EXPECT_EQ(vars.topFrame(), nullptr);
  vars.popFrame();  // nothing to pop: no effect
  vars.pushFrame();
  vars.topFrame()->setString("x", "1");
  vars.setString("x", "2");
  EXPECT_EQ(vars.getString("x"), "1");
  EXPECT_EQ(vars.getInt("x"), 1);
  vars.pushFrame();
  EXPECT_EQ(vars.getString("x"), "2");  // outer frames are hidden
  vars.popFrame();
  EXPECT_EQ(vars.getString("x"), "1");
  vars.popFrame();
  EXPECT_EQ(vars.getString("x"), "2");
  vars.pushFrame();
  vars.pushFrame();
  vars.clearFrames();
  EXPECT_EQ(vars.frameCount(), 0u);
}

// The first remove("a") deletes only the exact name; the second, with no exact match left, deletes
// the "a." group but not "ab".
TEST(CVelmoraVariablesTest, RemoveGroupsAndNamespaces) {
  CVelmoraVariables vars;
  vars.setInt("a", 1);
  vars.setInt("a.b", 1);
  vars.setInt("ab", 1);
  vars.remove("a");
  EXPECT_EQ(names(vars), (std::vector<std::string>{"a.b", "ab"}));
  vars.remove("a");
  EXPECT_EQ(names(vars), (std::vector<std::string>{"ab"}));
  vars.remove("zz");  // nothing of that name or group
  EXPECT_EQ(names(vars), (std::vector<std::string>{"ab"}));

  for (const char* n : {"s.a", "g.a", "t.a", "f.a", "x"}) vars.setInt(n, 1);
  vars.pushFrame();
  vars.topFrame()->setInt("p", 1);
  // clearGame keeps only "g." and "s." names and leaves the frame stack alone.
  vars.clearGame();
  EXPECT_EQ(names(vars), (std::vector<std::string>{"g.a", "s.a"}));
  EXPECT_NE(vars.find("p"), nullptr);  // frames are untouched
  for (const char* n : {"t.a", "f.a"}) vars.setInt(n, 1);
  // An empty name clears every base name except "s." ones, including "g.a", but not the frames.
  vars.remove("");
  EXPECT_EQ(names(vars), (std::vector<std::string>{"s.a"}));
  EXPECT_NE(vars.find("p"), nullptr);
}

// Writes the whole store under key 1 and returns the finished buffer.
std::shared_ptr<CMemory> save(const CVelmoraVariables& vars) {
  CSerializer out;
  out.write(vars, 1);
  return out.finish();
}

// Reads key 1 from offset 0 of the buffer.
void load(CVelmoraVariables& vars, std::shared_ptr<CMemory> data) {
  CSerializer in;
  in.beginRead(0, std::move(data));
  in.read(vars, 1);
}

// Per the expectations, a load replaces the target's plain and "f." names and drops "t." ones from
// both sides. It keeps the target's own globals without setting the dirty flag, restores values as
// strings, and rebuilds both frames with the inner one on top.
TEST(CVelmoraVariablesTest, SaveAndLoadAGame) {
  CVelmoraVariables vars;
  vars.addQuote('\'');
  vars.setInt("count", 3);
  vars.setString("f.name", "abc");
  vars.setInt("t.temp", 1);
  vars.setInt("g.global", 1);
  vars.setInt("s.system", 1);
  vars.pushFrame();
  vars.topFrame()->setString("p", "outer");
  vars.pushFrame();
  vars.topFrame()->setInt("q", 7);
  auto data = save(vars);

  CVelmoraVariables loaded;
  loaded.setInt("t.other", 1);
  loaded.setInt("stale", 1);
  loaded.setInt("g.global", 5);
  loaded.setGlobalDirty(false);
  load(loaded, data);
  EXPECT_EQ(loaded.quotes(), "'");
  EXPECT_EQ(names(loaded), (std::vector<std::string>{"count", "f.name", "g.global"}));
  EXPECT_TRUE(loaded.findHere("count")->isString());
  EXPECT_EQ(loaded.getString("count"), "3");
  EXPECT_EQ(loaded.getInt("g.global"), 5);  // globals are not part of a slot
  EXPECT_FALSE(loaded.globalDirty());
  ASSERT_EQ(loaded.frameCount(), 2u);
  EXPECT_EQ(loaded.getString("q"), "7");
  EXPECT_EQ(loaded.find("p"), nullptr);
  loaded.popFrame();
  EXPECT_EQ(loaded.getString("p"), "outer");
}

// exportPrefix writes only names with the given prefix under the given key, and importMap reads
// one key back. The missing key 7 reads nothing and leaves key 1 still readable afterwards.
// Imported values arrive as strings and do not mark globals dirty.
TEST(CVelmoraVariablesTest, ExportAndImportPrefix) {
  CVelmoraVariables vars;
  vars.setInt("g.a", 1);
  vars.setString("g.b", "x");
  vars.setInt("s.c", 2);
  CSerializer out;
  vars.exportPrefix(out, 2, "g.");
  vars.exportPrefix(out, 1, "s.");
  auto data = out.finish();

  CVelmoraVariables other;
  other.setInt("g.a", 9);
  other.setGlobalDirty(false);
  CSerializer in;
  in.beginRead(0, data);
  other.importMap(in, 2);
  other.importMap(in, 7);  // a missing key reads nothing
  EXPECT_EQ(names(other), (std::vector<std::string>{"g.a", "g.b"}));
  EXPECT_EQ(other.getString("g.a"), "1");
  EXPECT_TRUE(other.findHere("g.a")->isString());
  EXPECT_FALSE(other.globalDirty());
  other.importMap(in, 1);
  EXPECT_EQ(other.getInt("s.c"), 2);
}

// The first loop cuts the stream at every length. The second sets each byte in turn to 0xFF. The
// frame bound checks that a corrupted count does not build an unbounded stack.
TEST(CVelmoraVariablesTest, DamagedStreamsLoadWithoutHarm) {
  CVelmoraVariables vars;
  vars.setInt("a", 1);
  vars.pushFrame();
  auto data = save(vars);
  // Every truncation and single-byte change must load without crashing.
  for (int32_t cut = 0; cut < data->size(); ++cut) {
    auto copy = std::make_shared<CMemory>(cut);
    for (int32_t i = 0; i < cut; ++i) (*copy)[i] = (*data)[i];
    CVelmoraVariables target;
    load(target, copy);
  }
  for (int32_t at = 0; at < data->size(); ++at) {
    auto copy = std::make_shared<CMemory>(data->size());
    for (int32_t i = 0; i < data->size(); ++i) (*copy)[i] = (*data)[i];
    (*copy)[at] = 0xFF;
    CVelmoraVariables target;
    load(target, copy);
    // A corrupted byte must not yield more than 1000 frames.
    EXPECT_LE(target.frameCount(), 1000u);
  }
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// Plain mode writes and reads with no key. The quotes come back as "\"'" although they were added
// in the other order.
TEST(CVelmoraVariablesTest, PlainModeRoundTrip) {
  CVelmoraVariables vars;
  vars.addQuote('\'');
  vars.addQuote('"');
  vars.setInt("a", 1);
  vars.pushFrame();
  vars.topFrame()->setString("p", "x");
  CSerializer out;
  out.setPlain(true);
  out.write(vars);
  CSerializer in;
  in.setPlain(true);
  in.beginRead(0, out.finish());
  CVelmoraVariables loaded;
  in.read(loaded);
  EXPECT_EQ(loaded.quotes(), "\"'");
  EXPECT_EQ(loaded.getString("a"), "1");
  ASSERT_EQ(loaded.frameCount(), 1u);
  EXPECT_EQ(loaded.getString("p"), "x");
}

}  // namespace
}  // namespace velmora
