// A headless game asks two questions in dialogs; the input script answers them and the
// scenario reads the answers.
#include <string>

#include <gtest/gtest.h>

#include "e2e/shot.h"

namespace velmora::test {
namespace {

class UiDialogE2eTest : public HeadlessGame {};

TEST_F(UiDialogE2eTest, InputScriptAnswersDialogsAndTheScenarioReadsTheResults) {
  game_.write("main.iet",
              "[var name=f.before data=1]\n"
              "[dialog varname=f.answer textfield=f.name textfieldsize=3 title=質問 "
              "message=お名前は]\n"
              "[var name=f.after data=$f.answer]\n"
              "[dialog varname=f.again message=もう一度]\n"
              "[var name=f.done data=1]\n"
              "[stop]\n");
  // The first dialog is up from frame 0's update; frame 2 draws it; the answers come in
  // frames 4 and 6, and a cancel to a closed dialog in frame 9 changes nothing.
  ASSERT_EQ(run("2 shot " + shot("dialog.png") + "\n" +
                    "4 answer ok 山田太郎\n"
                    "5 dumpvars " +
                    shot("between.txt") + "\n" +
                    "6 answer cancel\n"
                    "9 answer cancel ignored\n"
                    "10 dumpvars " +
                    shot("vars.txt") + "\n",
                12),
            0)
      << err();
  const std::string between = slurp(out_.path() / "between.txt");
  EXPECT_NE(between.find("f.answer=1\n"), std::string::npos) << between;
  EXPECT_NE(between.find("f.name=山田太\n"), std::string::npos) << between;
  EXPECT_NE(between.find("f.after=1\n"), std::string::npos) << between;
  EXPECT_EQ(between.find("f.done="), std::string::npos) << "the second dialog waits";
  const std::string vars = slurp(out_.path() / "vars.txt");
  EXPECT_NE(vars.find("f.again=0\n"), std::string::npos) << vars;
  EXPECT_NE(vars.find("f.done=1\n"), std::string::npos) << vars;
  EXPECT_NE(vars.find("f.name=山田太\n"), std::string::npos) << vars;

  // 320 x 240 with a text field: a 240 x 80 dialog at (40, 80), its caption above it, the
  // field at (50, 90), OK at (50, 120) and Cancel at (170, 120).
  // Opaque boxes go through the blend, which may round a step down.
  const Shot shot(this->shot("dialog.png"));
  ASSERT_TRUE(shot.ok());
  EXPECT_TRUE(near(shot.at(45, 155), 240, 240, 240)) << "the dialog's face";
  EXPECT_TRUE(near(shot.at(270, 62), 43, 87, 154)) << "the caption";
  EXPECT_TRUE(near(shot.at(250, 105), 255, 255, 255)) << "the text field";
  EXPECT_TRUE(near(shot.at(52, 146), 225, 225, 225)) << "the OK button";
  EXPECT_TRUE(near(shot.at(172, 146), 225, 225, 225)) << "the Cancel button";
  EXPECT_TRUE(near(shot.at(160, 135), 240, 240, 240)) << "between the buttons";
}

}  // namespace
}  // namespace velmora::test
