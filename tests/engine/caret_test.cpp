// The saved form of the execution context.
#include <gtest/gtest.h>

#include "engine/caret.h"
#include "stream/serializer.h"

namespace velmora {
namespace {

// The pair is traced from three setups: with waitTime set, state 4 and previous state 1 give (0,
// 4); with it clear, state 6 and previous 1 give (1, 1); state 3 and previous 0 come back
// unchanged as (3, 0).
TEST(Caret, StoredStatesNeverResumeATransientWait) {
  CVelmoraCaret caret;
  caret.state = 4;
  caret.prevState = 1;
  caret.waitTime = true;
  EXPECT_EQ(caret.storedStates(), std::make_pair(0, 4));
  caret.waitTime = false;
  caret.state = 6;
  caret.prevState = 1;
  EXPECT_EQ(caret.storedStates(), std::make_pair(1, 1));
  caret.state = 3;
  caret.prevState = 0;
  EXPECT_EQ(caret.storedStates(), std::make_pair(3, 0));
}

TEST(Caret, RoundTrip) {
  CVelmoraCaret caret("main.iet", 12);
  caret.state = 1;
  caret.pending.emplace_back("var", CScriptBlock::Params{{"name", "f.a"}}, 3);
  caret.block = CScriptBlock("print", {{"data", "hi"}}, 9);
  CSerializer writer;
  writer.write(caret, 1);
  std::shared_ptr<CMemory> bytes = writer.finish();
  CSerializer reader;
  reader.beginRead(writer.format(), bytes);
  CVelmoraCaret loaded;
  // read answers false on success, so a failed load stops the test here instead of comparing empty
  // fields; the same version, 1, is given to write and read.
  ASSERT_FALSE(reader.read(loaded, 1));
  EXPECT_EQ(loaded.file, "main.iet");
  EXPECT_EQ(loaded.index, 12);
  EXPECT_EQ(loaded.state, 1);
  ASSERT_EQ(loaded.pending.size(), 1u);
  EXPECT_EQ(loaded.pending[0], caret.pending[0]);
  EXPECT_EQ(loaded.block, caret.block);
}

}  // namespace
}  // namespace velmora
