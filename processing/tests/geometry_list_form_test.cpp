// The geometry list window, offscreen: the entries, the map window fitted to a chosen element,
// the button tools, an element freed by something else, and the close.
#include "processing/checks/geometry_list_form.h"

#include "drawing/bitmap_devices.h"
#include "drawing/page.h"
#include "editing/graphic_form.h"
#include "editing/register_classes.h"
#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/messages.h"
#include "platform/application.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/gui/gui_tree_controls.h"
#include "processing/register_classes.h"
#include "shell/tests/gui_test_support.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kuv::test {
namespace {

// Records the numbers of the messages it gets.
class TListFormProbe : public TGeometryListForm {
public:
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    Seen.push_back(message->GetMessage());
    handled = true;
  }
  std::vector<int32_t> Seen;
};

// A tool whose run does what the test gives it.
class TListButtonTool : public TTool {
public:
  void DoIt() override {
    ++Runs;
    if (Work) Work();
  }
  std::function<void()> Work;
  int Runs = 0;
};

TGeometryElement* listedPoint(double x, double y) {
  auto* point = new TPointElement;
  point->SetMinX(x);
  point->SetMinY(y);
  auto* feature = new TGeometryElement;
  feature->SetGeometry(point);
  return feature;
}

class GeometryListWindow : public WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    RegisterEditingClasses();
    RegisterProcessingClasses();
    errors = new TGeometryElementCollection;
    for (int i = 0; i < 3; ++i) errors->AddElement(listedPoint(100 * i, 50));
    World()->GetObjectModel()->AddElement(errors);
  }
  void TearDown() override {
    delete listTool;
    delete gw;
    runUntilIdle();
    WindowTest::TearDown();
  }
  void runUntilIdle() {
    for (int i = 0; i < 1000 && PendingMessageCount() > 0; ++i) ProcessMessages();
  }
  TListFormProbe* makeList(const std::string& text) {
    listTool = new TListFormProbe;
    listTool->SetText(text);
    listTool->SetInput(errors);
    return listTool;
  }
  std::vector<std::string> entries() {
    std::vector<std::string> result;
    TGuiListView* list = listTool->GetListForm()->List();
    for (int i = 0; i < list->ItemCount(); ++i) result.push_back(list->ItemCaption(i));
    return result;
  }
  // A map window over the model, with a page of 400 x 300 pixels.
  void makeMapWindow() {
    gw = new TGraphicForm;
    gw->SetInput(World()->GetObjectModel());
    gw->Show();
    runUntilIdle();
    auto* device = As<TBitmapDevice>(gw->GetDevice());
    ASSERT_NE(device, nullptr);
    ASSERT_NE(device->GetBitmap(), nullptr);
    device->GetBitmap()->SetSize(400, 300);
    device->SetupPage(nullptr);
  }

  TGeometryElementCollection* errors = nullptr;
  TListFormProbe* listTool = nullptr;
  TGraphicForm* gw = nullptr;
};

TEST_F(GeometryListWindow, EntriesLayoutAndClose) {
  TListFormProbe* tool = makeList("W");
  tool->DoIt();
  TGeometryList_Form* form = tool->GetListForm();
  ASSERT_NE(form->Window(), nullptr);
  EXPECT_EQ(entries(), (std::vector<std::string>{"1.W", "2.W", "3.W"}));
  EXPECT_TRUE(errors->IsMyOwner(tool));
  TGuiForm* window = form->Window();
  EXPECT_TRUE(window->GetVisible());
  EXPECT_TRUE(window->GetStayOnTop());
  EXPECT_EQ(window->GetWidth(), 212);
  EXPECT_EQ(window->GetHeight(), 332);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_NEAR(window->GetLeft() + 106, screen.center().x(), 1);
  EXPECT_NEAR(window->GetTop() + 166, screen.center().y(), 1);
  EXPECT_EQ(form->GetCaption(), "GeometryList_Form");
  EXPECT_EQ(form->List()->GetViewStyle(), TGuiViewStyle::vsList);
  // No button tool: neither the panel nor the buttons.
  EXPECT_FALSE(form->Panel()->GetVisible());
  EXPECT_FALSE(form->b_1()->GetVisible());
  EXPECT_EQ(form->Panel()->GetHeight(), 57);
  EXPECT_EQ(form->b_2()->GetWidth(), 153);
  EXPECT_EQ(form->b_2()->GetHeight(), 25);
  EXPECT_EQ(form->b_2()->GetTop(), 30);
  // Without a map window, choosing an entry does nothing.
  form->List()->ClickItem(1);
  EXPECT_TRUE(window->Close());
  runUntilIdle();
  EXPECT_EQ(tool->Seen, (std::vector<int32_t>{tm_QuitTask}));
}

TEST_F(GeometryListWindow, ChosenPointIsShownInATwentyMetreSquare) {
  makeMapWindow();
  TListFormProbe* tool = makeList("E");
  tool->SetGraphicForm(gw);
  tool->DoIt();
  // The view a 20 x 20 square around the second point gives.
  auto* square = new TRectEntity;
  square->AddAndUpdateRect(new T2DCoordinate(90, 40));
  square->AddAndUpdateRect(new T2DCoordinate(110, 60));
  World()->GetObjectModel()->AddElement(square);
  gw->SetElementForProjection(square);
  const double expectedScale = gw->GetScale();
  gw->SetElementForProjection(errors->At(0)); // somewhere else first
  TGuiListView* list = tool->GetListForm()->List();
  list->ClickItem(1);
  TPageProjection* projection = gw->GetDevice()->GetProjection();
  EXPECT_NEAR(projection->GetCenter_X(), 100, 1e-9);
  EXPECT_NEAR(projection->GetCenter_Y(), 50, 1e-9);
  EXPECT_NEAR(gw->GetScale(), expectedScale, 1e-9 * expectedScale);
}

TEST_F(GeometryListWindow, ButtonToolsAndElementsFreedElsewhere) {
  makeMapWindow();
  TListFormProbe* tool = makeList("X");
  tool->SetGraphicForm(gw);
  auto* freeing = new TListButtonTool;
  freeing->SetName("Uvolnit");
  freeing->Work = [this] { errors->FreeElement(errors->At(0)); };
  tool->SetB2Tool(freeing);
  tool->DoIt();
  TGeometryList_Form* form = tool->GetListForm();
  EXPECT_TRUE(form->Panel()->GetVisible());
  EXPECT_FALSE(form->b_1()->GetVisible());
  EXPECT_TRUE(form->b_2()->GetVisible());
  EXPECT_EQ(form->b_2()->GetCaption(), "Uvolnit");
  QTest::mouseClick(static_cast<QWidget*>(form->b_2()->NativeWidget()), Qt::LeftButton);
  EXPECT_EQ(freeing->Runs, 1);
  EXPECT_EQ(entries(), (std::vector<std::string>{"1.X", "2.X"}));
  // The first button was never set: a click does nothing.
  form->b_1Click();
  EXPECT_EQ(freeing->Runs, 1);

  // An element freed by something else: its entry stays until the next
  // rebuild, and choosing it leaves the view as it was.
  const double scale = gw->GetScale();
  const double centre = gw->GetDevice()->GetProjection()->GetCenter_X();
  errors->FreeElement(errors->At(1));
  ASSERT_EQ(form->List()->ItemCount(), 2);
  form->List()->ClickItem(1);
  EXPECT_EQ(gw->GetScale(), scale);
  EXPECT_EQ(gw->GetDevice()->GetProjection()->GetCenter_X(), centre);
  form->SetLayer(errors);
  EXPECT_EQ(entries(), (std::vector<std::string>{"1.X"}));
}

TEST_F(GeometryListWindow, InputThatIsNoEntityGivesAnEmptyList) {
  TListFormProbe* tool = makeList("W");
  ASSERT_EQ(entries().size(), 3u);
  tool->SetInput(sender); // an element, not an entity
  EXPECT_TRUE(entries().empty());
}

} // namespace
} // namespace kuv::test
