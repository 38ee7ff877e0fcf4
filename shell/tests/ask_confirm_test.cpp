// The confirm box's short forms and the headless answers of the user-interface service.
#include "shell/ask_confirm.h"

#include "model/tests/test_support.h"

namespace kuv {
namespace {

using AskConfirmation = test::ModelTest;

// Runs the confirm and save boxes against a test service that takes queued answers and records
// what was asked. It checks how buttons become answers and what a box gives when no answer is
// queued.
TEST_F(AskConfirmation, ShortFormsAnswerByTheButton) {
  const struct {
    int button;
    bool confirmed;
  } cases[] = {{crAno, true}, {crStorno, false}, {crNe, false}};
  for (const auto& c : cases) {
    ui.Clear();
    // Each of the two calls below uses up one answer.
    ui.ConfirmAnswers = {c.button, c.button};
    EXPECT_EQ(AskConfirm("Uložit ?"), c.confirmed) << c.button;
    EXPECT_EQ(AskConfirmWithCaption("Projekt: Les", "Naimportovat ?"), c.button);
    // The short form supplies the caption "Dotaz" itself; the other passes its own through.
    EXPECT_EQ(ui.ConfirmCaptions, (std::vector<std::string>{"Dotaz", "Projekt: Les"}));
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Uložit ?", "Naimportovat ?"}));
  }
}

TEST_F(AskConfirmation, HeadlessBoxesWithoutAnAnswerAreClosed) {
  EXPECT_EQ(AskConfirmWithCaption("?", "a"), crStorno);
  EXPECT_EQ(ui.AskYesNoCancel("b"), TYesNoCancel::Cancel);
  std::string file = "previous";
  EXPECT_FALSE(ui.AskSaveFile({"Uložit jako", "Projekt|*.NPR", "/data", "les.NPR", "NPR"}, file));
  // A refused save box empties the caller's string rather than leaving "previous" in it.
  EXPECT_EQ(file, "");
  ui.SaveFileAnswers = {"/data/les2.NPR"};
  EXPECT_TRUE(ui.AskSaveFile({"Uložit jako", "", "", "", ""}, file));
  EXPECT_EQ(file, "/data/les2.NPR");
  // The refused request is recorded too, hence two.
  ASSERT_EQ(ui.SaveFileRequests.size(), 2u);
  EXPECT_EQ(ui.SaveFileRequests[0].DefaultExt, "NPR");
}

} // namespace
} // namespace kuv
