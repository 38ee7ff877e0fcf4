// The standard renderer table: the renderer each element class gets, descendants taking their
// ancestor's, the raster row with the option RASTER, and NoRect handed to every renderer.
#include "symbology/renderer_table.h"

#include "app/all_classes.h"
#include "drawing/interpret.h"
#include "drawing/interpret_script.h"
#include "model/class_registry.h"
#include "model/element_ref.h"
#include "model/property_access.h"
#include "model/tests/tool_test_support.h"
#include "platform/process_switches.h"
#include "script/tests/pex_script_driver.h"
#include "shell/options.h"
#include "symbology/raster_engine.h"
#include "symbology/raster_interprets.h"
#include "symbology/tests/raster_test_engine.h"

#include <gtest/gtest.h>

#include <string>

namespace kuv {
namespace {

// A main tool with the program's options, so that RASTER can be read by name.
class TOptionsMainTool : public TTechnology {
  KUV_CLASS(TOptionsMainTool)
public:
  TElement* GetOptions() const { return FOptions.Get(); }
  // The previous options are freed before the new ones are stored and added as an element of the
  // tool. Null just leaves the tool without options.
  void SetOptions(TElement* value) {
    if (FOptions.Get()) FreeElement(FOptions.Get());
    FOptions = value;
    if (value) AddElement(value);
  }

private:
  TElementRef<TElement> FOptions;
};
// The property is typed as plain TElement, so the tool itself doesn't insist on a TOptions;
// rasterOptionOn supplies one.
KUV_IMPLEMENT_CLASS(TOptionsMainTool, TTechnology, "tests") {
  b.Object<TElement, &TOptionsMainTool::GetOptions, &TOptionsMainTool::SetOptions>("Options");
}

// Gives each test a new world without a main tool, and the raster switch off. World, switch and
// engine are set through free functions and would otherwise carry over from one test to the next,
// which is why TearDown resets them too.
class RendererTable : public test::ModelTest {
protected:
  void SetUp() override {
    ModelTest::SetUp();
    // The tests create elements and look up renderers by class name, so the classes must be
    // registered before a test body runs.
    RegisterAllClasses();
    world = new TWorld;
    SetWorld(world);
    SetRasterSwitch(false);
  }
  void TearDown() override {
    // RasterRowFollowsTheRasterOption registers an engine that lives on its own stack, so the
    // pointer must not stay set for later tests.
    SetRasterEngine(nullptr);
    SetRasterSwitch(false);
    // The world is withdrawn before it is deleted, so the current world never points to freed
    // memory.
    SetWorld(nullptr);
    delete world;
    ModelTest::TearDown();
  }
  // The main tool with options whose RASTER is on.
  void rasterOptionOn() {
    auto* tool = new TOptionsMainTool;
    tool->SetOptions(new TOptions);
    world->SetMainTool(tool);
    SetPropStringByName(tool->GetOptions(), "RASTER", "True");
    // A fatal failure here returns from this helper only; the calling test carries on.
    ASSERT_TRUE(RasterOptionOn());
  }
  // Runs the creator and returns the script it made. NoRect has to be set before DoIt, which
  // builds the table. The script outlives the creator, and the calling test deletes it.
  TInterpretScript* build(bool noRect = false) {
    auto* creator = new TUniversalDiredScriptCreator;
    creator->SetNoRect(noRect);
    creator->DoIt();
    auto* script = As<TInterpretScript>(creator->GetOutput());
    delete creator;
    return script;
  }
  // The class name of the renderer that the script gives an element of the
  // class; empty for none.
  static std::string rendererOf(TInterpretScript* script, const char* className) {
    TElement* element = CreateElementByClassName(className);
    // A class that can't be created gives "?" and not an empty string, so a check that expects no
    // renderer fails on a misspelt name instead of passing.
    if (!element) return "?";
    TInterpret* interpret = script->InterpretForElement(element);
    delete element;
    // The renderer belongs to the script and not to the element, so it can still be read after the
    // element is deleted.
    return interpret ? interpret->ClassType()->Name() : std::string();
  }

  TWorld* world = nullptr;
};

// Element class and the renderer the table gives it.
struct TRow {
  const char* element;
  const char* renderer;
};
// Read by two tests: one compares the renderer names, the other only uses the element classes to
// reach the renderers. Both skip a row whose element class isn't registered.
const TRow kTable[] = {
    {"TCross", "TInterpretKrizku"},
    {"TLines", "TLinesInterpret"},
    {"TDiredTextElement", "TInterpretTopTextu"},
    {"TTextCollection", "TInterpretTopTextu"},
    {"TDiredPointElement", "TInterpretTopBodu"},
    {"TPointCollection", "TInterpretTopBodu"},
    {"TDiredAreaElement", "TInterpretTopPloch"},
    {"TAreaCollection", "TInterpretTopPloch"},
    {"TDiredLineElement", "TInterpretTopLinii"},
    {"TPolyLineCollection", "TInterpretTopLinii"},
    {"TGeometryTextAnnotation", "TGeometryTextAnnotationInterpret"},
    {"Tgis_Note", "TGis_NoteInterpret"},
    {"Tgis_Parcela", "Tgis_ParcelaInterpret"},
    {"Tgis_ParcelaCast", "Tgis_ParcelaCastInterpret"},
    {"Tgis_SkupinaParcel", "Tgis_SkupinaParcelInterpret"},
    {"Tgis_LS", "Tgis_LSInterpret"},
    {"Tgis_Oddeleni", "Tgis_OddeleniInterpret"},
    {"Tgis_Porost", "Tgis_PorostInterpret"},
    {"Tgis_PorostniSkupina", "Tgis_PorostniSkupinaInterpret"},
    {"TSRFPlocha", "TSRFPlochaInterpret"},
    {"TTEZPlocha", "TTezPlochaInterpret"},
    {"Tgis_LT", "Tgis_LTInterpret"},
    {"TPolyLineElement", "TPolyLineElementInterpret"},
    {"TSHPAreaElement", "TSHPAreaElementInterpret"},
    {"TErrorGeometryElement", "TErrorGeometryElementInterpret"},
    {"TDesktop", "TDesktopInterpret"},
    {"TSMO_5", "TSMO_Interpret"},
    {"TGis_NelpaTilesLayer", "TGis_NelpaTilesLayerInterpret"},
    {"Tgis_WMSLayer", "Tgis_WMSLayerInterpret"},
    // Descendants take their nearest listed ancestor's renderer.
    {"Tgis_UserAreaElement", "Tgis_PorostniSkupinaInterpret"},
    {"TSMO_10", "TSMO_Interpret"},
    {"TSMO_25", "TSMO_Interpret"},
    {"TSMO", "TSMO_Interpret"},
};

TEST_F(RendererTable, EveryRowWhoseClassesAreRegistered) {
  TInterpretScript* script = build();
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(script->GetElementClass(), &TElement::StaticClass());
  for (const TRow& row : kTable) {
    SCOPED_TRACE(row.element);
    // Without this skip, an unregistered element would yield "?" and never match the expected
    // name.
    if (!GetRegisteredClass(row.element)) continue;
    // A row whose renderer is not registered yet is left out.
    const std::string expected = GetRegisteredClass(row.renderer) ? row.renderer : "";
    EXPECT_EQ(rendererOf(script, row.element), expected);
  }
  // The classes the table knows today, named so that none drops out unseen.
  for (const char* name : {"Tgis_Porost", "TTEZPlocha", "Tgis_Parcela", "TPolyLineElement",
                           "TSMO_5", "Tgis_UserAreaElement", "TGeometryTextAnnotation"})
    EXPECT_NE(rendererOf(script, name), "") << name;
  // Unlisted classes: the rectangle entities' node has no renderer.
  for (const char* name : {"TRectEntity", "TSMO_2", "TAreaElement", "TBMPFileElement", "TRaster"})
    EXPECT_EQ(rendererOf(script, name), "") << name;
  delete script;
}

// Finding a renderer and being accepted by it are separate steps: the lookup goes by ancestry and
// finds one for the user area, then IsItsClass turns that element down.
TEST_F(RendererTable, UserAreaGetsTheStandGroupRendererAndStaysUndrawn) {
  TInterpretScript* script = build();
  TElement* userArea = CreateElementByClassName("Tgis_UserAreaElement");
  TElement* group = CreateElementByClassName("Tgis_PorostniSkupina");
  TInterpret* interpret = script->InterpretForElement(userArea);
  ASSERT_NE(interpret, nullptr);
  // Compares pointers, so both classes must share one renderer object, not just two of the same
  // class.
  EXPECT_EQ(interpret, script->InterpretForElement(group));
  EXPECT_FALSE(interpret->IsItsClass(userArea));
  EXPECT_TRUE(interpret->IsItsClass(group));
  delete userArea;
  delete group;
  delete script;
}

TEST_F(RendererTable, RasterRowFollowsTheRasterOption) {
  test::TTestRasterEngine engine;
  // The option and engine flags are the setup before the build; renderer is the name expected for
  // TRaster, empty for none, and optionAfter is what RasterOptionOn must return once the table is
  // built.
  struct Case {
    const char* what;
    bool option, engine;
    const char* renderer;
    bool optionAfter;
  };
  // In the last case the helper first confirms that the option is on, then the build finds no
  // engine, so TRaster gets no renderer and the option reads false afterwards.
  const Case cases[] = {
      {"no main tool: off", false, true, "", false},
      {"on with an engine", true, true, "TRasterInterpret", true},
      {"on without an engine: switched off", true, false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.option) rasterOptionOn();
    // Option and engine must both be in place before build, because the raster row is decided
    // while the table is made.
    SetRasterEngine(c.engine ? &engine : nullptr);
    TInterpretScript* script = build();
    EXPECT_EQ(rendererOf(script, "TRaster"), c.renderer);
    EXPECT_EQ(RasterOptionOn(), c.optionAfter);
    // Tgis_Porost is the control: its renderer must be the same whatever happens to the raster
    // row.
    EXPECT_EQ(rendererOf(script, "Tgis_Porost"), "Tgis_PorostInterpret");
    delete script;
    world->SetMainTool(nullptr); // frees the tool
  }
}

TEST_F(RendererTable, NoRectReachesEveryRenderer) {
  // Building with both values shows that the flag is really passed on; a renderer stuck at either
  // value would fail one of the two rounds.
  for (bool noRect : {false, true}) {
    TInterpretScript* script = build(noRect);
    EXPECT_EQ(script->GetNoRect(), noRect);
    for (const TRow& row : kTable) {
      if (!GetRegisteredClass(row.element)) continue;
      TElement* element = CreateElementByClassName(row.element);
      // Elements without a renderer are passed over here; EveryRowWhoseClassesAreRegistered checks
      // which ones may lack one.
      if (TInterpret* interpret = script->InterpretForElement(element)) {
        EXPECT_EQ(interpret->GetNoRect(), noRect) << row.element;
      }
      delete element;
    }
    delete script;
  }
}

// A plain TEST without the fixture, so no world or class registration is set up here; the check
// runs the script called renderer_table from the scripts folder of the test data.
TEST(RendererTableScript, TableReadByFindClassName) {
  test::CheckPexScript(std::filesystem::path(KUV_TEST_DATA) / "scripts", "renderer_table");
}

} // namespace
} // namespace kuv
