// Tests of the registration of every class: each library's classes are creatable by name.
#include "app/all_classes.h"

#include "model/class_registry.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

// Checks the class registry as it stands after RegisterAllClasses, by looking up class names and
// expecting either an entry or null. Each test makes the registration call itself, so it passes
// alone or after the others in one process; this relies on repeated registration being harmless,
// which the last test checks by count. The name lists are samples, so a class absent from them is
// simply not checked.
TEST(AllClasses, RegistersAClassOfEveryLibrary) {
  RegisterAllClasses();
  // EXPECT_NE does not stop the test, so one run reports every missing class; the streamed name is
  // what tells the loop's failures apart.
  for (const char* name : {"TWorld", "TTool", "TCommandLine", "TAllSelector", "TCreateElement",
                           "TFree_", "TPolyLineElement", "TQTree", "TProgressMonitor",
                           "TTextProtocol", "TColorPalette", "TRGB_Color"})
    EXPECT_NE(GetRegisteredClass(name), nullptr) << name;
}

TEST(AllClasses, RegistersTheFeaturesAndTheirRenderers) {
  RegisterAllClasses();
  for (const char* name : {"TDireDElement",
                           "TDiredPointElement",
                           "TDiredLineElement",
                           "TDiredAreaElement",
                           "TDiredTextElement",
                           "Tgis_ForestUnit",
                           "Tgis_LS",
                           "Tgis_Oddeleni",
                           "Tgis_Porost",
                           "Tgis_PorostniSkupina",
                           "Tgis_UserAreaElement",
                           "TTEZPlocha",
                           "TSRFPlocha",
                           "Tgis_LT",
                           "Tgis_Katastr",
                           "Tgis_SkupinaParcel",
                           "Tgis_Parcela",
                           "Tgis_ParcelaCast",
                           "TGeometryAreaElementInterpret",
                           "Tgis_LSInterpret",
                           "Tgis_OddeleniInterpret",
                           "Tgis_PorostInterpret",
                           "Tgis_PorostniSkupinaInterpret",
                           "TSRFPlochaInterpret",
                           "TTezPlochaInterpret",
                           "Tgis_LTInterpret",
                           "Tgis_UserAreaElementInterpret",
                           "Tgis_KatastrInterpret",
                           "Tgis_SkupinaParcelInterpret",
                           "Tgis_ParcelaInterpret",
                           "Tgis_ParcelaCastInterpret",
                           "TPolyLineElementInterpret",
                           "TAreaElementInterpret",
                           "TAreaAsLineInterpret",
                           "TInterpretTopTextu",
                           "TInterpretTopBodu",
                           "TInterpretTopLinii",
                           "TInterpretTopPloch"})
    EXPECT_NE(GetRegisteredClass(name), nullptr) << name;
  // These names must stay unknown to the registry, so registering one of them fails here. For
  // example, Tgis_ForestUnit is expected above, while Tgis_ForestUnitInterpret must give null.
  for (const char* name : {"Tgis_ForestUnitInterpret", "Tgis_KatastralElementInterpret",
                           "Tgis_KatastralElement", "Tgis_ItemsForestUnit", "TInterpretTopObject"})
    EXPECT_EQ(GetRegisteredClass(name), nullptr) << name;
}

TEST(AllClasses, RegistersTheAnnotationsGridsAndConfigurableRenderers) {
  RegisterAllClasses();
  for (const char* name :
       {"TGeometryTextAnnotation", "TGeometryAnnotationCollection", "TAnnotationAbscissa", "TCross",
        "TLines", "TInterpretKrizku", "TLinesInterpret", "TGis_NoteInterpret",
        "TGeometryTextAnnotationInterpret", "TSelectedGeometryInterpret", "TGeneralInterpret",
        "TGeneralTextInterpret", "TGeneralFormatedTextBlockInterpret", "TFormatedTextBlock"})
    EXPECT_NE(GetRegisteredClass(name), nullptr) << name;
  // A close relative being registered does not imply these are: TSelectedGeometryInterpret is
  // expected above, TSelectedElementInterpret must give null.
  for (const char* name : {"TSelectedElementInterpret", "TGeneralColorInterpret",
                           "TGeneralXYInterpret", "TParagraphStyle"})
    EXPECT_EQ(GetRegisteredClass(name), nullptr) << name;
}

// The program makes its main tool through TMainTool::CreateWorld, not by class name, and a lookup
// of these three must give null.
TEST(AllClasses, LeavesTheMainToolsAndOptionsUnregistered) {
  RegisterAllClasses();
  for (const char* name : {"TOldMainTool", "TMainTool", "TOptions"})
    EXPECT_EQ(GetRegisteredClass(name), nullptr) << name;
}

TEST(AllClasses, RegisteringAgainAddsNoEntry) {
  RegisterAllClasses();
  // The count is taken after a first registration, because in a fresh process the registry may
  // still lack these classes before it. Only the second call is measured: an entry appended twice
  // raises the count, while one replaced in place would leave it equal and go unnoticed.
  const int count = NelpaClasses()->Count();
  RegisterAllClasses();
  EXPECT_EQ(NelpaClasses()->Count(), count);
}

} // namespace
} // namespace kuv
