// The tag reference against the engine's tag table, and how the reference page is read.

#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "config/dynamic_variables.h"
#include "engine/memory_files.h"
#include "engine/velmora.h"
#include "lint_tag_reference.h"

namespace velmora::tool {
namespace {

// Reads a path relative to the source tree in binary; a file that cannot be opened gives an empty
// string, which the tests treat as the file being missing.
std::string readSourceFile(const std::string& path) {
  std::ifstream file(std::string(VELMORA_SOURCE_DIR) + "/" + path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Each name is preceded by a space, so the result can follow a failure message directly; the set
// keeps the names sorted.
std::string joined(const std::set<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += " " + name;
  return text;
}

TEST(TagReference, ListsEveryTagTheEngineRegistersAndNoOther) {
  const std::string text = readSourceFile("docs/tags.md");
  ASSERT_FALSE(text.empty()) << "docs/tags.md is missing";
  // Each parse error becomes one failure, but the comparison below still runs.
  const CTagReference reference = CTagReference::parse(text);
  for (const std::string& error : reference.errors()) ADD_FAILURE() << "docs/tags.md " << error;

  std::set<std::string> registered;
  {
    // The engine is built over an empty in-memory game only to read its tag table, and it is
    // destroyed at the end of the block, before the dynamic variables are torn down.
    CVelmora engine(std::make_shared<test::MemoryFileFactory>(test::FileMap{}), nullptr);
    for (const std::string& name : engine.tagNames()) {
      if (name.front() != '\v') registered.insert(name);  // internal jumps are not written
    }
  }
  // The process-wide dynamic variables are destroyed so they do not carry into later tests.
  CDynamicVariables::destroyInstance();
  std::set<std::string> documented;
  for (const auto& entry : reference.tags()) documented.insert(entry.first);

  // Both set differences are computed, so a failure names the tags to add to the page and,
  // separately, the listed tags the engine lacks.
  std::set<std::string> undocumented;
  for (const std::string& name : registered) {
    if (documented.count(name) == 0) undocumented.insert(name);
  }
  std::set<std::string> unknown;
  for (const std::string& name : documented) {
    if (registered.count(name) == 0) unknown.insert(name);
  }
  EXPECT_TRUE(undocumented.empty())
      << "tags the engine registers that docs/tags.md does not list (add a \"### `name`\" "
         "entry):"
      << joined(undocumented);
  EXPECT_TRUE(unknown.empty()) << "tags docs/tags.md lists that the engine does not register:"
                               << joined(unknown);
}

TEST(TagReference, BuiltInCopyIsThePage) {
  // Compared as a flag: a difference would print the whole page.
  EXPECT_TRUE(builtinTagReferenceText() == readSourceFile("docs/tags.md"))
      << "velmora-tool's copy of docs/tags.md is out of date";
}

// The sample has a heading listing two tags that share one table, a row naming two parameters, an
// indented example that is not a table row, a tag with no table, a table under a ## heading, an
// *any* row, and kinds taken from the type column.
TEST(TagReference, ReadsHeadingsTablesAndKinds) {
  const CTagReference reference = CTagReference::parse(
      "# Tags\n"
      "## Sound\n"
      "### `splay`, `sfadein`\n"
      "Plays music.\n"
      "| parameter | type | default | meaning |\n"
      "|---|---|---|---|\n"
      "| `file` | sound file | required | the music |\n"
      "| `gain`, `pan` | integer | unset | level and balance |\n"
      "\n"
      "    [splay file=bgm loop=1]\n"
      "### `@`\n"
      "No parameters.\n"
      "## Events\n"
      "| `stray` | integer | | a table under a section heading belongs to no tag |\n"
      "### `calllua`\n"
      "| `function` | text | required | |\n"
      "| *any* | | | passed to the function |\n"
      "### `jump`\n"
      "| `file` | scenario file | current | |\n"
      "| `label` | label | start | |\n");
  EXPECT_TRUE(reference.errors().empty());
  // The five tags are splay, sfadein, @, calllua and jump; stray is not one of them.
  ASSERT_EQ(reference.tags().size(), 5u);

  const TTagEntry* sfadein = reference.find("sfadein");
  ASSERT_NE(sfadein, nullptr);
  // There are three parameters because the `gain`, `pan` row gives two entries with the same type.
  ASSERT_EQ(sfadein->params.size(), 3u);
  EXPECT_EQ(sfadein->params[0].kind, EParamKind::kSound);
  EXPECT_EQ(sfadein->params[2].name, "pan");
  // The integer type maps to kOther, while sound file, scenario file and label each get a kind of
  // their own.
  EXPECT_EQ(sfadein->params[2].kind, EParamKind::kOther);
  EXPECT_FALSE(sfadein->anyParams);
  // line is the 1-based line of the heading, here the third line of the text.
  EXPECT_EQ(sfadein->line, 3);

  EXPECT_TRUE(reference.find("@")->params.empty());
  EXPECT_TRUE(reference.find("calllua")->anyParams);
  EXPECT_EQ(reference.find("jump")->findParam("file")->kind, EParamKind::kScenario);
  EXPECT_EQ(reference.find("jump")->findParam("label")->kind, EParamKind::kLabel);
  // stray sits in a table under ## Events with no ### heading above it, so it belongs to no tag
  // and is not found.
  EXPECT_EQ(reference.find("stray"), nullptr);
}

// Parsing goes on after an error: call is still added from the second heading even though jump
// there is a duplicate, and a heading without backquotes is only reported.
TEST(TagReference, ReportsTagsListedTwiceAndHeadingsWithoutNames) {
  const CTagReference reference =
      CTagReference::parse("### `jump`\n### `call`, `jump`\n### call\n");
  ASSERT_EQ(reference.errors().size(), 2u);
  EXPECT_EQ(reference.errors()[0], "line 2: jump is already listed at line 1");
  EXPECT_EQ(reference.errors()[1], "line 3: a tag heading without a `name`");
  EXPECT_NE(reference.find("call"), nullptr);
}

// The system.ini page lists every key of the start-up table, read from its source.
TEST(SystemIniPage, ListsEveryKeyTheEngineReads) {
  const std::string source = readSourceFile("src/app/system_ini.cpp");
  const std::string page = readSourceFile("docs/system_ini.md");
  ASSERT_FALSE(page.empty()) << "docs/system_ini.md is missing";
  // The regex matches entries such as {"ini.x", "KEY" in the source and captures the upper-case
  // key; the page must have a table row that starts with that key in backquotes.
  const std::regex entry(R"re(\{"ini\.\w+", "([A-Z_]+)")re");
  int keys = 0;
  for (std::sregex_iterator it(source.begin(), source.end(), entry), end; it != end; ++it) {
    ++keys;
    const std::string key = (*it)[1];
    EXPECT_NE(page.find("| `" + key + "` |"), std::string::npos)
        << "docs/system_ini.md does not list " << key;
  }
  // This check stops the test from passing with no checks at all if the regex matches nothing.
  EXPECT_GT(keys, 0) << "no keys found in src/app/system_ini.cpp";
}

}  // namespace
}  // namespace velmora::tool
