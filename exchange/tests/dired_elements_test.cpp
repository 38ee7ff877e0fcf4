// The DireD features: attributes by name, the text's start point and sentence.
#include "exchange/dired_elements.h"

#include "exchange/register_classes.h"
#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/class_registry.h"
#include "model/property_access.h"
#include "model/property_sets.h"
#include "model/register_classes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kuv {
namespace {

// Registration runs before every test in the same process, so the three functions have to tolerate
// being called again. CreateElementByClassName depends on it to find classes by name.
class DiredElementsTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterExchangeClasses();
  }
};

// Values go in as strings and are checked in the typed fields, so the test covers both the
// property names and the conversion. It runs over all four classes because each must offer the
// same shared attributes.
TEST_F(DiredElementsTest, AttributesByNameOnEveryFeatureClass) {
  for (const char* name :
       {"TDiredPointElement", "TDiredLineElement", "TDiredAreaElement", "TDiredTextElement"}) {
    auto* feature = As<TDireDElement>(CreateElementByClassName(name));
    ASSERT_NE(feature, nullptr) << name;
    feature->SetPropertyStringByName("Cislo", "70001");
    feature->SetPropertyStringByName("Druh", "12");
    feature->SetPropertyStringByName("Barva", "-2");
    feature->SetPropertyStringByName("Znacka", "1234");
    feature->SetPropertyStringByName("Symbol", "2005");
    feature->SetPropertyStringByName("Presnost", "3");
    EXPECT_EQ(feature->GetPropertyStringByName("Barva"), "-2") << name;
    EXPECT_EQ(feature->FZnacka, 1234) << name;
    EXPECT_EQ(feature->FSymbol, 2005) << name;
    EXPECT_EQ(feature->FPresnost, 3) << name;
    // The number is the space id, the kind the group.
    EXPECT_EQ(feature->GetSpaceID(), 70001) << name;
    EXPECT_EQ(feature->GetGroup(), 12) << name;
    // Works in the other direction too: setting the group changes what Druh reads.
    feature->SetGroup(7);
    EXPECT_EQ(feature->GetPropertyStringByName("Druh"), "7") << name;
    // Nothing else holds the created feature, so the test frees it.
    delete feature;
  }
}

TEST_F(DiredElementsTest, StartPointIsCreatedOnFirstReadAndOwned) {
  TDiredTextElement text;
  // No point has been set, so the getter creates one at 0, 0 and keeps it. The next read must
  // return the same pointer, not another new point.
  TCoordinate* point = text.GetStartPoint();
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->GetX(), 0);
  EXPECT_EQ(point->GetY(), 0);
  EXPECT_EQ(text.GetStartPoint(), point);
  auto* moved = new T2DCoordinate(10, 20);
  // The feature takes ownership of moved. The pointer in point is dangling from here on and must
  // not be used.
  text.SetStartPoint(moved); // the first point is freed
  EXPECT_EQ(GetPropObjectByName(&text, "StartPoint"), moved);
  // Setting the point already held must not free it. A setter that deletes the old point without
  // comparing pointers would leave the feature with freed memory, which the next read would touch.
  text.SetStartPoint(moved);
  EXPECT_EQ(text.GetStartPoint()->GetY(), 20);
}

// The sentence lives in the geometry, not in the feature. With a point geometry, or none, the
// written text is dropped without an error and reads back empty.
TEST_F(DiredElementsTest, TextIsTheTextGeometrysSentence) {
  struct Case {
    const char* geometry;
    std::string written, read;
  };
  const std::vector<Case> cases = {
      {"TTextElement", "Lesní cesta", "Lesní cesta"},
      {"TPointElement", "Lesní cesta", ""},
      {"", "Lesní cesta", ""},
  };
  for (const Case& c : cases) {
    TDiredTextElement text;
    // An empty class name stands for a feature left without geometry.
    if (*c.geometry) text.SetGeometry(As<TGeometry>(CreateElementByClassName(c.geometry)));
    text.SetPropertyStringByName("Text", c.written);
    EXPECT_EQ(text.GetPropertyStringByName("Text"), c.read) << c.geometry;
  }
}

TEST_F(DiredElementsTest, TextSettingsByName) {
  TDiredTextElement text;
  text.SetPropertyStringByName("CodePage", "cpWindows");
  text.SetPropertyStringByName("DiredFont", "2");
  text.SetPropertyStringByName("TextMode", "1");
  text.SetPropertyStringByName("Height", "30");
  text.SetPropertyStringByName("Direction", "-2");
  EXPECT_EQ(text.FCodePage, TCodePage::cpWindows);
  EXPECT_EQ(text.GetPropertyStringByName("CodePage"), "cpWindows");
  EXPECT_EQ(text.FDiredFont, 2);
  EXPECT_EQ(text.FTextMode, 1);
  EXPECT_DOUBLE_EQ(text.FHeight, 30);
  EXPECT_DOUBLE_EQ(text.FDirection, -2);
  // Was never set above, so it shows the default.
  EXPECT_EQ(text.FWidthCoef, 0);
  // Two flags are combined to check that a set survives the trip through its string form; the
  // format of that string is not fixed here.
  text.FTextAtrib = kTextT30 | kTextZmena;
  TDiredTextElement copy;
  copy.SetPropertyStringByName("TextAtrib", text.GetPropertyStringByName("TextAtrib"));
  EXPECT_EQ(copy.FTextAtrib, kTextT30 | kTextZmena);
}

TEST_F(DiredElementsTest, ObjectTypesLengthsAndHectares) {
  TDiredLineElement line;
  EXPECT_EQ(line.GetPropertyStringByName("ObjectType"), "L");
  // ObjectType follows the feature class, while PhysicalObjectType follows the geometry and is a
  // blank until there is one.
  EXPECT_EQ(line.GetPropertyStringByName("PhysicalObjectType"), " ");
  EXPECT_EQ(line.GetDelka(), 0);
  auto* poly = new TPolyLineElement;
  poly->AddXY(0, 0);
  poly->AddXY(3, 4);
  line.SetGeometry(poly);
  // The points 0, 0 and 3, 4 give sqrt(9 + 16) = 5.
  EXPECT_DOUBLE_EQ(line.GetDelka(), 5);
  EXPECT_EQ(line.GetPropertyStringByName("PhysicalObjectType"), "L");

  TDiredAreaElement area;
  EXPECT_EQ(area.GetHektars(), 0);
  auto* square = new TAreaElement;
  // The sides are 100 and 250, so the area is 25000 square metres, or 2.5 hectares. The ring is
  // not closed by repeating the first point, and the result must be positive for this direction of
  // travel.
  for (auto [x, y] : {std::pair{0.0, 0.0}, {0.0, 250.0}, {100.0, 250.0}, {100.0, 0.0}})
    square->AddXY(x, y);
  area.SetGeometry(square);
  EXPECT_DOUBLE_EQ(area.GetHektars(), 2.5);
  EXPECT_EQ(area.GetPropertyStringByName("ObjectType"), "P");
  area.SetPropertyStringByName("PaterNo", "7");
  EXPECT_EQ(area.FPaterNo, 7);

  // A point feature whose geometry is a text reports both letters apart.
  TDiredPointElement point;
  point.SetGeometry(new TTextElement);
  EXPECT_EQ(point.GetPropertyStringByName("ObjectType"), "B");
  EXPECT_EQ(point.GetPropertyStringByName("PhysicalObjectType"), "T");
  // A name that is neither a property nor a row field changes nothing.
  point.SetPropertyStringByName("NIKDE", "1");
  EXPECT_EQ(point.GetPropertyStringByName("NIKDE"), "");
  EXPECT_EQ(point.GetDBFName(), "");
  EXPECT_EQ(point.GetDBFTable(), nullptr);
}

// An export feature looks up names it does not have in the properties given to
// SetExportProperties. These belong to local variables here, so the export feature must not free
// them.
TEST_F(DiredElementsTest, ExportFeaturesTakeMissingValuesFromTheirProperties) {
  TDiredAreaElement source;
  source.FDruh = 12;
  auto* attributes = new TDynamicProperties;
  attributes->SetPropertyStringByName("POROST", "12A3");
  source.SetProperties(attributes);
  TDiredExportAreaElement exported;
  // Until a source is set, the feature counts as its own source, so callers get a usable element
  // and not null.
  EXPECT_EQ(exported.GetSourceDiredElement(), &exported);
  exported.SetExportProperties(&source);
  EXPECT_EQ(exported.GetSourceDiredElement(), &source);
  EXPECT_EQ(exported.GetPropertyStringByName("POROST"), "12A3");
  TDiredExportPointElement point;
  TDynamicProperties plain;
  plain.SetPropertyStringByName("VYSKA", "310");
  point.SetExportProperties(&plain);
  // Plain properties can supply values but are no DireD element, so the point remains its own
  // source.
  EXPECT_EQ(point.GetSourceDiredElement(), &point);
  EXPECT_EQ(point.GetPropertyStringByName("VYSKA"), "310");
}

} // namespace
} // namespace kuv
