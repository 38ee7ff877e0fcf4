// The overlay of area layers.
#include "processing/areas/overlay_areas.h"

#include "geometry/areas_from_lines.h"
#include "geometry/geometry_elements.h"
#include "geometry/line_extractor.h"
#include "geometry/quad_tree.h"
#include "model/class_registry.h"
#include "platform/application.h"
#include "platform/ui_service.h"
#include "processing/areas/area_building.h"
#include "processing/areas/line_cleanup.h"
#include "processing/checks/layer_quad_tree.h"
#include "processing/checks/tool_children.h"

#include <set>
#include <string>

namespace kuv {

// Overlays one area layer on another, or on itself, and yields a layer of elementary pieces that
// know which source features cover them. DoIt checks its layers, then runs three steps that must
// keep their order. PrepareQTree merges copies of the border lines into one network and indexes
// the source areas; MakeNewAreas builds areas from that network; MakeFinalAreas looks up each
// area's reference point in the trees. The steps hand over through FLines, FAreas and the two tree
// fields. The pieces answer prefixed property names by passing them on to the features they hold.
KUV_IMPLEMENT_CLASS(TOverlayGeometryElement, TGeometryElement, "OverlayAreas") {
  using T = TOverlayGeometryElement;
  b.Object<TElement, &T::GetA1, &T::SetA1>("A1");
  b.Object<TElement, &T::GetA2, &T::SetA2>("A2");
  b.Integer<&T::GetIsA1, nullptr>("IsA1").Stored(false);
  b.Integer<&T::GetIsA2, nullptr>("IsA2").Stored(false);
  b.Boolean<&T::GetIsEmpty, nullptr>("IsEmpty").Stored(false);
  b.Boolean<&T::GetIsFull, nullptr>("IsFull").Stored(false);
  b.Float<&T::GetArea, nullptr>("Area").Stored(false);
  b.Float<&T::GetFixedArea, nullptr>("FixedArea").Stored(false);
  b.Integer<&T::GetFixedAreaIndex, nullptr>("FixedAreaIndex").Stored(false);
}

KUV_IMPLEMENT_CLASS(TCreateOverlayAreas, TTool, "OverlayAreas") {
  using T = TCreateOverlayAreas;
  b.Object<TEntity, &T::GetA1_Areas, &T::SetA1_Areas>("A1_Areas");
  b.Object<TEntity, &T::GetA1_Lines, &T::SetA1_Lines>("A1_Lines");
  b.Object<TEntity, &T::GetA2_Areas, &T::SetA2_Areas>("A2_Areas");
  b.Object<TEntity, &T::GetA2_Lines, &T::SetA2_Lines>("A2_Lines");
  b.Boolean<&T::GetOneLayer, &T::SetOneLayer>("OneLayer");
  b.Boolean<&T::GetCreateEmpty, &T::SetCreateEmpty>("CreateEmpty");
  b.String<&T::GetComment, &T::SetComment>("Comment");
}

// --- the piece -----------------------------------------------------------------------------------

void TOverlayGeometryElement::hold(TElementRef<TElement>& field, TElement* value) {
  // Setting the same value again must end here: going on would hand the current child to
  // FreeElement and then store it anew.
  if (value == field.Get()) return;
  if (TElement* old = field) FreeElement(old);
  field = value;
  if (value) AddElement(value);
}

void TOverlayGeometryElement::SetA1(TElement* value) { hold(FA1, value); }
void TOverlayGeometryElement::SetA2(TElement* value) { hold(FA2, value); }

double TOverlayGeometryElement::GetArea() {
  // The three measures are read from the geometry at each call and are 0 when the piece has no
  // area geometry.
  auto* area = As<TAreaElement>(GetGeometry());
  return area ? area->GetArea() : 0;
}

double TOverlayGeometryElement::GetFixedArea() {
  auto* area = As<TAreaElement>(GetGeometry());
  return area ? area->GetFixedArea() : 0;
}

int32_t TOverlayGeometryElement::GetFixedAreaIndex() {
  auto* area = As<TAreaElement>(GetGeometry());
  return area ? area->GetFixedAreaIndex() : 0;
}

bool TOverlayGeometryElement::GetClearPropertyName(std::string_view name, std::string_view& prefix,
                                                   std::string_view& rest) {
  // Matching is case-sensitive and needs at least the three prefix characters. "G2_Area" splits
  // into "G2_" and "Area", while "A1_" alone is accepted with an empty rest. On false both outputs
  // are left untouched. The views point into the caller's text, so they live no longer than it
  // does.
  if (name.size() <= 2) return false;
  const std::string_view head = name.substr(0, 3);
  if (head != "A1_" && head != "A2_" && head != "G1_" && head != "G2_") return false;
  prefix = head;
  rest = name.substr(3);
  return true;
}

TElement* TOverlayGeometryElement::source(std::string_view prefix) const {
  // The second character of the prefix picks the feature and the first the level: 'A' gives the
  // feature itself, 'G' the part of its geometry. The prefix must come from GetClearPropertyName,
  // as its length is not checked here.
  TElement* feature = prefix[1] == '1' ? FA1.Get() : FA2.Get();
  if (prefix[0] == 'A' || !feature) return feature;
  auto* geometryFeature = As<TGeometryElement>(feature);
  if (!geometryFeature) return nullptr;
  // The cast lets this const method call GetX and GetY for the piece's own reference point, which
  // chooses the right part of a feature with several.
  auto* self = const_cast<TOverlayGeometryElement*>(this);
  return geometryFeature->GetSimpleGeometryByXY(self->GetX(), self->GetY(), 0);
}

bool TOverlayGeometryElement::HasPropertyByName(std::string_view name) const {
  std::string_view prefix, rest;
  if (!GetClearPropertyName(name, prefix, rest)) return TGeometryElement::HasPropertyByName(name);
  TElement* from = source(prefix);
  // A prefixed name is answered by the source alone; without one the property does not exist, and
  // the base class is not asked.
  return from && from->HasPropertyByName(rest);
}

std::string TOverlayGeometryElement::GetPropertyStringByName(std::string_view name) {
  std::string_view prefix, rest;
  if (!GetClearPropertyName(name, prefix, rest))
    return TGeometryElement::GetPropertyStringByName(name);
  TElement* from = source(prefix);
  return from ? from->GetPropertyStringByName(rest) : std::string();
}

void TOverlayGeometryElement::SetPropertyStringByName(std::string_view name,
                                                      const std::string& value) {
  // Writing is not redirected by prefix as reading is: the whole name goes to the base class, so
  // source() plays no part here.
  TGeometryElement::SetPropertyStringByName(name, value);
}

// --- the overlay ---------------------------------------------------------------------------------

TPolyLineString* TCreateOverlayAreas::GetLines() {
  // Made on the first call as a child of the tool and handed out again while it exists, so the
  // extractor and the area building work on the same list.
  if (!FLines) {
    auto* lines = new TPolyLineString;
    lines->SetName("Lines");
    AddElement(lines);
    FLines = lines;
  }
  return FLines;
}

void TCreateOverlayAreas::SetAreas(TAreaString* value) { AdoptToolChild(this, FAreas, value); }

void TCreateOverlayAreas::DoIt() {
  TTool::DoIt();
  if (FComment.empty()) FComment = GetName();
  // A nil layer and an empty one count alike; either ends the run before any work is done. The A2
  // layers are asked for only when two layers are overlaid.
  auto missing = [](TEntity* layer) { return !layer || layer->Count() == 0; };
  if (missing(FA1_Areas)) {
    UI().ShowMessage(FComment + ": A1_Areas chybí nebo je prázdná!");
    return;
  }
  if (missing(FA1_Lines)) {
    UI().ShowMessage(FComment + ": A1_Lines chybí nebo je prázdná!");
    return;
  }
  if (!FOneLayer && missing(FA2_Areas)) {
    UI().ShowMessage(FComment + ":A2_Areas chybí nebo je prázdná!");
    return;
  }
  if (!FOneLayer && missing(FA2_Lines)) {
    UI().ShowMessage(FComment + ":A2_Lines chybí nebo je prázdná!");
    return;
  }
  StartProgress(FComment, 0, 0);
  PrepareQTree();
  MakeNewAreas();
  MakeFinalAreas();
}

void TCreateOverlayAreas::PrepareQTree() {
  SetProgressText("Kopírování linií");
  auto* scratch = new TRectEntity;
  AddElement(scratch);
  // The copies are held in short lists, in their order: the joining cuts
  // most of them, and each piece joins the list of its line while the line
  // leaves it, which in one long list would be looked for and closed up
  // behind every time.
  constexpr int kHeld = 64;
  // Copies the lines of one layer into scratch, split into lists of kHeld. With 150 lines new
  // lists start at 0, 64 and 128, so they hold 64, 64 and 22.
  auto copyInto = [&](TEntity* source, const char* name) {
    auto* copies = new TPolyLineCollection;
    AddElement(copies);
    CopyLinesInto(source, copies, false);
    TPolyLineCollection* list = nullptr;
    for (int i = 0; i < copies->Count(); ++i) {
      if (i % kHeld == 0) {
        if (list) list->ResetAndUpdate();
        list = new TPolyLineCollection;
        list->SetName(name);
        scratch->AddElement(list);
      }
      list->AddElement(copies->At(i));
    }
    if (list) list->ResetAndUpdate();
    // The lines now belong to the short lists, so they are taken out before the temporary
    // collection is freed. Going from the end keeps the remaining indexes valid.
    for (int i = copies->Count() - 1; i >= 0; --i) copies->RemoveElementIndex(i);
    FreeElement(copies);
  };
  copyInto(FA1_Lines, "A1L");
  if (!FOneLayer) copyInto(FA2_Lines, "A2L");
  scratch->ResetAndUpdate();
  SetProgressText("... a spojení linií");
  {
    // Both layers' lines lie in the one scratch entity, so the self test treats them together and
    // borders of A1 and A2 can meet.
    TClearLines cleaner;
    cleaner.SetSelfTest(true);
    cleaner.SetInput(scratch);
    cleaner.DoIt();
  }
  {
    TLineExtractor extractor;
    // Neighbouring areas, or both layers, can bring the same border twice; the network should hold
    // it once.
    extractor.SetNoDuplicates(true);
    extractor.SetInput(scratch);
    extractor.SetOutput(GetLines());
    extractor.DoIt();
    // Lets go of the list before the extractor goes out of scope; it stays a child of this tool.
    extractor.SetOutput(nullptr);
  }
  FreeElement(scratch);
  SetProgressText("... příprava pracovních QTree ploch A1");
  // Both old trees go, even with OneLayer, so that a tree of an earlier two-layer run does not
  // linger.
  if (TRectEntityQTree* old = FA1QT) FreeElement(old);
  if (TRectEntityQTree* old = FA2QT) FreeElement(old);
  FA1QT = NewLayerQTree(FA1_Areas, "A1 QT");
  AddElement(FA1QT.Get());
  if (!FOneLayer) {
    SetProgressText("... příprava pracovních QTree ploch A2");
    FA2QT = NewLayerQTree(FA2_Areas, "A2 QT");
    AddElement(FA2QT.Get());
  }
}

void TCreateOverlayAreas::MakeNewAreas() {
  TPolyLineString* lines = GetLines();
  lines->ResetAndUpdate();
  SetProgressText("... Čištění linií");
  {
    TClearNoValidLines cleaner;
    cleaner.SetWithoutPrompt(true);
    cleaner.SetInput(lines);
    cleaner.DoIt();
  }
  SetProgressText("... Tvorba překryvných ploch");
  // A result that is not a TAreaString becomes nil here, and MakeFinalAreas then leaves its output
  // empty.
  SetAreas(As<TAreaString>(BuildAreasFromLines(lines)));
}

void TCreateOverlayAreas::MakeFinalAreas() {
  SetProgressText(FOneLayer ? "Finalizace - hledání v překryvů ve vrstvě..."
                            : "Finalizace - hledání v překrývajících se vrstvách...");
  auto* output = new TGeometryElementCollection;
  output->SetName("OVERLAY");
  AddElement(output);
  // Set before the areas are checked, so a run that built none still gives an empty "OVERLAY"
  // layer and not the previous output.
  SetOutput(output);
  // Held by reference so that the loop condition notices when the areas are freed during the run.
  TElementRef<TAreaString> areas = FAreas.Get();
  if (!areas) return;
  SetMaxProgress(areas->GetLastIndex());
  TFindRectEntityInQTreeByXY finder;
  for (int i = 0; areas && i < areas->Count(); ++i) {
    if (!ProgressEvery50(this, areas, i)) break;
    auto* area = As<TAreaElement>(areas->At(i));
    if (!area) continue;
    const double x = area->GetX(), y = area->GetY();
    if (!FOneLayer) {
      TElement* a1 = FindInQTreeAt(&finder, FA1QT, x, y);
      TElement* a2 = FindInQTreeAt(&finder, FA2QT, x, y);
      // An area enclosed by the network but covered by neither layer, such as a gap between
      // features, becomes a piece only with CreateEmpty.
      if (!a1 && !a2 && !FCreateEmpty) continue;
      auto* piece = new TOverlayGeometryElement;
      piece->SetGeometry(area);
      piece->SetA1(a1);
      piece->SetA2(a2);
      output->AddAndUpdateRect(piece);
      continue;
    }
    TRectEntityQTree* tree = FA1QT;
    if (!tree) continue;
    double minX, minY, maxX, maxY;
    area->GetExtent(minX, minY, maxX, maxY);
    TQTreeWalker walker;
    // The walk may return a feature more than once; without this set a single feature could pass
    // for an overlap with itself.
    std::set<TElement*> met;
    TElement* first = nullptr;
    TOverlayGeometryElement* piece = nullptr;
    for (TElement* e = walker.GetFirstElementForRectangle(tree, minX, minY, maxX, maxY, 1.0); e;
         e = walker.GetNextElement()) {
      auto* rect = As<TRectEntity>(e);
      if (!rect || !met.insert(e).second || !rect->IsHitByXY(x, y, 0)) continue;
      // A piece is made only at the second feature over the reference point. If P, Q and R are hit
      // in turn, P is remembered, Q creates the piece with A1 = P and A2 = Q, and R is added as a
      // further child. With P alone nothing is output, whatever CreateEmpty says.
      if (!first) {
        first = e;
      } else if (!piece) {
        piece = new TOverlayGeometryElement;
        piece->SetGeometry(area);
        piece->SetA1(first);
        piece->SetA2(e);
        output->AddAndUpdateRect(piece);
      } else {
        piece->AddElement(e);
      }
    }
  }
}

void RegisterOverlayAreaClasses() {
  static bool done = false;
  // Repeated calls register nothing twice.
  if (done) return;
  done = true;
  RegisterElementClass(&TOverlayGeometryElement::StaticClass());
  RegisterElementClass(&TCreateOverlayAreas::StaticClass());
}

} // namespace kuv
