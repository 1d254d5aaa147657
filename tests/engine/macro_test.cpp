// Macro calls: lookup order over the macro files, parameters in the local frame.
#include "engine/engine_fixture.h"

namespace velmora::test {
namespace {

// Trace: the positional Alice lands in the macro's local frame as "0", so f.pos is 1, and $name
// gives Bob. The inner call gets a frame of its own in which name is not local, so f.hidden is 0.
// After that return the caller's frame shows Bob again. Once greet returns no frame is left, and
// name is not found outside.
TEST_F(EngineTest, MacroParametersAreLocalAndHiddenByNestedCalls) {
  start(
      {{"main.iet", "[greet Alice name=Bob]\n[var name=f.outside system=var_exist target=name]\n"},
       {"macro.iet",
        "*greet\n[var name=f.pos system=var_exist target=0 local=1]\n"
        "[var name=f.name data=$name]\n[call label=inner]\n[var name=f.back data=$name]\n"
        "[return]\n*inner\n[var name=f.hidden system=var_exist target=name local=1]\n"
        "[return]\n"}});
  runFrames();
  EXPECT_EQ(var("f.pos"), "1");
  EXPECT_EQ(var("f.name"), "Bob");
  EXPECT_EQ(var("f.hidden"), "0");
  EXPECT_EQ(var("f.back"), "Bob");
  EXPECT_EQ(var("f.outside"), "0");
  EXPECT_EQ(engine_->variables().frameCount(), 0u);
}

TEST_F(EngineTest, PositionalParameterHoldsItsValueInTheFrame) {
  start({{"main.iet", "[greet Alice]\n"}, {"macro.iet", "*greet\n[stop]\n"}});
  // A single frame stops at [stop] inside the macro, before its frame is popped, so the top frame
  // can still be read.
  runFrames(1);
  ASSERT_EQ(engine_->state(), CVelmora::kStopped);
  CVelmoraVariables* frame = engine_->variables().topFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->getString("0"), "Alice");
}

TEST_F(EngineTest, MacroFilesAreSearchedFromTheLastAdded) {
  // f.log: 1 from the first [m], then 100 because more.iet is searched first even after macro.iet
  // is added again, then 1 once more.iet is deleted, which makes 102. Deleting a file that was
  // never added changes nothing, and [only] is then an unknown tag.
  start({{"main.iet",
          "[m]\n[macroadd file=more.iet]\n[macroadd file=more.iet]\n[macroadd file=macro.iet]\n"
          "[m]\n[macrodel file=more.iet]\n[m]\n[macrodel file=absent.iet]\n[only]\n"},
         {"macro.iet", "*m\n[var name=f.log data=$f.log+1]\n"},
         {"more.iet",
          "*m\n[var name=f.log data=$f.log+100]\n[return]\n*only\n[var name=f.only data=1]\n"}});
  runFrames();
  EXPECT_EQ(var("f.log"), "102");
  EXPECT_EQ(engine_->macroFiles(), (std::vector<std::string>{"macro.iet"}));
  EXPECT_FALSE(hasVar("f.only"));
  EXPECT_NE(log_.find("[only] 未知のタグ、または未定義のマクロです。"), std::string::npos) << log_;
}

TEST_F(EngineTest, RealTagNamesAreNeverMacros) {
  // The var tag runs as a tag, so the *var macro and its [exit] are never reached.
  start({{"main.iet", "[var name=f.a data=1]\n"}, {"macro.iet", "*var\n[exit]\n"}});
  runFrames();
  EXPECT_EQ(var("f.a"), "1");
}

TEST_F(EngineTest, RunawayMacroRecursionIsRefused) {
  // Each body raises f.depth before it recurses, so f.depth ends equal to kMaxCallDepth, the
  // number of bodies that ran. The script after the refused call still goes on.
  start({{"main.iet", "[deep]\n[var name=f.done data=1]\n"},
         {"macro.iet", "*deep\n[var name=f.depth data=$f.depth+1]\n[deep]\n"}});
  runFrames();
  EXPECT_EQ(var("f.depth"), std::to_string(CVelmora::kMaxCallDepth));
  EXPECT_EQ(var("f.done"), "1");
  EXPECT_EQ(engine_->state(), CVelmora::kExit);
  EXPECT_NE(log_.find("マクロの呼び出しが深すぎる"), std::string::npos);
}

}  // namespace
}  // namespace velmora::test
