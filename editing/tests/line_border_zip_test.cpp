// The zip editor: a stretch of line A replaced by the stretch of template B, picked by nodes or
// by vertices and in either order; the lines at moved nodes follow; the zipped line is stamped.
#include "editing/line_border_zip.h"

#include "drawing/bitmap_devices.h"
#include "drawing/input_events.h"
#include "drawing/page.h"
#include "editing/register_classes.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/class_registry.h"
#include "model/tests/tool_test_support.h"
#include "platform/clock.h"
#include "platform/graphics/bitmap.h"
#include "shell/register_classes.h"
#include "symbology/register_classes.h"

#include <utility>
#include <vector>

namespace kuv {
namespace {

class TZipWindow : public TTechnology {
  KUV_CLASS(TZipWindow)
public:
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    if (message->GetMessage() == tm_ReviewByElement) ++reviews;
    handled = true;
  }
  int reviews = 0;
};
KUV_IMPLEMENT_CLASS(TZipWindow, TTechnology, "tests") {}

double zipClock() { return 46002.5; }

using ZipPoints = std::vector<std::pair<double, double>>;

// Set A (layer LA): line A from (20, 50) to (80, 50) with three interior
// vertices, and two lines leaving its end nodes downwards. Set B (layer LB):
// the template from (20, 51) to (79, 52). Page 100 x 100, model (x, y) at
// pixel (x, 100 - y).
class LineBorderZip : public test::ToolTest {
protected:
  void SetUp() override {
    ToolTest::SetUp();
    SetWorld(world);
    RegisterGeometryClasses();
    RegisterShellClasses();
    RegisterSymbologyClasses();
    RegisterEditingClasses();
    SetClock(&zipClock);
    world->SetUID("TESTER");
    window = new TZipWindow;
    world->GetObjectModel()->AddElement(window);
    la = layer("LA");
    lb = layer("LB");
    a = feature(la, {{20, 50}, {35, 52}, {50, 48}, {65, 51}, {80, 50}});
    down1 = feature(la, {{20, 50}, {20, 20}});
    down2 = feature(la, {{80, 20}, {80, 50}});
    b = feature(lb, {{20, 51}, {30, 55}, {45, 56}, {60, 54}, {79, 52}});
    device = new TBitmapDevice;
    device->SetBitmap(&bitmap);
    device->GetProjection()->ChangeProjection({50, 50}, device->GetPage()->GetHRes(),
                                              device->GetPage());
    zip = As<TLineBorderZip>(CreateElementByClassName("TLineBorderZip"));
    window->AddElement(zip);
    zip->SetDevice(device);
    zip->SetPixelTolerance(3);
    zip->SetLevelName("ObjectModel.LA");
    zip->SetLevel1Name("ObjectModel.LB");
    zip->On_Activate();
    run();
  }
  void TearDown() override {
    SetClock(nullptr);
    SetWorld(nullptr);
    ToolTest::TearDown();
  }
  TPolyLineCollection* layer(const std::string& name) {
    auto* l = new TPolyLineCollection;
    l->SetName(name);
    world->GetObjectModel()->AddElement(l);
    return l;
  }
  static TGeometryElement* feature(TPolyLineCollection* into, const ZipPoints& points) {
    auto* line = new TPolyLineElement;
    for (auto [x, y] : points) line->AddXY(x, y);
    line->RecalculateRect();
    auto* f = new TGeometryElement;
    f->SetGeometry(line);
    into->AddAndUpdateRect(f);
    return f;
  }
  static void run() {
    for (int i = 0; i < 50 && PendingMessageCount() > 0; ++i) ProcessMessages();
  }
  void mouse(int32_t number, int x, int y, TMouseButton button = mbLeft) {
    TNelpaMouseEvent::CreateAll(number, window, zip, 0, button, x, y, true)->Post();
    run();
  }
  // A pick at the model point.
  void pick(double x, double y) {
    mouse(tm_MouseMove, static_cast<int>(x), static_cast<int>(100 - y));
    mouse(tm_MouseUp, static_cast<int>(x), static_cast<int>(100 - y));
  }
  static ZipPoints vertices(TGeometryElement* f) {
    ZipPoints v;
    auto* line = As<TPolyElement>(f->GetGeometry());
    for (int i = 0; i < line->GetCoordsCount(); ++i) v.emplace_back(line->GetX(i), line->GetY(i));
    return v;
  }
  size_t modelChanges() const {
    size_t n = 0;
    for (int32_t x : Numbers()) n += x == tm_ModelChanged;
    return n;
  }

  TBitmap bitmap{100, 100};
  TZipWindow* window = nullptr;
  TPolyLineCollection* la = nullptr;
  TPolyLineCollection* lb = nullptr;
  TGeometryElement *a = nullptr, *down1 = nullptr, *down2 = nullptr, *b = nullptr;
  TBitmapDevice* device = nullptr;
  TLineBorderZip* zip = nullptr;
};

TEST_F(LineBorderZip, TheSameLinesWhicheverEndIsPickedFirst) {
  struct Case {
    const char* name;
    // Start on A, start on B, end on A, end on B.
    ZipPoints picks;
    ZipPoints expected;
    bool nodesMove;
  };
  const ZipPoints byNodes{{20, 51}, {30, 55}, {45, 56}, {60, 54}, {79, 52}};
  const ZipPoints byVertices{{20, 50}, {30, 55}, {45, 56}, {60, 54}, {80, 50}};
  const Case cases[] = {
      {"nodes, start first", {{20, 50}, {20, 51}, {80, 50}, {79, 52}}, byNodes, true},
      {"nodes, end first", {{80, 50}, {79, 52}, {20, 50}, {20, 51}}, byNodes, true},
      {"vertices, start first", {{35, 52}, {30, 55}, {65, 51}, {60, 54}}, byVertices, false},
      {"vertices, end first", {{65, 51}, {60, 54}, {35, 52}, {30, 55}}, byVertices, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    for (size_t i = 0; i < c.picks.size(); ++i) {
      pick(c.picks[i].first, c.picks[i].second);
      EXPECT_EQ(zip->GetSelStatus(), static_cast<int32_t>(i + 2));
    }
    mouse(tm_MouseMove, 50, 50);
    EXPECT_EQ(zip->GetCursorIndex(), 11);
    mouse(tm_MouseUp, 50, 50);
    EXPECT_EQ(vertices(a), c.expected);
    EXPECT_EQ(vertices(b), byNodes);
    // The lines at the moved nodes follow; their other ends stay.
    EXPECT_EQ(vertices(down1), (ZipPoints{c.nodesMove ? std::pair<double, double>{20, 51}
                                                      : std::pair<double, double>{20, 50},
                                          {20, 20}}));
    EXPECT_EQ(vertices(down2), (ZipPoints{{80, 20},
                                          c.nodesMove ? std::pair<double, double>{79, 52}
                                                      : std::pair<double, double>{80, 50}}));
    EXPECT_EQ(a->GetTimeStamp(), 46002.5);
    EXPECT_EQ(a->GetUID(), "TESTER");
    EXPECT_FALSE(a->GetUUID().empty());
    EXPECT_EQ(b->GetTimeStamp(), 0);
    EXPECT_EQ(modelChanges(), 1u);
    EXPECT_EQ(window->reviews, 1);
    EXPECT_EQ(zip->GetSelStatus(), 1);
  }
}

TEST_F(LineBorderZip, InvalidPicksAreRefusedAndARightClickStartsAgain) {
  pick(20, 50);
  EXPECT_EQ(zip->GetSelStatus(), 2);
  // Step 2 only looks at the template's set.
  mouse(tm_MouseMove, 65, 49);
  EXPECT_EQ(zip->GetSelEStatus(), ness_None);
  pick(20, 51);
  // A node that no line joins to the start node is refused.
  mouse(tm_MouseMove, 80, 80); // model (80, 20): the far end of the second line down
  EXPECT_EQ(zip->GetCursorIndex(), 10);
  mouse(tm_MouseUp, 80, 80);
  // One joined to it directly is taken.
  mouse(tm_MouseMove, 20, 80);
  EXPECT_EQ(zip->GetCursorIndex(), 7);
  EXPECT_EQ(zip->GetSelStatus(), 3);
  mouse(tm_MouseUp, 50, 50, mbRight);
  EXPECT_EQ(zip->GetSelStatus(), 1);
  EXPECT_EQ(zip->GetL1(), nullptr);
}

TEST_F(LineBorderZip, ATemplateOnTheChangedLineItselfIsReadBeforeTheChange) {
  // Both sets are layer LA: the template may be a stretch of the changed line.
  zip->On_DeActivate();
  zip->SetLevel1Name("ObjectModel.LA");
  zip->On_Activate();
  run();
  pick(35, 52); // vertex 1 of A
  pick(65, 51); // the template starts at its vertex 3
  pick(65, 51); // the stretch ends at vertex 3
  pick(35, 52); // and the template at vertex 1
  ASSERT_EQ(zip->GetSelStatus(), 5);
  mouse(tm_MouseUp, 50, 50);
  EXPECT_EQ(vertices(a), (ZipPoints{{20, 50}, {65, 51}, {50, 48}, {35, 52}, {80, 50}}));
}

} // namespace
} // namespace kuv
