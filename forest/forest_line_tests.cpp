// Tests of one line of the line and area network, and the selection of border lines.
#include "forest/forest_line_tests.h"

#include "exchange/dired_elements.h"
#include "forest/forest_areas.h"
#include "forest/forest_units.h"
#include "geometry/composite_geometries.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/typed_values.h"
#include "platform/ui_service.h"

namespace kuv {

// Answers yes-or-no questions about one polyline by climbing its owners, and runs the border
// question over a whole line layer. The border tests go from the line to the areas on its sides,
// then to the units owning those areas, and compare at most two of them. The layer tests go from
// the line to the DireD lines that use it as geometry, then to the entities holding those lines.
// Input and settings must be in place before DoIt, and Result is read after it. Classes found by
// name stay in the tool for later runs.
KUV_IMPLEMENT_CLASS(TForestBorderTestTool, TBooleanTool, "gis_ForestLineTests") {
  using T = TForestBorderTestTool;
  b.String<&T::GetFrameClassName, &T::SetFrameClassName>("FrameClassName");
  b.String<&T::GetRefFrameClassName, &T::SetRefFrameClassName>("RefFrameClassName");
  b.Boolean<&T::GetKURespect, &T::SetKURespect>("KURespect");
}

// KURespect is not offered here and not passed on, so the selection compares units without regard
// to cadastral codes.
KUV_IMPLEMENT_CLASS(TSelectForestBorderLines, TTool, "gis_ForestLineTests") {
  using T = TSelectForestBorderLines;
  b.String<&T::GetFrameClassName, &T::SetFrameClassName>("FrameClassName");
  b.String<&T::GetRefFrameClassName, &T::SetRefFrameClassName>("RefFrameClassName");
}

KUV_IMPLEMENT_CLASS(TPolyLineISFromZAKTool, TBooleanTool, "gis_ForestLineTests") {}

KUV_IMPLEMENT_CLASS(TPolyLineISFromLayerTool, TBooleanTool, "gis_ForestLineTests") {
  using T = TPolyLineISFromLayerTool;
  b.String<&T::GetLayers, &T::SetLayers>("Layers");
}

KUV_IMPLEMENT_CLASS(TSRFBorderTestTool, TBooleanTool, "gis_ForestLineTests") {
  b.Boolean<&TSRFBorderTestTool::GetTEZ, &TSRFBorderTestTool::SetTEZ>("TEZ");
}

KUV_IMPLEMENT_CLASS(TPresnostTestTool, TBooleanTool, "gis_ForestLineTests") {
  using T = TPresnostTestTool;
  b.String<&T::GetValues, &T::SetValues>("Values");
  b.String<&T::GetLayerName, &T::SetLayerName>("LayerName");
}

namespace {

// A class still unset is looked up by its name; a name the registry does
// not know is reported. What stays unset then takes the default, and keeps
// it: a test run as a filter over a whole layer reports an unknown name
// once, not at every line.
void resolveClass(const TClass*& cls, const std::string& name, const TClass* fallback) {
  // A class set directly wins over its name. Once DoIt has filled the class, a changed name has no
  // effect until the class is set back to null.
  if (!cls && !name.empty()) {
    cls = GetRegisteredClass(name);
    if (!cls) UI().ShowMessage("ForestBorderTestTool: UnknownClass - " + name);
  }
  if (!cls) cls = fallback;
}

void resolveFrameClasses(const TClass*& frame, const std::string& frameName,
                         const TClass*& refFrame, const std::string& refFrameName) {
  resolveClass(frame, frameName, &Tgis_Porost::StaticClass());
  resolveClass(refFrame, refFrameName, &Tgis_PorostniSkupina::StaticClass());
}

// Calls visit(area) for the areas on the sides of the line: its owners that
// are areas made of lines, a hole replaced by the area that has it (a hole
// of no area is passed over). Stops when visit answers false.
template <class Visit> void forEachAreaNextTo(TPolyLineElement* line, Visit visit) {
  // The owner count is read once, so a visitor must not change the owners of the line.
  for (int i = 0, n = line->GetOwnersCount(); i < n; ++i) {
    TAreaElement* area = As<TPolyLineAreaElement>(line->GetOwnerEntity(i));
    if (!area) continue;
    // A line round a hole of area A that is filled by area B belongs to the hole and to B, and so
    // visits A and B.
    if (area->GetIsHole()) area = area->GetHoleOwnerArea();
    if (area && !visit(area)) return;
  }
}

// Whether some DireD line that has the line as its geometry lies directly in
// an entity that `layer` accepts (and the feature itself, when given, too).
template <class Layer, class Feature>
bool isDiredLineOfLayer(TPolyLineElement* line, Layer layer, Feature feature) {
  for (int i = 0, n = line->GetOwnersCount(); i < n; ++i) {
    auto* dired = As<TDiredLineElement>(line->GetOwnerEntity(i));
    // The feature is tested before its owners are looked at, so both conditions must hold for the
    // same DireD line.
    if (!dired || !feature(dired)) continue;
    for (int j = 0, m = dired->GetOwnersCount(); j < m; ++j)
      if (TEntity* owner = dired->GetOwnerEntity(j); owner && layer(owner)) return true;
  }
  return false;
}

template <class Layer> bool isDiredLineOfLayer(TPolyLineElement* line, Layer layer) {
  return isDiredLineOfLayer(line, layer, [](TDiredLineElement*) { return true; });
}

// Groups are compared by identity. Two areas with equal method, urgency and hatch still differ
// when they lie in different stand groups, and two areas without a group count as sharing one.
bool sameFellingArea(TTEZPlocha* a, TTEZPlocha* b) {
  return a->FZpusob == b->FZpusob && a->FNalehavost == b->FNalehavost && a->FZnacka == b->FZnacka &&
         a->Get_Skupina() == b->Get_Skupina();
}

} // namespace

// --- TForestBorderTestTool --------------------------------------------------------------

void TForestBorderTestTool::DoIt() {
  // Set first, so that each early return below means "no border".
  FResult = true;
  resolveFrameClasses(FFrameClass, FFrameClassName, FRefFrameClass, FRefFrameClassName);
  auto* line = As<TPolyLineElement>(GetInput());
  if (!line) return;

  const TClass* groupClass = &Tgis_PorostniSkupina::StaticClass();
  const bool refIsGroup = FRefFrameClass == groupClass;
  TElement* units[2] = {nullptr, nullptr};
  std::string codes[2];
  int found = 0;
  forEachAreaNextTo(line, [&](TAreaElement* area) {
    // With a reference class other than the stand group, an area that has a stand group among its
    // owners is passed over, and only the remaining areas are looked up by that class.
    TElement* unit = nullptr;
    if (refIsGroup)
      unit = area->FindClassInOwners(groupClass);
    else if (!area->FindClassInOwners(groupClass))
      unit = area->FindClassInOwners(FRefFrameClass);
    if (!unit) return true;
    // The code must be read before the next step, which replaces the stand group by the frame unit
    // that owns it.
    std::string code;
    if (FKURespect && unit->InheritsFrom(groupClass))
      code = unit->GetPropertyStringByName("KU_KOD");
    if (FRefFrameClass != FFrameClass) unit = unit->FindClassInOwners(FFrameClass);
    if (!unit) return true;
    // An area counts only after both lookups succeed. Stopping at two keeps the index within the
    // arrays, and further areas are not looked at.
    units[found] = unit;
    codes[found] = std::move(code);
    return ++found < 2;
  });

  if (found == 0) return;
  // Two groups of the same stand give one unit twice, so the line is no border. With KURespect and
  // codes "1" and "2" it becomes one. A single unit found means the other side has none, which is
  // a border too.
  if (found == 1 || units[0] != units[1] || (FKURespect && codes[0] != codes[1])) FResult = false;
}

// --- TSelectForestBorderLines -----------------------------------------------------------

void TSelectForestBorderLines::DoIt() {
  // Resolved once here and handed to the test below, whose own resolving then finds both classes
  // set and looks nothing up.
  resolveFrameClasses(FFrameClass, FFrameClassName, FRefFrameClass, FRefFrameClassName);
  // Made before the input is checked, so a run without a usable input still leaves an Output.
  if (!GetOutput()) SetOutput(new TPolyLineCollection);
  auto* input = As<TEntity>(GetInput());
  if (!input) return;
  auto* output = As<TEntity>(GetOutput());

  // One test object serves all lines, since its DoIt resets Result at the start of every run.
  auto* test = new TForestBorderTestTool;
  test->SetFrameClass(FFrameClass);
  test->SetRefFrameClass(FRefFrameClass);
  for (int i = 0; i < input->Count(); ++i) {
    auto* dired = As<TDiredLineElement>(input->At(i));
    if (!dired) continue;
    test->SetInput(dired->GetGeometry());
    test->DoIt();
    // A feature whose geometry is no polyline leaves Result true and is therefore not selected.
    if (!test->GetResult() && output) output->AddElement(dired);
  }
  if (auto* rect = As<TRectEntity>(output)) rect->ResetAndUpdate();
  // The last geometry is let go before the tool is destroyed.
  test->SetInput(nullptr);
  DestroyElement(test);
}

// --- TPolyLineISFromZAKTool -------------------------------------------------------------

void TPolyLineISFromZAKTool::DoIt() {
  auto* line = As<TPolyLineElement>(GetInput());
  FResult = !(line && isDiredLineOfLayer(
                          line, [](TEntity* layer) { return layer->GetName() == "LIN_ZAK"; }));
}

// --- TPolyLineISFromLayerTool -----------------------------------------------------------

void TPolyLineISFromLayerTool::SetLayers(const std::string& value) {
  // FLayers keeps just the latest text while the list gathers names. Setting "A" and then "B"
  // makes GetLayers return "B", yet lines of both layers are matched.
  FLayers = value;
  TStringListElement* names = FLNames.Get();
  if (!names) {
    names = new TStringListElement;
    AddElement(names);
    FLNames = names;
  }
  names->SetNamesString(value);
}

void TPolyLineISFromLayerTool::ForgetChild(TElement* child) {
  TBooleanTool::ForgetChild(child);
  // When the list leaves the tool the reference is cleared. DoIt then answers true, and the next
  // SetLayers makes a new list.
  if (child && child == FLNames.Get()) FLNames = nullptr;
}

void TPolyLineISFromLayerTool::DoIt() {
  auto* line = As<TPolyLineElement>(GetInput());
  TStringListElement* names = FLNames.Get();
  FResult = !(line && names && isDiredLineOfLayer(line, [names](TEntity* layer) {
                return names->GetStringElementByName(layer->GetName()) != nullptr;
              }));
}

// --- TSRFBorderTestTool -----------------------------------------------------------------

void TSRFBorderTestTool::DoIt() {
  FResult = true;
  auto* line = As<TPolyLineElement>(GetInput());
  if (!line) return;
  // The casts further down rely on this choice, as both follow the same FTEZ.
  const TClass* areaClass = FTEZ ? &TTEZPlocha::StaticClass() : &TSRFPlocha::StaticClass();
  TElement* areas[2] = {nullptr, nullptr};
  int found = 0;
  forEachAreaNextTo(line, [&](TAreaElement* area) {
    TElement* unit = area->FindClassInOwners(areaClass);
    if (!unit) return true;
    // Two parts of one hatched area give the same unit twice. It equals itself in the comparison
    // below, so a line between the parts is no border.
    areas[found] = unit;
    return ++found < 2;
  });
  if (found == 0) return;
  // With one area found no comparison is made, and the line falls through to the border answer.
  if (found == 2) {
    if (FTEZ) {
      if (sameFellingArea(static_cast<TTEZPlocha*>(areas[0]), static_cast<TTEZPlocha*>(areas[1])))
        return;
    } else if (static_cast<TSRFPlocha*>(areas[0])->FZnacka ==
               static_cast<TSRFPlocha*>(areas[1])->FZnacka) {
      return;
    }
  }
  FResult = false;
}

// --- TPresnostTestTool ------------------------------------------------------------------

TIntegerListElement* TPresnostTestTool::GetVals() {
  TIntegerListElement* vals = FVals.Get();
  if (!vals) {
    vals = new TIntegerListElement;
    vals->SetName("Values");
    AddElement(vals);
    FVals = vals;
  }
  return vals;
}

void TPresnostTestTool::SetValues(const std::string& value) {
  FValues = value;
  // The list gathers values while FValues is overwritten: after "1,2" and then "5" it accepts 1, 2
  // and 5, but GetValues returns "5".
  GetVals()->SetValuesString(value);
}

void TPresnostTestTool::ForgetChild(TElement* child) {
  TBooleanTool::ForgetChild(child);
  if (child && child == FVals.Get()) FVals = nullptr;
}

void TPresnostTestTool::DoIt() {
  auto* line = As<TPolyLineElement>(GetInput());
  // Read directly and not through GetVals, so running the test never creates the list. Without a
  // list the answer is true.
  TIntegerListElement* vals = FVals.Get();
  // Layer and accuracy must be met by one DireD line. A fitting accuracy in another layer, beside
  // a line of the right layer with a different accuracy, still gives true.
  FResult =
      !(line && vals &&
        isDiredLineOfLayer(
            line, [this](TEntity* layer) { return layer->GetName() == FLayerName; },
            [vals](TDiredLineElement* dired) { return vals->ValueExists(dired->FPresnost); }));
}

void RegisterForestLineTestClasses() {
  // Repeated calls do nothing after the first.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TForestBorderTestTool::StaticClass());
  RegisterElementClass(&TSelectForestBorderLines::StaticClass());
  RegisterElementClass(&TPolyLineISFromZAKTool::StaticClass());
  RegisterElementClass(&TPolyLineISFromLayerTool::StaticClass());
  RegisterElementClass(&TSRFBorderTestTool::StaticClass());
  RegisterElementClass(&TPresnostTestTool::StaticClass());
}

} // namespace kuv
