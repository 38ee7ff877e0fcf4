// The text window offscreen: writing lines and colours, saving and reopening, find, the status
// line, the close while busy and the code-page tools; the memo device over it.
#include "shell/text_window.h"

#include "drawing/interpret.h"
#include "platform/code_pages.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_test_input.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/rich_text.h"
#include "platform/utf8.h"
#include "shell/memo_form_device.h"
#include "shell/tests/gui_test_support.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

// form is the window under test, and edit() reads through it. A closed window frees itself, so
// tests that close one set form to null, and TearDown deletes only a window that is still open.
class TextWindowTest : public test::WindowTest {
protected:
  void TearDown() override {
    // A window the test did not close goes here.
    if (form && !form->GetClosed()) delete form;
    form = nullptr;
    WindowTest::TearDown();
  }
  TStdtxtForm* newForm() {
    // The previous pointer is overwritten without a delete, so a test that needs a second window
    // must take care of the first.
    form = new TStdtxtForm;
    return form;
  }
  TGuiRichEdit* edit() const { return form->RichEdit(); }

  TStdtxtForm* form = nullptr;
};

TEST_F(TextWindowTest, WriteTextJoinsAndWriteLnTextStartsABlankLine) {
  // pending is the expected form->S, the text of the line that is still being written.
  struct Step {
    bool ln;
    std::string text;
    std::vector<std::string> lines;
    std::string pending;
  };
  // WriteLnText ends the pending line and adds a line of one space as a placeholder. The next
  // write replaces that placeholder: after "abc" and " ", writing "d" gives "abc" and "d".
  const Step steps[] = {
      {false, "ab", {"ab"}, "ab"},        {true, "c", {"abc", " "}, ""},
      {false, "d", {"abc", "d"}, "d"},    {false, "e", {"abc", "de"}, "de"},
      {true, "", {"abc", "de", " "}, ""}, {true, "f", {"abc", "de", "f", " "}, ""},
  };
  newForm();
  EXPECT_EQ(edit()->Lines(), (std::vector<std::string>{""}));
  for (const Step& s : steps) {
    SCOPED_TRACE(s.text);
    if (s.ln)
      form->WriteLnText(s.text);
    else
      form->WriteText(s.text);
    EXPECT_EQ(edit()->Lines(), s.lines);
    EXPECT_EQ(form->S, s.pending);
    EXPECT_TRUE(form->GetModified());
  }
}

TEST_F(TextWindowTest, TextColourAppliesToThePendingLineAndWhatFollows) {
  newForm();
  form->WriteLnText("black");
  form->WriteText("pe");
  // "pe" is already written, yet it takes the new colour too, because the colour applies to the
  // entire pending line.
  form->SetTextColor(0x0000FF);
  form->WriteLnText("nding");
  form->SetTextColor(0x0000FF); // the same colour: nothing
  form->WriteLnText("red");
  EXPECT_EQ(edit()->Lines(), (std::vector<std::string>{"black", "pending", "red", " "}));
  // Positions count a line break as one character: "black" and its break take 0 to 5, so 6 is the
  // "p" of "pending", and 14 is the "r" of "red".
  EXPECT_EQ(edit()->ColorAt(0), 0);
  EXPECT_EQ(edit()->ColorAt(6), 0x0000FF);
  EXPECT_EQ(edit()->ColorAt(14), 0x0000FF);
}

TEST_F(TextWindowTest, SaveWritesPlainTextForTxtAndRtfThatReopensWithItsColours) {
  newForm();
  form->WriteLnText("Les č. 1");
  form->SetTextColor(0x00FF00);
  form->WriteLnText("zelený");
  form->WriteText("pending");
  // The mixed-case ending checks that the choice between plain text and RTF ignores letter case.
  const std::string txt = (folder / "protokol.TxT").string();
  const std::string rtf = (folder / "protokol.rtf").string();
  // Each SaveExecute uses up one answer, so the first save writes the text file and the second the
  // RTF file.
  ui.SaveFileAnswers = {txt, rtf};
  form->SaveExecute();
  EXPECT_FALSE(form->GetModified());
  // Plain text is written in Windows-1250 with CR LF line ends, and the pending line gets its line
  // end as well.
  EXPECT_EQ(readFile("protokol.TxT"), "Les \xe8. 1\r\nzelen\xfd\r\npending\r\n");
  form->SaveExecute();
  // Saving does not end the pending line; a following WriteText would still continue it.
  EXPECT_EQ(form->S, "pending");
  ASSERT_EQ(ui.SaveFileRequests.size(), 2u);
  EXPECT_EQ(ui.SaveFileRequests[0].Title, "Uložení protokolu do souboru");
  EXPECT_EQ(ui.SaveFileRequests[0].Filter, "textový soubor (*.TXT)|*.txt|RTF soubor (RTF)|*.rtf");
  // The second dialog opens in the folder of the file saved before.
  EXPECT_EQ(ui.SaveFileRequests[1].InitialDir, folder.string() + "/");
  const std::string bytes = readFile("protokol.rtf");
  ASSERT_TRUE(LooksLikeRtf(bytes)) << bytes;

  // Reopened in another window: the text and its colours are back.
  TStdtxtForm* first = form;
  // The first window stays open beside the second. TearDown knows only form, so the first one is
  // deleted at the end of the test.
  form = new TStdtxtForm;
  ui.FileAnswers.push_back({rtf});
  form->OpenExecute();
  EXPECT_EQ(edit()->Lines(), (std::vector<std::string>{"Les č. 1", "zelený", "pending"}));
  EXPECT_EQ(edit()->ColorAt(0), 0);
  // Positions count characters, not UTF-8 bytes: "Les č. 1" has 8 and its break is the ninth, so
  // position 10 is the first "e" of "zelený".
  EXPECT_EQ(edit()->ColorAt(10), 0x00FF00);
  EXPECT_FALSE(form->GetModified());
  ui.FileAnswers.push_back({txt});
  form->OpenExecute();
  EXPECT_EQ(edit()->Lines(), (std::vector<std::string>{"Les č. 1", "zelený", "pending"}));
  EXPECT_EQ(ui.FileRequests.back().Filter, "Text, RTF|*.txt;*.rtf");
  delete first;
}

TEST_F(TextWindowTest, AFailedSaveKeepsModifiedAndShowsTheError) {
  newForm();
  form->WriteLnText("x");
  // The folder "missing" is never created, so the file cannot be opened for writing.
  ui.SaveFileAnswers.push_back((folder / "missing" / "a.txt").string());
  form->SaveExecute();
  EXPECT_TRUE(form->GetModified());
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].kind, TShownText::Error);
}

TEST_F(TextWindowTest, FindSkipsAMatchAtTheCaretAndMovesOn) {
  newForm();
  edit()->SetText("les Les\nLES");
  edit()->Select(0, 0);
  struct Step {
    int32_t found; // -1: not found
  };
  // From the caret at 0 the match at 0 is skipped and 4 is found; from 4 the next is 8, as the
  // line break counts as one character. After 8 nothing follows, and the search does not start
  // again from the top.
  const Step steps[] = {{4}, {8}, {-1}};
  for (const Step& s : steps) {
    ui.Shown.clear();
    form->Find("lEs");
    if (s.found < 0) {
      EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Text lEs Nenalezen !"}));
    } else {
      EXPECT_TRUE(ui.Shown.empty());
      EXPECT_EQ(edit()->GetSelStart(), s.found);
      EXPECT_EQ(edit()->GetSelLength(), 3);
    }
  }
  ui.FindAnswers.push_back("les");
  edit()->Select(0, 0);
  form->FindTextExecute();
  EXPECT_EQ(edit()->GetSelStart(), 4);
}

TEST_F(TextWindowTest, StatusShowsLineColumnCaretAndLength) {
  newForm();
  edit()->SetText("abcd\nefgh\nij");
  edit()->Select(7, 0); // the third character of the second line
  // The caption reads line/column - caret/length, with line and column counted from 0. The second
  // line starts at 5, so caret 7 is column 2; the length is 4 + 1 + 4 + 1 + 2 = 12.
  EXPECT_EQ(form->StatusBar()->GetCaption(), "1/2 - 7/12");
  edit()->Select(0, 0);
  EXPECT_EQ(form->StatusBar()->GetCaption(), "0/0 - 0/12");
}

TEST_F(TextWindowTest, NoCloseWhileBusyAndTheCloseFreesTheDevice) {
  newForm();
  form->Window()->SetStayOnTop(true);
  form->StartWriting();
  // A refused close leaves the window visible but takes away its stay-on-top state.
  EXPECT_FALSE(SendCloseToForm(*form->Window()));
  EXPECT_FALSE(form->GetClosed());
  EXPECT_FALSE(form->Window()->GetStayOnTop());
  EXPECT_TRUE(form->Window()->GetVisible());
  form->EndOfWriting();
  // An unmodified text closes without the question whether to save it.
  form->SetModified(false);
  EXPECT_TRUE(SendCloseToForm(*form->Window()));
  EXPECT_TRUE(form->GetClosed());
  form = nullptr; // frees itself
  deliverAll();
}

TEST_F(TextWindowTest, CloseOfAModifiedTextAsksAndSavesOnAno) {
  newForm();
  form->WriteLnText("x");
  // The first answer is for the question about saving, the second for the file dialog that follows
  // it.
  ui.ModalAnswers.push_back(mrYes);
  ui.SaveFileAnswers.push_back((folder / "closed.txt").string());
  EXPECT_TRUE(SendCloseToForm(*form->Window()));
  form = nullptr;
  // The one-space line that WriteLnText left after "x" is saved like any other line.
  EXPECT_EQ(readFile("closed.txt"), "x\r\n \r\n");
  deliverAll();
}

TEST_F(TextWindowTest, CodePageToolsNameTheDetectedPage) {
  newForm();
  EXPECT_FALSE(form->b_cp()->GetVisible());
  form->ToggleCodePageTools();
  for (TGuiControl* c : {form->ed_cp(), form->b_cp(), form->cb_cp(), form->b_Translate()})
    EXPECT_TRUE(c->GetVisible());
  struct Case {
    std::string bytes; // Windows-1250 bytes of the text
    std::string shown;
  };
  // The literals are split because a hex escape takes in every hex digit after it: "\xc8esk" in
  // one piece would read the "e" as part of the number. Plain ASCII is reported as "IBM".
  const Case cases[] = {
      {"plain", "IBM"},
      {"\xc8"
       "esk\xfd",
       "Windows"},
      {"\xac"
       "ek",
       "Latin 2"},
      {"\x87"
       "ap",
       "Kameníci"},
      {"\xa0", "několik"},
  };
  for (const Case& c : cases) {
    // The edit holds Unicode text, so the bytes are first read as Windows-1250, the way a file of
    // an unknown page would look.
    edit()->SetText(CodePageToUtf8(c.bytes, TCodePage::cpWindows));
    ClickControl(*form->b_cp());
    EXPECT_EQ(form->ed_cp()->GetCaption(), c.shown) << c.shown;
  }
  // With "výběr" only the selection counts.
  edit()->SetText(CodePageToUtf8("ab \xc8", TCodePage::cpWindows));
  // The selection covers only "ab". With the whole text the last character would count too, and
  // the answer could not be that of plain ASCII.
  edit()->Select(0, 2);
  SetChecked(*form->cb_cp(), true);
  ClickControl(*form->b_cp());
  EXPECT_EQ(form->ed_cp()->GetCaption(), "IBM");
  form->ToggleCodePageTools();
  EXPECT_FALSE(form->ed_cp()->GetVisible());
}

TEST_F(TextWindowTest, CeskyRepairsCp852TextReadAsWindows1250) {
  newForm();
  const std::string czech = "Žluťoučký kůň úpěl";
  const std::string cp852 = Utf8ToCodePage(czech, TCodePage::cpLatin2);
  // The brackets lie outside the selection and must come through unchanged, which shows that only
  // the selected text is converted.
  edit()->SetText("[" + CodePageToUtf8(cp852, TCodePage::cpWindows) + "]");
  // The selection is measured in UTF-16 units. Each CP852 byte became one character, so the
  // garbled text is as long as the Czech one: 18 units.
  edit()->Select(1, static_cast<int32_t>(Utf8ToUtf16(czech).size()));
  ClickControl(*form->b_Translate());
  EXPECT_EQ(edit()->GetText(), "[" + czech + "]");
  // Windows-1250 text stays as it is.
  edit()->SetText(czech);
  edit()->Select(0, 5);
  ClickControl(*form->b_Translate());
  EXPECT_EQ(edit()->GetText(), czech);
}

TEST_F(TextWindowTest, WrapLinesFollowsTheCheckBox) {
  newForm();
  EXPECT_FALSE(edit()->GetWordWrap());
  // Each click flips the box, so the second click must bring the unwrapped state back.
  ClickControl(*form->cb_WrapLines());
  EXPECT_TRUE(edit()->GetWordWrap());
  ClickControl(*form->cb_WrapLines());
  EXPECT_FALSE(edit()->GetWordWrap());
}

// --- the memo device ---

class MemoFormDeviceTest : public TextWindowTest {};

TEST_F(MemoFormDeviceTest, WritesIntoItsWindowAndPassesGeometry) {
  auto* device = new TMemoFormDevice;
  // The device creates its window itself. Deleting the device does not delete the window, so
  // keeping it in form leaves it to TearDown.
  form = device->GetForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Device.Get(), device);
  EXPECT_TRUE(form->Window()->GetStayOnTop());
  device->WriteText("ab");
  device->WriteLnText("c");
  EXPECT_EQ(edit()->Lines(), (std::vector<std::string>{"abc", " "}));
  device->SetTextColor(0x0000FF);
  EXPECT_EQ(device->GetTextColor(), 0x0000FF);
  device->SetCaption("Protokol");
  EXPECT_EQ(device->GetCaption(), "Protokol");
  device->SetWidth(300);
  EXPECT_EQ(device->GetWidth(), 300);
  // Reset marks the window as busy and the device's Close ends that; between the two the window
  // refuses to close. The device's Close does not close the window.
  device->Reset();
  EXPECT_TRUE(form->Busy);
  EXPECT_FALSE(SendCloseToForm(*form->Window()));
  device->Close();
  EXPECT_FALSE(form->Busy);
  device->Clear();
  // Clear leaves no line at all, unlike a new window, which starts with one empty line.
  EXPECT_EQ(edit()->LineCount(), 0);
  EXPECT_EQ(form->S, "");
  // The device goes first: the window stays and forgets it; Done is posted.
  delete device;
  EXPECT_EQ(form->Device.Get(), nullptr);
  EXPECT_TRUE(form->Window()->GetVisible());
}

TEST_F(MemoFormDeviceTest, ClosingTheWindowFreesTheDevice) {
  auto* device = new TMemoFormDevice;
  form = device->GetForm();
  // The reference turns null when the device is destroyed, so the check below need not touch a
  // freed object.
  TElementRef<TMemoFormDevice> ref(device);
  form->SetModified(false);
  EXPECT_TRUE(SendCloseToForm(*form->Window()));
  // The device is already gone here, before the remaining messages are delivered.
  EXPECT_EQ(ref.Get(), nullptr);
  form = nullptr;
  deliverAll();
}

TEST_F(MemoFormDeviceTest, AbortBreaksTheRendererThatWritesAndSaysSo) {
  form = new TStdtxtForm;
  ASSERT_NE(form->ActionButton("Přerušit"), nullptr);
  EXPECT_EQ(form->ActionButton("Přerušit")->GetHint(), "Přerušení výpisu");
  form->AbortExecute(); // without a device: nothing
  EXPECT_EQ(edit()->Lines(), (std::vector<std::string>{""}));
  // form is about to be set to the device's window, so this one has to be deleted by hand.
  delete form;
  auto* renderer = new TInterpret;
  tool->AddTool(renderer);
  auto* device = new TMemoFormDevice;
  // The abort reaches the renderer through this link: the window knows its device, and the device
  // belongs to the renderer.
  renderer->SetDevice(device);
  form = device->GetForm();
  form->AbortExecute();
  EXPECT_TRUE(renderer->GetBreakWork());
  EXPECT_EQ(edit()->Lines(),
            (std::vector<std::string>{"", "***** Přerušeno uživatelem !!!!!! *****", "  "}));
  // Freeing the renderer frees its device as well. The window outlives both, forgets the device
  // and is deleted in TearDown.
  tool->FreeTool(renderer);
  EXPECT_EQ(form->Device.Get(), nullptr);
}

} // namespace
} // namespace kuv
