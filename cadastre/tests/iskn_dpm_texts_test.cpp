// Texts of other map elements read from a cadastre exchange file alone: the kinds the filter
// knows become DireD texts measured by the stroke font and placed by their reference point, the
// others are listed once each.
#include "cadastre/iskn_builder.h"

#include "cadastre/register_classes.h"
#include "exchange/dired_elements.h"
#include "exchange/register_classes.h"
#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "mapsheets/register_classes.h"
#include "model/typed_values.h"
#include "symbology/register_classes.h"
#include "symbology/tests/font_test_support.h"

#include <cmath>
#include <fstream>
#include <numbers>

namespace kuv {
namespace {

class IsknDpmTextsTest : public test::FontTest {
protected:
  void SetUp() override {
    FontTest::SetUp();
    RegisterSymbologyClasses();
    RegisterExchangeClasses();
    RegisterMapsheetsClasses();
    RegisterCadastreClasses();
    // Texts in the Windows code page are lettered with the Latin-2 font.
    rootFile("Simp.LVF", test::StrokeFontBytes(test::SampleFont()));
    // Kind 12 is lettered 20 m high: "IL" is then 20 m wide.
    symbolFile(
        "Styly.txt",
        "[STYL]\r\nNAZEV=Parcela\r\nDRUH=12\r\nREZIM=METRY\r\nVYSKA=20\r\nSIRKA=1\r\n[END]\r\n");
    device = new test::TRecordingDevice;
  }
  void TearDown() override {
    delete tool;
    delete layer;
    delete device;
    FontTest::TearDown();
  }
  // Reads the file in the DPM mode with the filter "5" → kind 12.
  void Read(const std::string& content) {
    const std::string path = root + "dpm.vfk";
    std::ofstream(path, std::ios::binary) << content;
    layer = new TOwnerEntity;
    auto* filter = new TOwnerEntity;
    auto* five = new TStringElement;
    five->SetName("5");
    five->SetAsInteger(12);
    filter->AddElement(five);
    tool = new TCreateParcelModelFromISKN;
    tool->FDPMOnly = true;
    tool->SetDPMTextLayer(layer);
    tool->SetDPMTextFilter(filter);
    tool->SetDevice(device);
    tool->FFileName = path;
    tool->FWithOutDialog = true;
    tool->DoIt();
    ProcessMessages();
  }

  test::TRecordingDevice* device = nullptr;
  TCreateParcelModelFromISKN* tool = nullptr;
  TOwnerEntity* layer = nullptr;
};

TEST_F(IsknDpmTextsTest, KnownKindsBecomePlacedTextsAndTheOthersAreListedOnce) {
  // Model coordinates are the file's negated: Y = -100, X = -200 is the point (100, 200).
  Read("&HVERZE;\"3.0\"\r\n&HCODEPAGE;\"EE8MSWIN1250\"\r\n"
       "&BDPM;ID N30;DPM_TYPE T3;SOURADNICE_Y N10.2;SOURADNICE_X N10.2;TEXT T255;"
       "TYPPPD_KOD N10;VZTAZNY_BOD N2;UHEL N6.2\r\n"
       "&DDPM;1;\"TPP\";-100;-200;\"IL\";5;1;0\r\n"
       "&DDPM;2;\"TPP\";-100;-200;\"IL\";5;3;0\r\n"
       "&DDPM;3;\"TPP\";-100;-200;\"IL\";5;8;100\r\n"
       "&DDPM;4;\"TPP\";-100;-200;\"IL\";99;1;0\r\n"
       "&DDPM;5;\"XXX\";-100;-200;\"IL\";5;1;0\r\n"
       "&DDPM;6;\"TPP\";-100;-200;\"IL\";42;1;0\r\n"
       "&DDPM;7;\"TPP\";-100;-200;\"IL\";99;1;0\r\n"
       "&K\r\n");
  ASSERT_EQ(tool->GetError(), 0);
  ASSERT_EQ(layer->Count(), 3);
  struct Case {
    double x, y, direction;
  };
  // Reference 1 leaves the point, 3 moves it a width left, 8 half a width
  // and half a height; 100 gradians are a right angle.
  const Case cases[] = {{100, 200, 0}, {80, 200, 0}, {90, 190, std::numbers::pi / 2}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    auto* text = As<TDiredTextElement>(layer->At(i));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->FDruh, 12);
    EXPECT_EQ(text->FBarva, 13);
    EXPECT_EQ(text->FTextAtrib, 10);
    EXPECT_EQ(text->FCodePage, TCodePage::cpWindows);
    EXPECT_EQ(text->GetText(), "IL");
    EXPECT_NEAR(text->FHeight, 20, 1e-9);
    EXPECT_NEAR(text->FDirection, cases[i].direction, 1e-12);
    EXPECT_NEAR(text->GetStartPoint()->GetX(), cases[i].x, 1e-9);
    EXPECT_NEAR(text->GetStartPoint()->GetY(), cases[i].y, 1e-9);
  }
  TEntity* errors = tool->GetDPMTextErr();
  ASSERT_NE(errors, nullptr);
  ASSERT_EQ(errors->Count(), 2);
  EXPECT_EQ(errors->At(0)->GetName(), "42");
  EXPECT_EQ(errors->At(1)->GetName(), "99");
}

} // namespace
} // namespace kuv
