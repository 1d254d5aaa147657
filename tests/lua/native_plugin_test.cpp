// callnative: plug-ins the tests build, found by file name in the plug-in folder only.
#include "lua/native_plugins.h"

#include <string>
#include <vector>

#include "lua/lua_fixture.h"

namespace velmora::test {
namespace {

// Each test points the plug-in lookup at the folder where the build places the test plug-ins.
// TearDown sets it back to "." before the base teardown, so later tests do not keep looking in
// that folder.
class NativePluginTest : public LuaTest {
 protected:
  void SetUp() override { nativePlugins().setFolder(VELMORA_TEST_PLUGIN_DIR); }
  void TearDown() override {
    nativePlugins().setFolder(".");
    LuaTest::TearDown();
  }
};

// All five calls run in one script, and each stores its text in its own variable. echo returns
// "echo:" followed by its parameter, so "hello" gives "echo:hello". The .so name and the bare name
// reach the same library.
TEST_F(NativePluginTest, CallsTheExportAndFreesItsTextWithDelete) {
  start({{"main.iet",
          "[callnative module=velmora_test_plugin method=echo param=hello result=f.a]\n"
          "[callnative module=VELMORA_TEST_PLUGIN.dll method=echo param=again result=f.b]\n"
          "[callnative module=velmora_test_plugin.so method=nothing param=x result=f.c]\n"
          "[callnative module=velmora_test_plugin method=missing param=x result=f.d]\n"
          "[callnative module=velmora_test_plugin_nodelete method=constant result=f.e]\n"}});
  runFrames();
  EXPECT_EQ(var("f.a"), "echo:hello");
  // "x.dll" is looked up as "x.so", without regard to case.
  EXPECT_EQ(var("f.b"), "echo:again");
  // A null result, a missing export and a library without "Delete" give the empty text.
  EXPECT_EQ(var("f.c"), "");
  EXPECT_EQ(var("f.d"), "");
  // The variable is still written when the library has no Delete: the call gives the empty text
  // rather than leaving the result unset.
  EXPECT_TRUE(hasVar("f.e"));
  EXPECT_EQ(var("f.e"), "");
  // None of these cases logs anything, unlike the refused names in the next test.
  EXPECT_EQ(log_, "");
}

// Every entry holds a separator or a "..", or is empty. The script first sets f.r to "old", so the
// check below shows that a refusal writes the empty text over the old value.
TEST_F(NativePluginTest, ModulesOutsideThePluginFolderAreRefused) {
  const std::vector<std::string> refused = {"../tests/lua/velmora_test_plugin",
                                            "lua/velmora_test_plugin",
                                            "lua\\\\velmora_test_plugin",
                                            "/usr/lib/x86_64-linux-gnu/libc.so.6",
                                            "..",
                                            "libc.so.6..",
                                            ""};
  for (const std::string& module : refused) {
    // The log is cleared on each pass, so the search below finds only the message for this module.
    log_.clear();
    start({{"main.iet", "[var name=f.r data=old]\n[callnative module=\"" + module +
                            "\" method=echo param=x result=f.r]\n"}});
    runFrames();
    EXPECT_EQ(var("f.r"), "") << module;
    EXPECT_NE(
        log_.find("callnativeのmoduleにはゲームフォルダにあるファイルの名前だけを指定できます"),
        std::string::npos)
        << module << "\n"
        << log_;
  }
}

// libc.so.6 is a bare file name, so it passes the name check but is not in the plug-in folder. The
// log names the file and line, then the tag with its attributes in name order, not in the order
// they were written.
TEST_F(NativePluginTest, MissingModulesGiveTheEmptyTextWithAWarning) {
  start({{"main.iet", "[callnative module=libc.so.6 method=getpid result=f.r]\n"}}, 2);
  runFrames();
  EXPECT_EQ(var("f.r"), "");
  EXPECT_EQ(log_,
            "main.iet(1): [callnative method=\"getpid\" module=\"libc.so.6\" result=\"f.r\"] "
            "callnativeで対象のモジュールが見つかりません\n");
}

// A name with no extension is accepted. "x..y" is refused, so a ".." anywhere in the name is
// enough, not only a whole ".." part.
TEST(NativePluginNames, OnlyBareFileNamesAreSafe) {
  EXPECT_TRUE(CNativePlugins::isSafeModuleName("plugin.dll"));
  EXPECT_TRUE(CNativePlugins::isSafeModuleName("plugin"));
  for (const char* name : {"", "a/b", "a\\b", "..", "../x", "x..y", "/abs"}) {
    EXPECT_FALSE(CNativePlugins::isSafeModuleName(name)) << name;
  }
}

}  // namespace
}  // namespace velmora::test
