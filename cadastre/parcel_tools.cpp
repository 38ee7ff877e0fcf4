// Tools of the parcel layers and parcel groups.
#include "cadastre/parcel_tools.h"

#include "cadastre/cadastre_elements.h"
#include "cadastre/parcel_model.h"
#include "exchange/dired_elements.h"
#include "geometry/composite_geometries.h"
#include "geometry/geometry_elements.h"
#include "geometry/line_extractor.h"
#include "geometry/rect_entity.h"
#include "model/class_registry.h"
#include "platform/application.h"

#include <algorithm>
#include <vector>

namespace kuv {

KUV_IMPLEMENT_CLASS(THraniceSKPTestTool, TBooleanTool, "t_ParcelyTestTools") {
  using T = THraniceSKPTestTool;
  // With UseParZar set, the border test passes over areas whose part has FParZar off, so such a
  // part counts as no side at all.
  b.Boolean<&T::GetUseParZar, &T::SetUseParZar>("UseParZar");
}

KUV_IMPLEMENT_CLASS(TPolyLineISFromPARTool, TBooleanTool, "t_ParcelyTestTools") {}

KUV_IMPLEMENT_CLASS(TTestTool, TTool, "t_ParcelyTestTools") {
  using T = TTestTool;
  b.Object<TEntity, &T::GetAreasEntity, &T::SetAreasEntity>("AreasEntity");
  b.Object<TEntity, &T::GetLinesEntity, &T::SetLinesEntity>("LinesEntity");
  b.Integer<&T::GetAreaColor, &T::SetAreaColor>("AreaColor");
}

KUV_IMPLEMENT_CLASS(TSetPSKColorByKatastr, TTool, "t_ParcelyUtils") {
  using T = TSetPSKColorByKatastr;
  b.Object<Tgis_ParcelModel, &T::GetParcelModel, &T::SetParcelModel>("ParcelModel");
}

KUV_IMPLEMENT_CLASS(TRenumberSkupinyParcel, TTool, "t_ParcelyUtils") {
  using T = TRenumberSkupinyParcel;
  b.Object<Tgis_ParcelModel, &T::GetParcelModel, &T::SetParcelModel>("ParcelModel");
}

KUV_IMPLEMENT_CLASS(TFindParcelyNoParZar, TTool, "t_ParcelyUtils") {
  using T = TFindParcelyNoParZar;
  b.Boolean<&T::GetTest, &T::SetTest>("Test");
  // Zero stands for the default of 50; DoIt writes that default back into the property.
  b.Float<&T::GetMinArea, &T::SetMinArea>("MinArea");
  b.String<&T::GetComment, &T::SetComment>("Comment");
}

KUV_IMPLEMENT_CLASS(TFindAreasWithLinePresnost, TTool, "t_ParcelyUtils") {
  using T = TFindAreasWithLinePresnost;
  b.Object<TEntity, &T::GetAreas, &T::SetAreas>("Areas");
  b.Object<TEntity, &T::GetLines, &T::SetLines>("Lines");
  b.Integer<&T::GetPresnost, &T::SetPresnost>("Presnost");
  b.String<&T::GetComment, &T::SetComment>("Comment");
}

KUV_IMPLEMENT_CLASS(TFindMultiAreas, TTool, "t_ParcelyUtils") {
  b.String<&TFindMultiAreas::GetComment, &TFindMultiAreas::SetComment>("Comment");
}

namespace {

// The part an area geometry belongs to (a hole: the area that has it).
Tgis_ParcelaCast* partOfArea(TAreaElement* area) {
  // A hole has no part of its own here, so the search through the owners starts from the area
  // around it. That way a line on the rim of a hole finds the surrounding part as one of its
  // sides.
  if (area && area->GetIsHole()) area = area->GetHoleOwnerArea();
  if (!area) return nullptr;
  return As<Tgis_ParcelaCast>(area->FindClassInOwners(&Tgis_ParcelaCast::StaticClass()));
}

// Runs the border test on one line and turns its result round, since the test yields true for a
// line that does not divide groups. UseParZar is not set here, so the tool's own default applies.
// An input that is not a polyline is no border.
bool isGroupBorder(TPolyLineElement* line) {
  THraniceSKPTestTool test;
  test.SetInput(line);
  test.DoIt();
  test.SetInput(nullptr);
  return !test.GetResult();
}

// The line-made areas of a part's geometry: the geometry itself or the
// areas of a multi-area (all of them, or the first only).
std::vector<TPolyLineAreaElement*> lineAreasOf(Tgis_ParcelaCast* part, bool firstOnly) {
  // A null entry stands for an area that is not made of lines, so callers must check each entry
  // before use. Members of a multi-area that are not areas get no entry.
  std::vector<TPolyLineAreaElement*> areas;
  TGeometry* geometry = part->GetGeometry();
  if (auto* multi = As<TMultiAreaElement>(geometry)) {
    for (int i = 0; i < multi->Count(); ++i) {
      if (auto* area = As<TAreaElement>(multi->At(i))) {
        areas.push_back(As<TPolyLineAreaElement>(area));
        if (firstOnly) break;
      }
    }
  } else {
    areas.push_back(As<TPolyLineAreaElement>(geometry));
  }
  return areas;
}

// The lines of a line-made area, then those of its holes.
template <class Visit> void forEachLineOf(TPolyLineAreaElement* area, Visit visit) {
  auto lines = [&](TPolyLineAreaElement* ring) {
    // The null check on the ring lets the hole loop pass members that are not line-made areas
    // without a test of its own.
    for (int i = 0; ring && i < ring->Count(); ++i)
      if (auto* line = As<TPolyLineElement>(ring->At(i))) visit(line);
  };
  lines(area);
  if (TRectEntity* holes = area->GetHoles())
    for (int i = 0; i < holes->Count(); ++i) lines(As<TPolyLineAreaElement>(holes->At(i)));
}

} // namespace

// --- Line tests --------------------------------------------------------------------------------

void THraniceSKPTestTool::DoIt() {
  // The result stays true for a line that is no border: one with no part beside it, or one whose
  // two sides share both KU_KOD and SKUPAR_CIS. It becomes false when the sides differ or when
  // only one side has a part, as on the outer edge of the mapped parts. The search stops at two
  // sides, so further owners have no influence.
  FResult = true;
  auto* line = As<TPolyLineElement>(GetInput());
  if (!line) return;
  Tgis_ParcelaCast* sides[2] = {nullptr, nullptr};
  int found = 0;
  for (int i = 0, n = line->GetOwnersCount(); i < n && found < 2; ++i) {
    Tgis_ParcelaCast* part = partOfArea(As<TPolyLineAreaElement>(line->GetOwnerEntity(i)));
    // A skipped owner does not use up a place in sides. With FUseParZar on, a line between a
    // flagged and an unflagged part therefore has one side and counts as a border.
    if (!part || (FUseParZar && !part->FParZar)) continue;
    sides[found++] = part;
  }
  if (found == 0) return;
  if (found == 2 && sides[0]->GetKU_KOD() == sides[1]->GetKU_KOD() &&
      sides[0]->GetSKUPAR_CIS() == sides[1]->GetSKUPAR_CIS())
    return;
  FResult = false;
}

void TPolyLineISFromPARTool::DoIt() {
  // The result turns false as soon as one owner of the polyline is a TDiredLineElement that has an
  // owner named LIN_PAR. Input that is not a polyline leaves it true.
  FResult = true;
  auto* line = As<TPolyLineElement>(GetInput());
  if (!line) return;
  for (int i = 0, n = line->GetOwnersCount(); i < n; ++i)
    if (auto* dired = As<TDiredLineElement>(line->GetOwnerEntity(i));
        dired && dired->FindOwnerName("LIN_PAR")) {
      FResult = false;
      return;
    }
}

// --- Cleaning a parcel layer -------------------------------------------------------------------

void TTestTool::step(int index, int last, const char* what, int count) {
  // The callers count down, so the index is turned round to make the bar grow: with last 199,
  // index 150 shows as 49. The text gives the current index and then the number of elements
  // destroyed so far.
  SetProgress(last - index);
  SetProgressText(std::string(what) + std::to_string(index) + "/" + std::to_string(count));
  if (index % 50 == 0) ProcessMessages();
}

// Destroys the parcels of the given colour first and the lines afterwards. The order matters,
// because a line is dropped when its geometry no longer has an area among its owners, which can
// only be judged once the parcels are gone.
void TTestTool::DoIt() {
  TEntity* areas = FAreasEntity.Get();
  if (!areas || !FLinesEntity || areas->Count() == 0) return;
  TToolProgressRun progressRun(this);
  int last = areas->Count() - 1;
  StartProgress("Rušení parcel se špatnou barvou", 0, last);
  int count = 0;
  // Counting down keeps the indices still to be visited valid when an element is destroyed.
  for (int i = last; i >= 0; --i) {
    // step lets the application handle messages, during which the layer may be cleared or
    // shortened, so the reference and the index are checked again on each pass.
    if (!FAreasEntity || i >= FAreasEntity->Count()) continue;
    auto* parcel = As<Tgis_Parcela>(FAreasEntity->At(i));
    if (!parcel) continue;
    if (parcel->FBarva == FAreaColor) {
      DestroyElement(parcel);
      ++count;
    }
    step(i, last, "plochy ", count);
  }
  // Fetched only now, because messages handled during the first loop may have changed the
  // reference since the check at the start.
  TEntity* lines = FLinesEntity.Get();
  if (!lines || lines->Count() == 0) return;
  last = lines->Count() - 1;
  SetMaxProgress(last);
  count = 0;
  for (int i = last; i >= 0; --i) {
    if (!FLinesEntity || i >= FLinesEntity->Count()) continue;
    auto* line = As<TDiredLineElement>(FLinesEntity->At(i));
    if (!line) break;
    TGeometry* geometry = line->GetGeometry();
    if (!geometry || !geometry->FindClassInOwners(&TAreaElement::StaticClass())) {
      DestroyElement(line);
      ++count;
    }
    step(i, last, "linie ", count);
  }
}

// --- Colouring and renumbering -----------------------------------------------------------------

void TSetPSKColorByKatastr::DoIt() {
  auto* model = As<Tgis_ParcelModel>(FParcelModel.Get());
  if (!model) return;
  int32_t color = 1;
  for (int i = 0; i < model->Count(); ++i) {
    auto* area = As<Tgis_Katastr>(model->At(i));
    if (!area) continue;
    Tgis_SkupinyParcel* groups = area->GetNoSkupinaParcel() ? nullptr : area->GetSkupinyParcel();
    for (int g = 0; groups && g < groups->Count(); ++g)
      if (auto* group = As<Tgis_SkupinaParcel>(groups->At(g))) group->FBarva = color;
    ++color;
    // The cycle is 1 to 12, then 14, then 1 again. It has 13 colours, so the fourteenth area
    // repeats the first one's colour.
    if (color == 13) color = 14;
    if (color == 15) color = 1;
  }
}

void TRenumberSkupinyParcel::DoIt() {
  auto* model = As<Tgis_ParcelModel>(FParcelModel.Get());
  if (!model) return;
  for (int i = 0; i < model->Count(); ++i) {
    auto* area = As<Tgis_Katastr>(model->At(i));
    if (!area || area->GetNoSkupinaParcel()) continue;
    Tgis_SkupinyParcel* groups = area->GetSkupinyParcel();
    // Groups holding no parcels, no parts and no geometry go first, so that they take no number in
    // the pass below.
    for (int g = groups->Count() - 1; g >= 0; --g) {
      auto* group = As<Tgis_SkupinaParcel>(groups->At(g));
      if (group && group->GetNoParcela() && group->GetNoParcast() && group->GetNoGeometry())
        DestroyElement(group);
    }
    int32_t number = 0;
    int lastZero = -1;
    for (int g = 0; g < groups->Count(); ++g) {
      auto* group = As<Tgis_SkupinaParcel>(groups->At(g));
      if (!group) continue;
      // Number 0 is kept as a special value and is left out of the count; the other groups get 1,
      // 2, 3 in list order.
      if (group->GetCislo() == 0)
        lastZero = g;
      else
        group->SetCislo(++number);
    }
    // Neighbour swaps carry the last group numbered 0 to the front and keep the order of the rest:
    // 5, 0, 9 is renumbered to 1, 0, 2 and ends as 0, 1, 2.
    for (int g = lastZero; g > 0; --g) groups->ExchangeElementsIndex(g, g - 1);
  }
}

// --- Searches ----------------------------------------------------------------------------------

TRectEntity* TSearchList::Get(TTool* tool, const std::string& name) {
  // The list is made on first use and added to the tool as its child. Later calls return the same
  // one and set it as the output again.
  if (!FList) {
    auto* list = new TRectEntity;
    list->SetName(name);
    tool->AddElement(list);
    FList = list;
  }
  tool->SetOutput(FList.Get());
  return FList.Get();
}

void TSearchList::Set(TTool* tool, const std::string& name, TRectEntity* value) {
  if (TRectEntity* old = FList.Get(); old && old != value) {
    // The reference is cleared before the old list is freed, so it never points to a freed
    // element. Only a list that is a child of this tool is freed; one held elsewhere is left
    // alone.
    FList = nullptr;
    if (tool->IndexOf(old) >= 0) tool->FreeElement(old);
  }
  FList = value;
  if (!value) return;
  value->SetName(name);
  if (tool->IndexOf(value) < 0) tool->AddElement(value);
  tool->SetOutput(value);
}

void TSearchList::Forget(TElement* child) {
  // Clears the reference when the tool loses this child, so the next Get builds a new list instead
  // of returning the lost one.
  if (child && child == FList.Get()) FList = nullptr;
}

void TFindParcelyNoParZar::ForgetChild(TElement* child) {
  TTool::ForgetChild(child);
  FOE.Forget(child);
}

void TFindAreasWithLinePresnost::ForgetChild(TElement* child) {
  TTool::ForgetChild(child);
  FOE.Forget(child);
}

void TFindMultiAreas::ForgetChild(TElement* child) {
  TTool::ForgetChild(child);
  FOE.Forget(child);
}

TEntity* TFindParcelyNoParZar::GetParcely() const { return As<TEntity>(GetInput()); }

void TFindParcelyNoParZar::DoIt() {
  // Fetched before the input check, so the output list exists even when there is nothing to
  // search.
  TRectEntity* list = GetOE();
  TEntity* parts = GetParcely();
  if (!parts) return;
  if (FMinArea == 0) FMinArea = 50;
  TToolProgressRun progressRun(this);
  StartProgress(FComment, 0, parts->Count() - 1);
  for (int i = 0; i < parts->Count(); ++i) {
    if (i % 50 == 0) {
      SetProgress(i);
      ProcessMessages();
      // Handling messages may have shortened the input, so the index is checked again before use.
      if (i >= parts->Count()) break;
    }
    auto* part = As<Tgis_ParcelaCast>(parts->At(i));
    // A listed part was already handled as a member of an earlier island. Going on would set its
    // FParZar back to true.
    if (!part || list->IndexOf(part) >= 0) continue;
    // The flag is raised first and TestParcast lowers it again for small islands. With FTest on,
    // only the raising is left out.
    if (!FTest) part->FParZar = true;
    TestParcast(part);
  }
}

// True when no line of the part, holes included, is a group border. A part without geometry, or an
// area not made of lines, also gives true, the latter without looking at the areas after it.
bool TFindParcelyNoParZar::IsIslandArea(Tgis_ParcelaCast* part) {
  if (!part || !part->GetGeometry()) return true;
  for (TPolyLineAreaElement* area : lineAreasOf(part, false)) {
    if (!area) return true;
    bool border = false;
    forEachLineOf(area, [&](TPolyLineElement* line) { border = border || isGroupBorder(line); });
    if (border) return false;
  }
  return true;
}

// Starts from a small part and spreads to its neighbours across lines that are not group borders,
// adding up both area figures. If the connected parts together stay below the limit, all of them
// lose FParZar and enter the list; otherwise none is touched.
void TFindParcelyNoParZar::TestParcast(Tgis_ParcelaCast* part) {
  if (!part) return;
  const double minArea = FMinArea == 0 ? 50 : FMinArea;
  const bool small =
      (part->GetVymera() > 0 && part->GetVymera() * 10000 < minArea) || part->GetPlocha() < minArea;
  if (!small) return;
  std::vector<Tgis_ParcelaCast*> island, pending{part};
  double sv = 0, sp = 0;
  bool svUsable = part->GetVymera() > 0;
  // Checks the waiting parts as well as the visited ones, so a part reached over several lines is
  // queued and summed only once.
  auto inIsland = [&](Tgis_ParcelaCast* p) {
    return std::find(island.begin(), island.end(), p) != island.end() ||
           std::find(pending.begin(), pending.end(), p) != pending.end();
  };
  while (!pending.empty()) {
    Tgis_ParcelaCast* visited = pending.back();
    pending.pop_back();
    sv += visited->GetVymera() * 10000;
    sp += visited->GetPlocha();
    // One part without Vymera makes the sum of Vymera too low to trust, so from here on only the
    // Plocha sum can keep the island alive. With a limit of 50, Plocha values of 30 and 15 pass at
    // 45, and a further 10 ends the search at 55.
    if (visited->GetVymera() == 0) svUsable = false;
    if (!((svUsable && sv < minArea) || sp < minArea)) return; // not an island: nothing changes
    // Must come before the neighbours are collected, since the part itself is among the owners of
    // its lines and would otherwise be queued again.
    island.push_back(visited);
    if (!visited->GetGeometry()) continue;
    TPolyLineAreaElement* area = lineAreasOf(visited, true).front();
    // Such a part still counts in the sums but leads to no neighbours.
    if (!area) continue;
    forEachLineOf(area, [&](TPolyLineElement* line) {
      if (isGroupBorder(line)) return;
      for (int i = 0, n = line->GetOwnersCount(); i < n; ++i) {
        Tgis_ParcelaCast* next = partOfArea(As<TPolyLineAreaElement>(line->GetOwnerEntity(i)));
        if (next && !inIsland(next)) pending.push_back(next);
      }
    });
  }
  // Reached only when the whole island has been visited, so flags and list change for all its
  // parts or for none.
  TRectEntity* list = GetOE();
  for (Tgis_ParcelaCast* p : island) {
    p->FParZar = false;
    if (list->IndexOf(p) < 0) list->AddAndUpdateRect(p);
  }
}

// Lists the features whose geometry contains a polyline that is also used by a line element of the
// Lines layer with the wanted FPresnost. The link runs through the shared polyline's owners, not
// through comparing coordinates.
void TFindAreasWithLinePresnost::DoIt() {
  TEntity* areas = FAreas.Get();
  TEntity* lines = FLines.Get();
  if (!areas || !lines) return;
  TRectEntity* list = GetOE();
  TToolProgressRun progressRun(this);
  StartProgress(FComment, 0, areas->Count() - 1);
  int found = 0;
  for (int i = 0; i < areas->Count(); ++i) {
    if (i % 50 == 0) {
      SetProgress(i);
      ProcessMessages();
      if (i >= areas->Count()) break;
    }
    auto* feature = As<TGeometryElement>(areas->At(i));
    if (!feature || !feature->GetGeometry()) continue;
    std::vector<TElement*> polylines;
    TLineExtractor extractor;
    extractor.SetInput(feature->GetGeometry());
    extractor.CollectLines(polylines);
    extractor.SetInput(nullptr);
    const bool match = std::any_of(polylines.begin(), polylines.end(), [&](TElement* line) {
      for (int k = 0, n = line->GetOwnersCount(); k < n; ++k)
        if (auto* dired = As<TDiredLineElement>(line->GetOwnerEntity(k));
            dired && dired->IsMyOwner(lines) && dired->FPresnost == FPresnost)
          return true;
      return false;
    });
    if (!match) continue;
    if (list->IndexOf(feature) < 0) list->AddAndUpdateRect(feature);
    // Counts every match of this run, also a feature that was already in the list.
    ++found;
    SetProgressText(std::to_string(found) + "/" + std::to_string(areas->Count()));
  }
}

void TFindMultiAreas::DoIt() {
  auto* input = As<TEntity>(GetInput());
  if (!input || input->Count() == 0) return;
  TRectEntity* list = GetOE();
  for (int i = 0; i < input->Count(); ++i) {
    auto* feature = As<TGeometryElement>(input->At(i));
    auto* multi = feature ? As<TMultiAreaElement>(feature->GetGeometry()) : nullptr;
    // A multi-area with a single member is not reported, and a feature already listed from an
    // earlier run is not added twice.
    if (multi && multi->Count() > 1 && list->IndexOf(feature) < 0) list->AddAndUpdateRect(feature);
  }
}

void RegisterParcelToolsClasses() {
  // Makes repeated calls harmless: the classes are registered on the first call only.
  static bool done = false;
  if (done) return;
  done = true;
  for (const TClass* cls :
       {&THraniceSKPTestTool::StaticClass(), &TPolyLineISFromPARTool::StaticClass(),
        &TTestTool::StaticClass(), &TSetPSKColorByKatastr::StaticClass(),
        &TRenumberSkupinyParcel::StaticClass(), &TFindParcelyNoParZar::StaticClass(),
        &TFindAreasWithLinePresnost::StaticClass(), &TFindMultiAreas::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
