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
#include "platform/tests/test_folder.h"

#include <cmath>
#include <fstream>
#include <sys/stat.h>

namespace kuv::test {
namespace {

struct TPointPair {
  double zx, zy, cx, cy;
};

// Four identical points: tablet units to map metres, not quite affine.
const TPointPair pairs[] = {{1000, 2000, -745000.0, -1045000.0},
                            {9000, 2100, -744200.3, -1044990.1},
                            {8800, 9000, -744220.0, -1044300.0},
                            {1100, 8700, -744990.7, -1044330.2}};

// The least-squares affine fit of the pairs, solved on its own: x' = a + b x + c y.
void independentFit(double tx, double ty, double& mx, double& my) {
  double n[3][3] = {}, rx[3] = {}, ry[3] = {};
  for (const TPointPair& p : pairs) {
    double row[3] = {1, p.zx, p.zy};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) n[i][j] += row[i] * row[j];
      rx[i] += row[i] * p.cx;
      ry[i] += row[i] * p.cy;
    }
  }
  auto solve = [&](double rhs[3]) {
    double m[3][4];
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) m[i][j] = n[i][j];
      m[i][3] = rhs[i];
    }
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
  mx = a[0] + a[1] * tx + a[2] * ty;
  my = b[0] + b[1] * tx + b[2] * ty;
}

class TabletManagerTest : public ToolTest {
protected:
  void SetUp() override {
    ToolTest::SetUp();
    DeviceMessages().clear();
    RegisterElementClass(&TDeviceOwner::StaticClass());
    RegisterTransformationClasses();
    folder = MakeTestFolder("tablet_manager");
    SetRootFolder(folder.string());
  }
  void TearDown() override {
    SetRootFolder("");
    ToolTest::TearDown();
  }
  void writeTable() {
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
    TSave* saver = TSave::CreateAll(TTabletManagerFrame::TableFileName());
    saver->SetInput(table);
    saver->DoIt();
    saver->SetInput(nullptr);
    delete saver;
    delete table;
  }
  std::string configFile() {
    std::string path = (folder / "tablet.tot").string();
    std::ofstream(path) << "'" << pty.Path() << "'\r\n9600\r\n'N'\r\n8\r\n1\r\n''\r\n"
                        << "'XXXXX,YYYYY,B'\r\n''\r\n";
    return path;
  }

  std::filesystem::path folder;
  TPtyPair pty;
};

TEST_F(TabletManagerTest, ButtonActionsAsText) {
  TTabletManagerFrame tool;
  EXPECT_EQ(tool.GetBActionsString(), "0000");
  tool.SetBActionsString("2134");
  EXPECT_EQ(tool.GetAction(1), 2);
  EXPECT_EQ(tool.GetAction(2), 1);
  EXPECT_EQ(tool.GetBActionsString(), "2134");
  tool.SetBActionsString("12");
  EXPECT_EQ(tool.GetBActionsString(), "1234");
  tool.SetBActionsString("9x31");
  EXPECT_EQ(tool.GetBActionsString(), "9031");
  EXPECT_EQ(tool.GetAction(5), 0);
}

TEST_F(TabletManagerTest, NamesOfActionsAndResidualLines) {
  EXPECT_EQ(ButtonToActionString(3), "Zrušení linie");
  EXPECT_EQ(ButtonToActionString(0), "-");
  EXPECT_EQ(ButtonToActionString(7), "-");
  TIDBod point;
  point.FCislo = 7;
  point.FOdchX = 0.0126;
  point.FOdchY = -2;
  EXPECT_EQ(TransformationTableLine(point), "        7.  dx:+0.013  dy:-2.000");
}

TEST_F(TabletManagerTest, ReportsThroughTheTabletPostMapPositionsToEachOwner) {
  writeTable();
  auto* first = new TDeviceOwner;
  auto* second = new TDeviceOwner;
  auto* tool = new TTabletManagerFrame;
  first->AddElement(tool);
  second->AddElement(tool);
  tool->SetConfigFile(configFile());
  tool->SetMoveTolerance(1);
  tool->SetBActionsString("2134");
  tool->SetCharDelayTime(10);
  tool->SetAction_Run(true);
  ASSERT_TRUE(tool->GetTablet()->GetActive());
  // The rule for short time-outs.
  EXPECT_EQ(tool->GetTablet()->GetRTOCharDelayTime(), 50u);
  ASSERT_TRUE(tool->GetTransformationTable());
  EXPECT_EQ(tool->GetTransformationTable()->Count(), 4);
  PumpFor(250);
  pty.Write("05000,05000,0\r\n05000,05000,1\r\n");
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
  EXPECT_EQ(ui.Beeps, 1);
  tool->SetAction_Run(true);
  EXPECT_FALSE(tool->GetTablet()->GetActive());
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
  size_t pendingAtCross = 99;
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
  SetRootFolder((folder / "missing" / "deeper").string());
  ui.ModalAnswers.push_back(6);
  tool->SetAction_Transform(true);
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
  ui.ModalAnswers.push_back(1); // "Nová"
  tool->SetAction_Transform(true);
  EXPECT_EQ(tool->GetTmfStatus(), tmfsEditTransformation);
  EXPECT_EQ(tool->GetTrEditStatus(), tresWaitingForMouse);
  auto* click = new TNelpaMouseEvent;
  click->SetButton(mbLeft);
  click->SetX(10);
  click->SetY(20);
  TNelpaMessage* message = click;
  bool handled = false;
  tool->On_tm_MouseDown(message, handled);
  EXPECT_EQ(tool->GetTrEditStatus(), tresWaitingForTablet);
  ASSERT_EQ(tool->GetTransformationTable()->Count(), 1);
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
  EXPECT_EQ(click->GetButton(), mbMiddle);
  EXPECT_EQ(tool->GetTransformationTable()->Count(), 1);
  delete click;
  ProcessMessages();
  std::vector<std::string> status = DeliveredTexts(tm_ShowText);
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(status[0], "Sejměte cílový bod myší ...");
  delete tool;
  delete owner;
}

} // namespace
} // namespace kuv::test
