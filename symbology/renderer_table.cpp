// The standard interpret script.
#include "symbology/renderer_table.h"

#include "drawing/interpret.h"
#include "drawing/interpret_script.h"
#include "model/class_registry.h"
#include "symbology/raster_interprets.h"

#include <initializer_list>
#include <vector>

namespace kuv {

namespace {

// A row of the table: one renderer shared by the element classes listed.
struct TTableRow {
  std::initializer_list<const char*> elementClasses;
  const char* renderer;
  // Marks the row whose renderer may fail to be made; DoIt builds it only under the option RASTER
  // and survives its failure.
  bool raster = false;
};

// A name here is matched with the registry only at run time, so a misspelt one causes no error:
// its class is just not drawn by this script.
const TTableRow kRows[] = {
    {{"TCross"}, "TInterpretKrizku"},
    {{"TLines"}, "TLinesInterpret"},
    {{"TRaster"}, "TRasterInterpret", true},
    {{"TDiredTextElement", "TTextCollection"}, "TInterpretTopTextu"},
    {{"TDiredPointElement", "TPointCollection"}, "TInterpretTopBodu"},
    {{"TDiredAreaElement", "TAreaCollection"}, "TInterpretTopPloch"},
    {{"TDiredLineElement", "TPolyLineCollection"}, "TInterpretTopLinii"},
    {{"TGeometryTextAnnotation"}, "TGeometryTextAnnotationInterpret"},
    {{"Tgis_Note"}, "TGis_NoteInterpret"},
    {{"Tgis_Parcela"}, "Tgis_ParcelaInterpret"},
    {{"Tgis_ParcelaCast"}, "Tgis_ParcelaCastInterpret"},
    {{"Tgis_SkupinaParcel"}, "Tgis_SkupinaParcelInterpret"},
    {{"Tgis_LS"}, "Tgis_LSInterpret"},
    {{"Tgis_Oddeleni"}, "Tgis_OddeleniInterpret"},
    {{"Tgis_Porost"}, "Tgis_PorostInterpret"},
    {{"Tgis_PorostniSkupina"}, "Tgis_PorostniSkupinaInterpret"},
    {{"TSRFPlocha"}, "TSRFPlochaInterpret"},
    {{"TTEZPlocha"}, "TTezPlochaInterpret"},
    {{"Tgis_LT"}, "Tgis_LTInterpret"},
    {{"TPolyLineElement"}, "TPolyLineElementInterpret"},
    // Areas of imported shapefiles, and the error elements of the checks.
    {{"TSHPAreaElement"}, "TSHPAreaElementInterpret"},
    {{"TErrorGeometryElement"}, "TErrorGeometryElementInterpret"},
    {{"TDesktop"}, "TDesktopInterpret"},
    {{"TSMO_5"}, "TSMO_Interpret"},
    {{"TGis_NelpaTilesLayer"}, "TGis_NelpaTilesLayerInterpret"},
    {{"Tgis_WMSLayer"}, "Tgis_WMSLayerInterpret"},
};

// A new renderer of the registered class of that name; nil when the class
// is not registered or makes no renderer. The constructor's exceptions pass.
TInterpret* newRenderer(const char* className) {
  const TClass* cls = GetRegisteredClass(className);
  // The class is tested before anything is created, so a registered class of another kind is never
  // constructed.
  if (!cls || !cls->InheritsFrom(&TInterpret::StaticClass())) return nullptr;
  TObject* created = cls->CreateInstance();
  auto* interpret = As<TInterpret>(created);
  if (!interpret) delete created;
  return interpret;
}

// Adds one row: a class node per registered element class, all with one
// new renderer.
void addRow(TInterpretScript* script, const TTableRow& row) {
  std::vector<const TClass*> classes;
  for (const char* name : row.elementClasses)
    if (const TClass* cls = GetRegisteredClass(name)) classes.push_back(cls);
  // Both sides are checked before the renderer is made, because a renderer without a class node
  // would have no owner to free it.
  if (classes.empty() || !GetRegisteredClass(row.renderer)) return;
  TInterpret* renderer = newRenderer(row.renderer);
  if (!renderer) return;
  try {
    for (const TClass* cls : classes) {
      script->CreateAndAddClass(cls, renderer);
      // The flag is copied from the script, so DoIt has to set it on the script before the first
      // row is added.
      renderer->SetNoRect(script->GetNoRect());
    }
  } catch (...) {
    // A renderer that already hangs on a node is freed with the script, and deleting it here too
    // would free it twice. Only one that no node has taken is deleted.
    if (renderer->NoOwners()) delete renderer;
    throw;
  }
}

} // namespace

KUV_IMPLEMENT_CLASS(TUniversalDiredScriptCreator, TTool, "RendererTable") {
  using T = TUniversalDiredScriptCreator;
  b.Boolean<&T::GetNoRect, &T::SetNoRect>("NoRect");
}

void TUniversalDiredScriptCreator::DoIt() {
  TTool::DoIt();
  auto* script = new TInterpretScript;
  try {
    script->SetNoRect(FNoRect);
    script->SetElementClass(&TElement::StaticClass());
    // Rectangular entities get a node without a renderer of their own.
    script->CreateAndAddClass(&TRectEntity::StaticClass(), nullptr);
    for (const TTableRow& row : kRows) {
      if (!row.raster) {
        addRow(script, row);
        continue;
      }
      // With the option off the renderer is not even constructed, so the raster engine is not
      // touched.
      if (!RasterOptionOn()) continue;
      try {
        addRow(script, row);
      } catch (const std::exception&) {
        // The failure ends here: the remaining rows are still added, and the next script skips the
        // raster row at the option test.
        SwitchRasterOptionOff();
      }
    }
  } catch (...) {
    delete script;
    throw;
  }
  // Output is set only after the whole table is built, so a run that throws does not leave a
  // half-filled script in it.
  SetOutput(script);
}

void RegisterRendererTableClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TUniversalDiredScriptCreator::StaticClass());
}

} // namespace kuv
