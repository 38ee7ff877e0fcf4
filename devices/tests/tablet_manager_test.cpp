/*
 * Follows a tablet report from the serial port to the map: the tool parses it, converts tablet
 * units through a table of identical points and posts a mouse message to its owners. The table is
 * read from a file below the root folder, which each test points at its own folder. The dialogs
 * never wait for a user. A queued answer closes each modal form, and a hook that runs while it is
 * shown reads and edits its controls. Where the port itself is not at issue, tests call
 * TabletProcedure directly.
 */
#include "devices/serial/tablet_manager.h"

#include "devices/tests/device_owner.h"
#include "devices/tests/pty_pair.h"
#include "drawing/input_events.h"
#include "geometry/transformations.h"
#include "model/store_tools.h"
#include "model/string_utils.h"
#include "model/tests/tool_test_support.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/tests/test_folder.h"

#include <array>
#include <cmath>
#include <fstream>
#include <sys/stat.h>

namespace kuv::test {
namespace {

// One identical point: zx and zy are tablet units, cx and cy map metres.
struct TPointPair {
  double zx, zy, cx, cy;
};

// Four identical points: tablet units to map metres, not quite affine.
const TPointPair pairs[] = {{1000, 2000, -745000.0, -1045000.0},
                            {9000, 2100, -744200.3, -1044990.1},
                            {8800, 9000, -744220.0, -1044300.0},
                            {1100, 8700, -744990.7, -1044330.2}};

// The least-squares affine fit of the pairs used (the first `used` of them), solved on its own:
// x' = a + b x + c y.
void independentFit(double tx, double ty, double& mx, double& my, size_t used = std::size(pairs)) {
  // One normal matrix serves both map coordinates. Points are left out from the end of pairs
  // alone, and used has to be at least 3 and no more than the length of pairs.
  double n[3][3] = {}, rx[3] = {}, ry[3] = {};
  for (size_t k = 0; k < used; ++k) {
    const TPointPair& p = pairs[k];
    double row[3] = {1, p.zx, p.zy};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) n[i][j] += row[i] * row[j];
      rx[i] += row[i] * p.cx;
      ry[i] += row[i] * p.cy;
    }
  }
  // Works on a copy of n, because the elimination destroys the matrix and the function runs twice.
  auto solve = [&](double rhs[3]) {
    double m[3][4];
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) m[i][j] = n[i][j];
      m[i][3] = rhs[i];
    }
    // Clears each column above and below its pivot, so that the result is read off the diagonal.
    // Choosing the largest pivot matters here, as the constant column starts from 1 while the
    // others hold thousands.
    for (int c = 0; c < 3; ++c) {
      int pivot = c;
      for (int r = c + 1; r < 3; ++r)
        if (std::fabs(m[r][c]) > std::fabs(m[pivot][c])) pivot = r;
      for (int k = 0; k < 4; ++k) std::swap(m[c][k], m[pivot][k]);
      for (int r = 0; r < 3; ++r) {
        if (r == c) continue;
        double f = m[r][c] / m[c][c];
        for (int k = 0; k < 4; ++k) m[r][k] -= f * m[c][k];
      }
    }
    return std::array<double, 3>{m[0][3] / m[0][0], m[1][3] / m[1][1], m[2][3] / m[2][2]};
  };
  auto a = solve(rx), b = solve(ry);
  // Constant first, then the tx and the ty factor, in the order of row above.
  mx = a[0] + a[1] * tx + a[2] * ty;
  my = b[0] + b[1] * tx + b[2] * ty;
}

class TabletManagerTest : public ToolTest {
protected:
  void SetUp() override {
    ToolTest::SetUp();
    // The messages received by the owners are kept outside the fixture, so what an earlier test
    // left there is dropped.
    DeviceMessages().clear();
    // Classes are registered before any table is read, since loading makes its objects from the
    // registered classes.
    RegisterElementClass(&TDeviceOwner::StaticClass());
    RegisterTransformationClasses();
    folder = MakeTestFolder("tablet_manager");
    // TableFileName depends on the root folder, so it is set before a test writes or loads the
    // table.
    SetRootFolder(folder.string());
  }
  void TearDown() override {
    SetRootFolder("");
    ToolTest::TearDown();
  }
  // Puts the table where the tool looks for it, so it has to run before the tool first loads one.
  // The saver gives up its input before it is deleted, and the table is then deleted separately.
  void writeTable() {
    TTransformationTable* table = pointTable();
    TSave* saver = TSave::CreateAll(TTabletManagerFrame::TableFileName());
    saver->SetInput(table);
    saver->DoIt();
    saver->SetInput(nullptr);
    delete saver;
    delete table;
  }
  // The caller takes over the table. Numbers start at 1 while GetIDBod counts from 0, so the point
  // numbered 4 is GetIDBod(3).
  static TTransformationTable* pointTable() {
    auto* table = new TTransformationTable;
    int number = 1;
    for (const TPointPair& p : pairs) {
      auto* point = new TIDBod;
      point->FCislo = number++;
      point->FzX = p.zx;
      point->FzY = p.zy;
      point->FcX = p.cx;
      point->FcY = p.cy;
      table->AddElement(point);
    }
    return table;
  }
  // A configuration of a tablet on the port, reporting "XXXXX,YYYYY,B".
  std::string configFile(const std::string& port = "", const std::string& name = "tablet.tot") {
    std::string path = (folder / name).string();
    // One value to a line, with text in single quotes and CR LF line ends. The stream is a
    // temporary, so the file is closed and complete before its path is returned.
    std::ofstream(path) << "'" << (port.empty() ? pty.Path() : port)
                        << "'\r\n9600\r\n'N'\r\n8\r\n1\r\n''\r\n"
                        << "'XXXXX,YYYYY,B'\r\n''\r\n";
    return path;
  }

  std::filesystem::path folder;
  TPtyPair pty;
};

TEST_F(TabletManagerTest, ButtonActionsAsText) {
  TTabletManagerFrame tool;
  EXPECT_EQ(tool.GetBActionsString(), "0000");
  // The digit at position n is the action of button n, counted from 1.
  tool.SetBActionsString("2134");
  EXPECT_EQ(tool.GetAction(1), 2);
  EXPECT_EQ(tool.GetAction(2), 1);
  EXPECT_EQ(tool.GetBActionsString(), "2134");
  // A shorter text changes the buttons it covers: "12" over "2134" gives "1234".
  tool.SetBActionsString("12");
  EXPECT_EQ(tool.GetBActionsString(), "1234");
  // A character that is no digit becomes 0, while the 9 is kept although it names no action.
  // Button 5 does not exist and has action 0.
  tool.SetBActionsString("9x31");
  EXPECT_EQ(tool.GetBActionsString(), "9031");
  EXPECT_EQ(tool.GetAction(5), 0);
}

TEST_F(TabletManagerTest, NamesOfActionsAndResidualLines) {
  EXPECT_EQ(ButtonToActionString(3), "Zrušení linie");
  EXPECT_EQ(ButtonToActionString(0), "-");
  // Numbers without an action share the dash with 0.
  EXPECT_EQ(ButtonToActionString(7), "-");
  TIDBod point;
  point.FCislo = 7;
  point.FOdchX = 0.0126;
  point.FOdchY = -2;
  // Residuals are rounded to three decimals and keep their sign, even a plus: 0.0126 becomes
  // +0.013.
  EXPECT_EQ(TransformationTableLine(point), "        7.  dx:+0.013  dy:-2.000");
}

TEST_F(TabletManagerTest, ReportsThroughTheTabletPostMapPositionsToEachOwner) {
  writeTable();
  auto* first = new TDeviceOwner;
  auto* second = new TDeviceOwner;
  auto* tool = new TTabletManagerFrame;
  // One tool belongs to two owners, so one press of a tablet button must reach both.
  first->AddElement(tool);
  second->AddElement(tool);
  tool->SetConfigFile(configFile());
  tool->SetMoveTolerance(1);
  tool->SetBActionsString("2134");
  // A delay below 20 is raised to 50, which the tablet's read time shows after the start.
  tool->SetCharDelayTime(10);
  tool->SetAction_Run(true);
  ASSERT_TRUE(tool->GetTablet()->GetActive());
  // The rule for short time-outs.
  EXPECT_EQ(tool->GetTablet()->GetRTOCharDelayTime(), 50u);
  ASSERT_TRUE(tool->GetTransformationTable());
  EXPECT_EQ(tool->GetTransformationTable()->Count(), 4);
  PumpFor(250);
  // Two reports from the same place: the first has no button down and posts nothing, the second
  // presses button 1. So two messages are due, one for each owner.
  pty.Write("05000,05000,0\r\n05000,05000,1\r\n");
  // Hands the waiting bytes over at once, without the silence that would otherwise end the
  // cluster.
  tool->GetTablet()->SetReadRequest(true);
  ASSERT_TRUE(PumpUntil([] { return DeviceMessages().size() == 2; }, 2000));
  double mx = 0, my = 0;
  independentFit(5000, 5000, mx, my);
  for (const TDeviceMessage& m : DeviceMessages()) {
    EXPECT_EQ(m.button, 2); // button 1 does action 2
    EXPECT_NEAR(m.x, mx, 1e-9);
    EXPECT_NEAR(m.y, my, 1e-9);
  }
  EXPECT_EQ(DeviceMessages()[0].receiver, first);
  EXPECT_EQ(DeviceMessages()[1].receiver, second);
  // The beep belongs to the button press, not to the messages: one for both owners.
  EXPECT_EQ(ui.Beeps, 1);
  // The action is a switch: the same call that started the tablet stops it.
  tool->SetAction_Run(true);
  EXPECT_FALSE(tool->GetTablet()->GetActive());
  // The tool goes first, while both owners are still there.
  delete tool;
  delete first;
  delete second;
}

TEST_F(TabletManagerTest, TheLastActionRemovesTheCrossBeforePosting) {
  writeTable();
  auto* owner = new TDeviceOwner;
  auto* tool = new TTabletManagerFrame;
  owner->AddElement(tool);
  tool->SetConfigFile((folder / "none.tot").string());
  tool->SetBActionsString("1234");
  tool->SetAction_Run(true); // no configuration: the tablet stays off, the table is loaded
  // The value 99 would show that the hook never ran.
  size_t pendingAtCross = 99;
  // The hook notes the length of the message queue when the cross is drawn. If it is still the
  // same as before the call, the message was posted afterwards; it then makes the queue one
  // longer.
  tool->OnCursorDrawn = [&] { pendingAtCross = PendingMessageCount(); };
  size_t before = PendingMessageCount();
  tool->TabletProcedure(5000, 5000, 4, true);
  EXPECT_EQ(pendingAtCross, before);
  EXPECT_EQ(PendingMessageCount(), before + 1);
  ProcessMessages();
  ASSERT_EQ(DeviceMessages().size(), 1u);
  EXPECT_EQ(DeviceMessages()[0].button, 4);
  // A released button posts nothing.
  tool->TabletProcedure(5000, 5000, 0, true);
  ProcessMessages();
  EXPECT_EQ(DeviceMessages().size(), 1u);
  delete tool;
  delete owner;
}

TEST_F(TabletManagerTest, TheTableIsFittedShownSavedAndReloaded) {
  writeTable();
  auto* owner = new TDeviceOwner;
  auto* tool = new TTabletManagerFrame;
  owner->AddElement(tool);
  tool->SetTransformationTableFile("Tabulka");
  std::vector<std::string> lines;
  std::string caption;
  // The hook runs while the dialog is open and takes a copy of its caption and lines, as the
  // controls cannot be relied on later. An ASSERT in here leaves the hook, not the test.
  ui.OnShowModal = [&](TGuiForm* form) {
    caption = form->GetCaption();
    auto* list = dynamic_cast<TGuiCheckListBox*>(form->FindComponent("LB"));
    ASSERT_TRUE(list);
    for (int32_t i = 0; i < list->Count(); ++i) lines.push_back(list->ItemText(i));
  };
  // Cancel: the table file is read again.
  ui.ModalAnswers.push_back(2);
  tool->SetAction_Transform(true);
  EXPECT_EQ(caption, "Tabulka");
  ASSERT_EQ(lines.size(), 0u); // no table loaded before the first run
  ASSERT_EQ(tool->GetTransformationTable()->Count(), 4);
  lines.clear();
  // Use: saved to the table file.
  ui.ModalAnswers.push_back(6);
  tool->SetAction_Transform(true);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].substr(0, 11), "        1. ");
  EXPECT_EQ(tool->GetTmfStatus(), tmfsNIL);
  EXPECT_TRUE(std::filesystem::exists(TTabletManagerFrame::TableFileName()));
  // The file is read into a new object that belongs to the test, so the check does not depend on
  // the tool's own table. Index 2 is the third of the pairs.
  TElement* reloaded = LoadElementFile(TTabletManagerFrame::TableFileName());
  ASSERT_TRUE(As<TTransformationTable>(reloaded));
  EXPECT_EQ(As<TTransformationTable>(reloaded)->Count(), 4);
  EXPECT_DOUBLE_EQ(As<TTransformationTable>(reloaded)->GetIDBod(2)->FcX, pairs[2].cx);
  delete reloaded;
  delete tool;
  delete owner;
}

TEST_F(TabletManagerTest, AFailedSaveOfTheTableIsReported) {
  auto* owner = new TDeviceOwner;
  auto* tool = new TTabletManagerFrame;
  owner->AddElement(tool);
  // Two folder levels are missing, so the file cannot be created there.
  SetRootFolder((folder / "missing" / "deeper").string());
  ui.ModalAnswers.push_back(6);
  tool->SetAction_Transform(true);
  // The report travels as a message and can be read after it has been delivered. It has to name
  // the table file, and there must be just one.
  ProcessMessages();
  std::vector<std::string> texts = DeliveredTexts(tm_AddToProtocol);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("TrTable.ott"), std::string::npos);
  delete tool;
  delete owner;
}

TEST_F(TabletManagerTest, PointsAreTakenWithTheMouseAndTheTablet) {
  auto* owner = new TDeviceOwner;
  auto* tool = new TTabletManagerFrame;
  owner->AddElement(tool);
  tool->SetBActionsString("1234");
  // Answer 1 starts a new table. From here on the tool alternates: a mouse click gives the map
  // half of a point, then a tablet report gives the other half.
  ui.ModalAnswers.push_back(1); // "Nová"
  tool->SetAction_Transform(true);
  EXPECT_EQ(tool->GetTmfStatus(), tmfsEditTransformation);
  EXPECT_EQ(tool->GetTrEditStatus(), tresWaitingForMouse);
  // One event object serves all three clicks. It stays the test's own and is deleted at the end.
  auto* click = new TNelpaMouseEvent;
  click->SetButton(mbLeft);
  click->SetX(10);
  click->SetY(20);
  TNelpaMessage* message = click;
  bool handled = false;
  tool->On_tm_MouseDown(message, handled);
  // The click has already added the point to the table, with the tablet half still to come.
  EXPECT_EQ(tool->GetTrEditStatus(), tresWaitingForTablet);
  ASSERT_EQ(tool->GetTransformationTable()->Count(), 1);
  // Button 1 of the tablet completes the point with raw tablet units and sends the tool back to
  // waiting for the mouse.
  tool->TabletProcedure(123, 456, 1, true);
  EXPECT_EQ(tool->GetTrEditStatus(), tresWaitingForMouse);
  EXPECT_EQ(tool->GetTransformationTable()->GetIDBod(0)->FzX, 123);
  EXPECT_EQ(tool->GetTransformationTable()->GetIDBod(0)->FzY, 456);
  // A right click while waiting for the tablet drops the half-entered point.
  tool->On_tm_MouseDown(message, handled);
  EXPECT_EQ(tool->GetTransformationTable()->Count(), 2);
  click->SetButton(mbRight);
  ui.ModalAnswers.push_back(4); // "Další body"
  tool->On_tm_MouseDown(message, handled);
  // The handler rewrites the button in the event it was given, so whoever sees the event after it
  // no longer finds a right click.
  EXPECT_EQ(click->GetButton(), mbMiddle);
  EXPECT_EQ(tool->GetTransformationTable()->Count(), 1);
  delete click;
  ProcessMessages();
  std::vector<std::string> status = DeliveredTexts(tm_ShowText);
  ASSERT_FALSE(status.empty());
  // The first prompt asks for the target point with the mouse, in line with the state checked at
  // the start.
  EXPECT_EQ(status[0], "Sejměte cílový bod myší ...");
  delete tool;
  delete owner;
}

TEST_F(TabletManagerTest, SettingsDialogIsFilledAndReadBackOnlyWhenConfirmed) {
  struct Case {
    const char* what;
    int32_t result;
    std::string configFile; // typed into the dialog
    std::string expectConfig;
    int32_t expectTolerance;
    std::string expectActions;
    uint32_t expectCharDelay;
    uint16_t expectExtraDelay;
  };
  // All three cases type the same values apart from the file name. The tolerance of 7 is taken
  // over just when a file is named, while actions and delays follow the confirmation alone. The
  // extra delay shows that closing changes nothing: it stays 300 and not 120.
  const Case cases[] = {
      {"confirmed", mrOk, "b.tot", "b.tot", 7, "4130", 50, 120},
      {"confirmed without a file: the tolerance stays", mrOk, "", "", 3, "4130", 50, 120},
      {"closed", mrCancel, "b.tot", "a.tot", 3, "2130", 50, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* owner = new TDeviceOwner;
    auto* tool = new TTabletManagerFrame;
    owner->AddElement(tool);
    tool->SetConfigFile("a.tot");
    tool->SetMoveTolerance(3);
    tool->SetBActionsString("2130");
    tool->SetCharDelayTime(10); // below 20: 50
    tool->SetExtraDelayTime(300);
    std::vector<std::string> filled;
    // The dialog exists while it is shown, so its controls are reached from within the hook. What
    // it was filled with is recorded before anything is typed over it.
    ui.OnShowModal = [&](TGuiForm*) {
      TTabletDialog_Form* d = tool->GetDialog();
      ASSERT_NE(d, nullptr);
      // The delay of 10 is already shown as 50, so the short value is raised when it is set and
      // not when the dialog is confirmed.
      filled = {d->ed_ConfigFile->GetCaption(), std::to_string(d->ed_MoveTolerance->GetValue()),
                d->ed_CharDelay->GetCaption(), d->ed_ExtraDelay->GetCaption()};
      for (size_t i = 0; i < 4; ++i)
        filled.push_back(std::to_string(d->ed[i]->GetValue()) + " " + d->l[i]->GetCaption());
      d->ed_ConfigFile->SetCaption(c.configFile);
      d->ed_MoveTolerance->SetValue(7);
      // Button 1 goes from action 2 to 4, which turns "2130" into "4130" when confirmed.
      d->ed[0]->SetValue(4);
      d->ed_CharDelay->SetCaption("x"); // no number: 50
      d->ed_ExtraDelay->SetCaption("120");
    };
    ui.ModalAnswers.push_back(c.result);
    tool->SetAction_Settings(true);
    // The hook refers to variables of this round, so it is taken away before they end.
    ui.OnShowModal = nullptr;
    EXPECT_EQ(filled, (std::vector<std::string>{"a.tot", "3", "50", "300", "2 Zrušení bodu",
                                                "1 Sejmutí bodu", "3 Zrušení linie", "0 -"}));
    EXPECT_EQ(tool->GetDialog(), nullptr);
    EXPECT_EQ(tool->GetConfigFile(), c.expectConfig);
    EXPECT_EQ(tool->GetMoveTolerance(), c.expectTolerance);
    EXPECT_EQ(tool->GetBActionsString(), c.expectActions);
    EXPECT_EQ(tool->GetCharDelayTime(), c.expectCharDelay);
    EXPECT_EQ(tool->GetExtraDelayTime(), c.expectExtraDelay);
    EXPECT_FALSE(tool->GetTablet()->GetActive());
    delete tool;
    delete owner;
  }
}

TEST_F(TabletManagerTest, TestModeTellsWhetherTheTabletWorksAndLogsItsPort) {
  struct Case {
    const char* what;
    bool working;
    bool wasOn;
  };
  // Each case also has a different state before the test, on or off, which the tool must bring
  // back when the dialog closes.
  const Case cases[] = {
      {"a tablet that answers, switched on before", true, true},
      {"a port that is not there", false, false},
  };
  const std::string missing = "/dev/kuv-no-such-port";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* owner = new TDeviceOwner;
    auto* tool = new TTabletManagerFrame;
    owner->AddElement(tool);
    tool->SetConfigFile(configFile());
    tool->SetBActionsString("1234");
    // The tablet is switched on here by the normal action, so test mode has to take over a port
    // that is already in use.
    if (c.wasOn) {
      tool->SetAction_Run(true);
      ASSERT_TRUE(tool->GetTablet()->GetActive());
    }
    std::string verdict, x, y, button;
    std::vector<std::string> log;
    ui.OnShowModal = [&](TGuiForm*) {
      TTabletDialog_Form* d = tool->GetDialog();
      ASSERT_NE(d, nullptr);
      // The missing port is named in the dialog alone, so the test must go by the typed file and
      // not by the one the tool holds.
      if (!c.working) d->ed_ConfigFile->SetCaption(configFile(missing, "missing.tot"));
      // The button starts test mode, and the verdict and the port's log are there as soon as the
      // click returns.
      ClickGuiControl(*d->Button2);
      EXPECT_TRUE(tool->GetTest());
      verdict = d->l_Text->GetCaption();
      log = d->Memo->Lines();
      if (c.working) {
        PumpFor(250);
        pty.Write("05000,06000,1\r\n");
        tool->GetTablet()->SetReadRequest(true);
        // The label shows a dash until a report has come, which makes it the sign to wait for. A
        // time-out is not checked here, as the comparison of x, y and button would fail.
        PumpUntil([&] { return d->l_X->GetCaption() != "-"; }, 2000);
        x = d->l_X->GetCaption();
        y = d->l_Y->GetCaption();
        button = d->l_Button->GetCaption();
      }
    };
    ui.ModalAnswers.push_back(mrCancel);
    tool->SetAction_Settings(true);
    ui.OnShowModal = nullptr;
    if (c.working) {
      // Coordinates appear as the tablet sent them, 5000 and 6000, without the conversion to the
      // map.
      EXPECT_EQ(verdict, pty.Path() + ": Tablet zřejmě funguje");
      EXPECT_EQ(std::vector<std::string>({x, y, button}),
                std::vector<std::string>({"5000", "6000", "1"}));
      ProcessMessages();
      EXPECT_TRUE(DeviceMessages().empty()) << "a test report goes nowhere";
    } else {
      EXPECT_EQ(verdict, missing + ": Tablet evidentně stávkuje");
      // The log shows the port's reports in order: code 0 when it starts to open, then code 2 at
      // place 112 when that fails.
      EXPECT_EQ(log, (std::vector<std::string>{"Code 0 at 110 Text: Msg start reactivating Port",
                                               "Code 2 at 112 Text: Error reopening Port"}));
    }
    // Closing the dialog ends test mode, puts the tablet back as it was and unhooks the log, whose
    // target is gone with the dialog.
    EXPECT_FALSE(tool->GetTest());
    EXPECT_EQ(tool->GetTablet()->GetActive(), c.wasOn) << "the tablet as it was";
    EXPECT_FALSE(tool->GetTablet()->OnProcessError.Assigned()) << "no log without the dialog";
    delete tool;
    delete owner;
  }
}

TEST_F(TabletManagerTest, TestModeNeedsTheDialog) {
  TTabletManagerFrame tool;
  // The results have nowhere to be shown without the dialog, so the request is turned down and the
  // flag stays off.
  tool.SetTest(true);
  EXPECT_FALSE(tool.GetTest());
}

TEST_F(TabletManagerTest, ActionNamesFollowTheButtonEdits) {
  TTabletDialog_Form dialog;
  ASSERT_NE(dialog.Form, nullptr);
  struct Case {
    size_t edit;
    int32_t action;
    const char* name;
  };
  // Button 2 comes up twice, first with action 3 and last with 0, so a name must also go back to
  // the dash.
  const Case cases[] = {{1, 3, "Zrušení linie"},
                        {0, 1, "Sejmutí bodu"},
                        {2, 2, "Zrušení bodu"},
                        {3, 4, "Ukončení linie"},
                        {1, 0, "-"}};
  // The expected names of all four buttons are carried along, so each step also proves that the
  // other three labels did not change.
  std::array<std::string, 4> names = {"-", "-", "-", "-"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialog.ed[c.edit]->SetValue(c.action);
    names[c.edit] = c.name;
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(dialog.l[i]->GetCaption(), names[i]) << i;
  }
}

TEST_F(TabletManagerTest, UncheckingAPointRefitsWithoutIt) {
  auto* transformation = new TTransformation_Afinni2D;
  TTransformationTable* table = pointTable();
  transformation->SetTransformationTable(table); // owned by the transformation from now on
  // The residuals are computed before the dialog gets the table, as its lines show them.
  transformation->EvaluateDifferences();
  TTransformationTableDialog_Form dialog;
  ASSERT_NE(dialog.Form, nullptr);
  dialog.SetTransformation(transformation);
  dialog.SetTrTable(table);
  // The residuals of a line, read back.
  auto residuals = [&](int32_t item) {
    std::string line = dialog.LB->ItemText(item);
    size_t dx = line.find("dx:"), dy = line.find("dy:");
    return std::make_pair(std::stod(line.substr(dx + 3)), std::stod(line.substr(dy + 3)));
  };
  ASSERT_EQ(dialog.LB->Count(), 4);
  EXPECT_NE(residuals(0).first, 0) << "four points are not quite affine";

  // The user clicks the check box of point 4: it selects the line and unticks it.
  dialog.LB->SetItemIndex(3);
  dialog.LB->ToggleItem(3);
  EXPECT_FALSE(table->GetIDBod(3)->FActive);
  ASSERT_EQ(dialog.LB->Count(), 4);
  EXPECT_FALSE(dialog.LB->GetChecked(3));
  EXPECT_EQ(dialog.LB->GetItemIndex(), 3);
  EXPECT_EQ(transformation->GetError(), 0);
  // Three points determine the six affine factors completely, so nothing is left over. The
  // comparison is exact because the text is rounded, and a "-0.000" equals 0 as well.
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(dialog.LB->GetChecked(i));
    EXPECT_EQ(residuals(i), std::make_pair(0.0, 0.0)) << "three points fit exactly: " << i;
  }
  double mx = 0, my = 0;
  // The first three pairs are the ones still active. The point left out still gets a residual,
  // measured against a fit it has no part in, and 0.0005 is half of the last decimal shown.
  independentFit(pairs[3].zx, pairs[3].zy, mx, my, 3);
  EXPECT_NEAR(residuals(3).first, pairs[3].cx - mx, 0.0005);
  EXPECT_NEAR(residuals(3).second, pairs[3].cy - my, 0.0005);
  EXPECT_GT(std::fabs(residuals(3).first), 0.001) << "the point left out is off the fit";

  // Two points are too few for the affine fit.
  dialog.LB->SetItemIndex(2);
  dialog.LB->ToggleItem(2);
  EXPECT_FALSE(table->GetIDBod(2)->FActive);
  EXPECT_GE(transformation->GetError(), 1);
  EXPECT_EQ(dialog.LB->Count(), 4);
  EXPECT_FALSE(dialog.LB->GetChecked(2));
  // The dialog lives until the end of the test, so it gives up the transformation before that is
  // deleted. The table goes with its owner and is not deleted here.
  dialog.SetTransformation(nullptr);
  delete transformation;
}

} // namespace
} // namespace kuv::test
