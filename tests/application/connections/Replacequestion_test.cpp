// The replace question without a window: when it asks, the buttons it
// offers, and what each answer does to the rest of the operation.
#include "application/connections/Replacequestion.h"

#include <gtest/gtest.h>

#include "support/Testutil.h"

TEST(ReplaceQuestion, AsksForFilesOnlyAndYesToAllHoldsUntilReset) {
  String folder = MakeTempFolder("replacequestion");
  String file = folder + "\\a.txt";
  WriteFileBytes(file, "old");
  CreateDirectoryA((folder + "\\sub").c_str(), nullptr);
  TScopedDialogs dialogs;
  std::vector<String> logged;
  auto log = [&](const String& line) { logged.push_back(line); };
  TReplaceQuestion question;
  // Nothing there, or a folder of that name: no question.
  EXPECT_EQ(question.Ask(folder + "\\new.txt", true, log), raReplace);
  EXPECT_EQ(question.Ask(folder + "\\sub", true, log), raReplace);
  EXPECT_TRUE(dialogs.Dialogs.Questions.empty());

  struct {
    const char* What;
    bool Several;
    TModalResult Answer;
    TReplaceAnswer Result;
    std::vector<String> Buttons;
    const char* Logged;  // nullptr: nothing
  } rows[] = {
      {"one file, yes", false, mrYes, raReplace, {"&Yes", "&No", "Cancel"}, nullptr},
      {"several, no", true, mrNo, raSkip, {"&Yes", "Yes to &all", "&No", "Cancel"}, "Skipped: \"a.txt\" already exists in "},
      {"cancel", true, mrCancel, raCancel, {"&Yes", "Yes to &all", "&No", "Cancel"},
       "Download cancelled: \"a.txt\" already exists in "},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.What);
    dialogs.Dialogs.Questions.clear();
    dialogs.Dialogs.QuestionAnswers = {r.Answer};
    logged.clear();
    EXPECT_EQ(question.Ask(file, r.Several, log), r.Result);
    ASSERT_EQ(dialogs.Dialogs.Questions.size(), 1u);
    EXPECT_EQ(dialogs.Dialogs.Questions[0].Caption, "Replace File");
    EXPECT_EQ(dialogs.Dialogs.Questions[0].Text,
              "The file a.txt already exists in " + folder + ". Do you want to replace it?");
    EXPECT_EQ(dialogs.Dialogs.Questions[0].Buttons, r.Buttons);
    EXPECT_EQ(logged, r.Logged ? std::vector<String>{r.Logged + folder} : std::vector<String>{});
  }

  // "Yes to all": the rest of the operation is not asked; a new one is.
  dialogs.Dialogs.Questions.clear();
  dialogs.Dialogs.QuestionAnswers = {mrYesToAll};
  EXPECT_EQ(question.Ask(file, true, log), raReplace);
  EXPECT_EQ(question.Ask(file, true, log), raReplace);
  EXPECT_EQ(dialogs.Dialogs.Questions.size(), 1u);
  question.Reset();
  dialogs.Dialogs.QuestionAnswers = {mrNo};
  EXPECT_EQ(question.Ask(file, true, log), raSkip);
  EXPECT_EQ(dialogs.Dialogs.Questions.size(), 2u);
}
