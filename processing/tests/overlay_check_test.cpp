// The area overlay check: whole, partial, internal and related overlaps, reported on the
// feature met later in the walking order.
#include "processing/checks/overlay_check.h"

#include "geometry/composite_geometries.h"
#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "platform/tests/growth.h"
#include "processing/register_classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kuv {
namespace {

struct OverlayRect {
  double minX, minY, maxX, maxY;
};

// The reference (label) point of the area in its middle, the area left in place.
void overlayCentre(TAreaElement* area) {
  area->GetRefCoords()->SetX(0.5);
  area->GetRefCoords()->SetY(0.5);
}

TAreaElement* overlayArea(const OverlayRect& r) {
  auto* area = new TAreaElement;
  area->AddXY(r.minX, r.minY);
  area->AddXY(r.maxX, r.minY);
  area->AddXY(r.maxX, r.maxY);
  area->AddXY(r.minX, r.maxY);
  return area;
}

// A feature: one rectangle is a plain area, more make a multi-area. Not
// centred, the reference points stay where an import leaves them, on the
// lower left corner.
void overlayFeature(TEntity* layer, const std::string& name, const std::vector<OverlayRect>& parts,
                    bool centred = true) {
  auto* feature = new TGeometryElement;
  feature->SetName(name);
  if (parts.size() == 1) {
    TAreaElement* area = overlayArea(parts[0]);
    if (centred) overlayCentre(area);
    feature->SetGeometry(area);
  } else {
    auto* multi = new TMultiAreaElement;
    for (const OverlayRect& r : parts) multi->AddElement(overlayArea(r));
    multi->ResetAndUpdate();
    feature->SetGeometry(multi);
    // The reference (label) point of each part in its middle.
    for (int i = 0; centred && i < multi->Count(); ++i)
      overlayCentre(static_cast<TAreaElement*>(multi->At(i)));
  }
  layer->AddElement(feature);
}

struct OverlayCase {
  const char* name;
  std::vector<std::pair<std::string, std::vector<OverlayRect>>> features;
  bool down;
  bool relations;
  std::vector<std::string> errors; // the names of the error elements, sorted
};

class OverlayCheck : public ::testing::TestWithParam<OverlayCase> {
protected:
  void SetUp() override { RegisterProcessingClasses(); }
};

std::vector<std::string> overlayErrors(TCheckTool& check) {
  std::vector<std::string> names;
  if (!check.GetHasErrors()) return names;
  for (int i = 0; i < check.GetErrors()->Count(); ++i)
    names.push_back(check.GetErrors()->At(i)->GetName());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_P(OverlayCheck, ReportsTheLaterFeature) {
  const OverlayCase& c = GetParam();
  TAreaCollection layer;
  for (const auto& [name, parts] : c.features) overlayFeature(&layer, name, parts);
  TCheck_ARE_Overlay check;
  check.SetAreas(&layer);
  check.SetDown(c.down);
  check.SetRelations(c.relations);
  check.SetCreateErrorElements(true);
  check.SetErrorCode(8000);
  check.DoIt();
  EXPECT_EQ(overlayErrors(check), c.errors);
  check.DoIt();
  EXPECT_EQ(overlayErrors(check), c.errors) << "a second run records nothing new";
}

const OverlayRect kSquare{0, 0, 10, 10};
// A strip across the square whose reference points all lie outside it, and
// none of the square's inside the strip.
const OverlayRect kStrip{6, -5, 8, 30};

const OverlayCase overlayCases[] = {
    {"SameOutline",
     {{"A", {kSquare}}, {"B", {kSquare}}},
     false,
     false,
     {"B  úplný externí překryv!"}},
    {"SameOutlineDown",
     {{"A", {kSquare}}, {"B", {kSquare}}},
     true,
     false,
     {"A  úplný externí překryv!"}},
    {"Apart", {{"A", {kSquare}}, {"B", {{20, 0, 30, 10}}}}, false, true, {}},
    {"InternalRepeat",
     {{"M", {kSquare, kSquare, {40, 0, 50, 10}}}},
     false,
     false,
     {"M interní překryv!"}},
    {"PartialMulti",
     {{"A", {kSquare}}, {"M", {{2, 2, 4, 4}, {40, 0, 50, 10}}}},
     false,
     false,
     {"M  částečný externí překryv!"}},
    {"WholeMulti",
     {{"A", {kSquare}}, {"M", {{2, 2, 4, 4}, {5, 5, 8, 8}}}},
     false,
     false,
     {"M  úplný externí překryv!", "M  úplný externí překryv!"}},
    {"CrossingWithoutRelations", {{"A", {kSquare}}, {"B", {kStrip}}}, false, false, {}},
    {"CrossingWithRelations",
     {{"A", {kSquare}}, {"B", {kStrip}}},
     false,
     true,
     {"B  rel externí překryv!"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, OverlayCheck, ::testing::ValuesIn(overlayCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A layer imported twice: the copies lie on each other though their
// reference points, on their borders, hit nothing; the first of a pile
// reports the rest.
TEST_F(OverlayCheck, CopiesAreFoundWhereverTheirReferencePointsLie) {
  struct TRow {
    const char* Case;
    std::vector<std::pair<std::string, std::vector<OverlayRect>>> Features;
    bool Down, Relations;
    std::vector<std::string> Errors;
  };
  const std::vector<TRow> rows = {
      {"three copies",
       {{"A", {kSquare}}, {"B", {kSquare}}, {"C", {kSquare}}},
       false,
       false,
       {"B  úplný externí překryv!", "C  úplný externí překryv!"}},
      {"down", {{"A", {kSquare}}, {"B", {kSquare}}}, true, false, {"A  úplný externí překryv!"}},
      {"with relations",
       {{"A", {kSquare}}, {"B", {kSquare}}},
       false,
       true,
       {"B  rel externí překryv!"}},
      {"multi-area copies",
       {{"M", {kSquare, {40, 0, 50, 10}}}, {"N", {kSquare, {40, 0, 50, 10}}}},
       false,
       false,
       {"N  úplný externí překryv!", "N  úplný externí překryv!"}},
      {"a part repeated", {{"M", {kSquare, kSquare}}}, false, false, {"M interní překryv!"}},
      {"a corner apart", {{"A", {kSquare}}, {"B", {{0, 0, 10, 10.5}}}}, false, false, {}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Case);
    TAreaCollection layer;
    for (const auto& [name, parts] : row.Features) overlayFeature(&layer, name, parts, false);
    auto* first = As<TGeometryElement>(layer.At(0))->GetGeometry();
    ASSERT_EQ(first->GetX(), first->GetMinX()) << "the reference point on the border";
    TCheck_ARE_Overlay check;
    check.SetAreas(&layer);
    check.SetDown(row.Down);
    check.SetRelations(row.Relations);
    check.SetCreateErrorElements(true);
    check.DoIt();
    EXPECT_EQ(overlayErrors(check), row.Errors);
  }
}

// Copies are met once each: the time grows with their number, not with its
// square.
TEST_F(OverlayCheck, APileOfCopiesIsCheckedInTimeAlongItsSize) {
  const double growth = test::FourfoldGrowth(
      [](int n) {
        TAreaCollection layer;
        for (int i = 0; i < n; ++i) overlayFeature(&layer, "A", {kSquare}, false);
        TCheck_ARE_Overlay check;
        check.SetAreas(&layer);
        check.SetCreateErrorElements(true);
        const double seconds = test::ProcessorSeconds([&] { check.DoIt(); });
        EXPECT_EQ(check.GetErrors()->Count(), n - 1);
        return seconds;
      },
      1000);
  EXPECT_LT(growth, 9);
}

TEST_F(OverlayCheck, ErrorElementsShareTheOverlappingGeometryAndLeaveTheLayerWhole) {
  TAreaCollection layer;
  overlayFeature(&layer, "A", {kSquare});
  overlayFeature(&layer, "B", {kSquare});
  TCheck_ARE_Overlay check;
  check.SetAreas(&layer);
  check.SetCreateErrorElements(true);
  check.DoIt();
  ASSERT_TRUE(check.GetHasErrors());
  auto* error = As<TErrorGeometryElement>(check.GetErrors()->At(0));
  EXPECT_EQ(error->GetGeometry(), As<TGeometryElement>(layer.At(1))->GetGeometry());
  EXPECT_EQ(layer.Count(), 2);

  TCheck_ARE_Overlay silent;
  silent.SetAreas(&layer);
  silent.DoIt();
  EXPECT_FALSE(silent.GetHasErrors()) << "without CreateErrorElements nothing is recorded";
}

} // namespace
} // namespace kuv
