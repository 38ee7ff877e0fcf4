// The VS 1 hatch layer: stand names read by their parts, and the hatched areas made for the
// rebuilt areas of the selected stands and of the hatched areas in them.
#include "processing/areas/vs1_layer.h"

#include "exchange/dired_elements.h"
#include "exchange/register_classes.h"
#include "forest/forest_areas.h"
#include "forest/register_classes.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "platform/ui_service.h"
#include "processing/register_classes.h"
#include "symbology/label_points.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kuv {
namespace {

// The hatch of a feature: its Znacka + 100, none for a feature named "none".
class HatchOfFeature : public TResultTool {
public:
  void DoIt() override {
    TElement* input = GetInput();
    SetResult(!input || input->GetName() == "none"
                  ? "0"
                  : std::to_string(input->GetPropertyLongIntByName("Znacka") + 100));
  }
};

// The hatch of a half stand.
class HalfHatch : public TResultTool {
public:
  void DoIt() override { SetResult("9"); }
};

class VS1Layer : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterProcessingClasses();
    RegisterExchangeClasses();
    RegisterForestClasses();
    RegisterLabelPointClasses();
    SetUserInterface(&ui);
  }
  void TearDown() override {
    result.FreeAll();
    srf.FreeAll();
    stands.FreeAll();
    SetUserInterface(nullptr);
  }
  static TPolyLineAreaElement* box(double x0, double y0, double x1, double y1) {
    auto* line = new TPolyLineElement;
    for (auto [x, y] :
         std::vector<std::pair<double, double>>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}})
      line->AddXY(x, y);
    auto* a = new TPolyLineAreaElement;
    a->AddPolyLine(line, true);
    a->ResetAndUpdate();
    a->SetAbsRef((x0 + x1) / 2, (y0 + y1) / 2);
    return a;
  }
  // A hatched area of that hatch over the box.
  void hatched(int znacka, double x0, double y0, double x1, double y1) {
    auto* f = new TSRFPlocha;
    f->FZnacka = znacka;
    f->SetGeometry(box(x0, y0, x1, y1));
    srf.AddAndUpdateRect(f);
  }
  // The tool run over the stands and hatched areas with the hatch tools of the tests.
  void run(TCreate1VSLayer& tool) {
    tool.SetDETLayer(&stands);
    tool.SetSRFLayer(&srf);
    tool.SetLayer(&result);
    tool.SetTab1(new HatchOfFeature);
    tool.SetTab2(new HalfHatch);
    tool.DoIt();
  }
  // The area of the new hatched areas by hatch; each has colour 14.
  std::map<int, double> areaByHatch() {
    std::map<int, double> byHatch;
    for (int i = 0; i < result.Count(); ++i) {
      auto* hatch = As<TSRFPlocha>(result.At(i));
      auto* area = hatch ? As<TAreaElement>(hatch->GetGeometry()) : nullptr;
      EXPECT_NE(area, nullptr);
      if (!area) continue;
      EXPECT_EQ(hatch->FBarva, 14);
      byHatch[hatch->FZnacka] += area->GetArea();
    }
    return byHatch;
  }
  void stand(const std::string& name, double x0, int znacka = 3, int barva = 2) {
    auto* f = new TDiredAreaElement;
    f->SetName(name);
    f->FZnacka = static_cast<int16_t>(znacka);
    f->FBarva = static_cast<int16_t>(barva);
    f->SetGeometry(box(x0, 0, x0 + 10, 10));
    stands.AddAndUpdateRect(f);
  }

  THeadlessUserInterface ui;
  TAreaCollection stands;
  TAreaCollection srf;
  TAreaCollection result;
};

TEST_F(VS1Layer, StandNamesByTheirParts) {
  struct Case {
    const char* name;
    int baseValue;
    bool one;
    bool half;
  };
  const std::vector<Case> cases = {
      {"1", 0, true, false},         {"2/1", 0, true, true},  {"1a/2b", 0, true, true},
      {"3", 0, false, false},        {"12", 0, false, false}, {"11/12", 10, true, true},
      {"5", 10, false, false},       {" 1 ", 0, true, false}, {"a1", 0, false, false},
      {"3/4/5/6/1", 0, true, false}, {"1B", 0, true, false},  {"", 0, false, false},
  };
  for (const Case& c : cases) {
    TCreate1VSLayer tool;
    tool.SetBaseValue(c.baseValue);
    bool half = false;
    EXPECT_EQ(tool.VS1(c.name, half), c.one) << '"' << c.name << '"';
    EXPECT_EQ(half, c.half) << '"' << c.name << '"';
  }
}

TEST_F(VS1Layer, HatchedAreasOfTheSelectedStands) {
  stand("1", 0);
  stand("2/1", 20);
  stand("1a/2b", 40);
  stand("3", 60);
  stand("12", 80);
  stand("none", 100);
  stand("1", 120, 1, 5); // symbol 1 in another colour than 14: passed over
  // A hatched area inside the first stand, and one of the half stand.
  hatched(50, 2, 2, 6, 6);
  hatched(60, 42, 2, 46, 6);
  TCreate1VSLayer tool;
  run(tool);
  EXPECT_EQ(tool.GetL1()->Count(), 4);
  EXPECT_EQ(tool.GetL12()->Count(), 2) << "2/1 and 1a/2b";
  EXPECT_EQ(tool.GetL1_SRF()->Count(), 2);
  EXPECT_EQ(tool.GetL12_SRF()->Count(), 1);
  // Stand "1": its area outside the hatched area (103) and the hatched area (150); the half
  // stands "2/1" and "1a/2b", the hatched area in the latter too: the half hatch.
  EXPECT_EQ(areaByHatch(), (std::map<int, double>{{103, 84}, {150, 16}, {9, 200}}));
}

TEST_F(VS1Layer, HatchedAreasOutsideTheStandsOnlyWhenYellowAndSymbolOneInColour14) {
  for (bool yellow : {false, true}) {
    SCOPED_TRACE(yellow ? "OtherSRFYellow" : "no other hatched areas");
    result.FreeAll();
    srf.FreeAll();
    stands.FreeAll();
    stand("1", 0, 1, 14); // symbol 1 in colour 14: hatched as any other
    stand("3", 20);       // no VS 1 stand, with a hatched area in it
    hatched(50, 22, 2, 26, 6);
    TCreate1VSLayer tool;
    tool.SetOtherSRFYellow(yellow);
    run(tool);
    EXPECT_EQ(tool.GetL1_SRF()->Count(), yellow ? 1 : 0);
    EXPECT_EQ(tool.GetL12_SRF()->Count(), 0);
    if (yellow)
      EXPECT_EQ(areaByHatch(), (std::map<int, double>{{101, 100}, {150, 16}}));
    else
      EXPECT_EQ(areaByHatch(), (std::map<int, double>{{101, 100}}));
  }
}

} // namespace
} // namespace kuv
