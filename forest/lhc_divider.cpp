// The district divider: work layers per district filled by location (or by the district code),
// then the export script run on them.
#include "forest/lhc_divider.h"

#include "exchange/dired_elements.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/string_utils.h"
#include "network/spatial_analysis.h"
#include "platform/application.h"
#include "platform/ui_service.h"
#include "shell/program_arguments.h"

namespace kuv {

namespace {

// The path with a trailing backslash (one already there is kept).
std::string trailingBackslash(std::string path) { return IncludeBackslash(path); }

bool extentsOverlap(TRectEntity* a, TRectEntity* b) {
  double ax1, ay1, ax2, ay2, bx1, by1, bx2, by2;
  a->GetExtent(ax1, ay1, ax2, ay2);
  b->GetExtent(bx1, by1, bx2, by2);
  return ax1 <= bx2 && bx1 <= ax2 && ay1 <= by2 && by1 <= ay2;
}

bool refPointIn(TRectEntity* geometry, TAreaElement* area) {
  return area->XYIsInside(geometry->GetX(), geometry->GetY());
}

} // namespace

KUV_IMPLEMENT_CLASS(TLHCDivider, TTool, "LHCDivider") {
  using T = TLHCDivider;
  b.String<&T::GetSourceDirectory, &T::SetSourceDirectory>("SourceDirectory");
  b.String<&T::GetDestinationDirectory, &T::SetDestinationDirectory>("DestinationDirectory");
  b.String<&T::GetExportScript, &T::SetExportScript>("ExportScript");
  b.Object<TEntity, &T::GetFrameAreas, &T::SetFrameAreas>("FrameAreas").Stored(false);
  b.Object<TEntity, &T::GetSourceEntity, &T::SetSourceEntity>("SourceEntity").Stored(false);
  b.Object<TEntity, &T::GetWorkEntity, &T::SetWorkEntity>("WorkEntity").Stored(false);
  b.String<&T::GetBlockName, &T::SetBlockName>("BlockName");
  b.String<&T::GetFullBlockName, nullptr>("FullBlockName").Stored(false);
  b.Integer<&T::GetBrzda, &T::SetBrzda>("Brzda");
  b.Boolean<&T::GetARE_DET_By_LS_KOD, &T::SetARE_DET_By_LS_KOD>("ARE_DET_By_LS_KOD");
  b.String<&T::GetActualName, &T::SetActualName>("ActualName").Stored(false);
}

std::string TLHCDivider::GetFullBlockName() const {
  return trailingBackslash(trailingBackslash(FDestinationDirectory) + FActualName) + FBlockName;
}

bool TLHCDivider::IsSafeDistrictName(const std::string& name) {
  return !name.empty() && name.find("..") == std::string::npos &&
         name.find_first_of("\\/") == std::string::npos;
}

void TLHCDivider::DoIt() {
  TTool::DoIt();
  SetError(0);
  if (!FSourceDirectory.empty() && !FolderExists(FSourceDirectory)) {
    UI().ShowMessage("Zdrojová složka: " + FSourceDirectory + " nenalezena!!!");
    SetError(1);
    return;
  }
  if (!FDestinationDirectory.empty() && !FolderExists(FDestinationDirectory)) {
    UI().ShowMessage("Cílová složka: " + FDestinationDirectory + " nenalezena!!!");
    SetError(1);
    return;
  }
  // What the divider cannot go without is named instead of silently doing nothing.
  std::string missing;
  if (FSourceDirectory.empty()) missing += " SourceDirectory";
  if (FDestinationDirectory.empty()) missing += " DestinationDirectory";
  if (!FFrameAreas) missing += " FrameAreas";
  if (!FWorkEntity) missing += " WorkEntity";
  if (!missing.empty()) {
    UI().ShowMessage("Dělení LHC po revírech: chybí" + missing);
    SetError(2);
    return;
  }
  StartProgress("Dělení LHC po revírech", 0, 100);
  TEntity* frames = FFrameAreas.Get();
  int taken = 0;
  for (int i = 0; i < frames->Count() && (FBrzda <= 0 || taken < FBrzda); ++i) {
    TElementRef<TElement> child(frames->At(i));
    ++taken;
    CreateWorkModel();
    auto* feature = As<TGeometryElement>(child.Get());
    auto* area = feature ? As<TAreaElement>(feature->GetGeometry()) : nullptr;
    if (!area) continue;
    FActualName = feature->GetName();
    if (!IsSafeDistrictName(FActualName)) {
      UI().ShowMessage("Revír \"" + FActualName +
                       "\" nelze použít jako název složky; neexportován");
      SetError(3);
      FreeWorkModel();
      continue;
    }
    SelectByArea(area);
    SetProgress(0);
    SetProgressText(" Zápis rev.č. " + FActualName + " na disk");
    ProcessMessages();
    RunExportScript();
    ProcessMessages();
    ProcessMessages();
    FreeWorkModel();
    if (!FFrameAreas) break; // the script took the district areas away
    frames = FFrameAreas.Get();
  }
  EndProgress();
}

void TLHCDivider::CreateWorkModel() {
  TEntity* work = FWorkEntity.Get();
  TEntity* source = FSourceEntity.Get();
  if (!work || !source) return;
  work->FreeAll();
  for (int i = 0; i < source->Count(); ++i) {
    TElement* layer = source->At(i);
    TElement* copy = CreateElementByClassName(layer->ClassType()->Name());
    if (!copy) continue;
    copy->SetName(layer->GetName());
    work->AddElement(copy);
  }
}

bool TLHCDivider::boundsTakenArea(TElement* line, int depth) const {
  // The line's owners are the areas built on it; above them stand the area
  // features, or a multi-part area, or a hole's ring and its holes entity.
  if (depth > 4) return false;
  for (int i = 0; i < line->GetOwnersCount(); ++i) {
    TElement* owner = line->GetOwnerEntity(i);
    if (!owner) continue;
    if (As<TDiredAreaElement>(owner)) {
      if (FTakenAreas.count(owner)) return true;
    } else if ((As<TGeometry>(owner) || As<THolesEntity>(owner)) &&
               boundsTakenArea(owner, depth + 1)) {
      return true;
    }
  }
  return false;
}

bool TLHCDivider::takeByLocation(TGeometryElement* feature, TAreaElement* area, bool linesByAreas,
                                 TSpatialAnalysisTool& relate) {
  TGeometry* geometry = feature->GetGeometry();
  if (!geometry || !extentsOverlap(geometry, area)) return false;
  if (auto* multi = As<TMultiAreaElement>(geometry)) {
    for (int p = 0; p < multi->Count(); ++p)
      if (auto* part = As<TAreaElement>(multi->At(p)); part && refPointIn(part, area)) return true;
    return false;
  }
  if (auto* areaGeometry = As<TAreaElement>(geometry)) return refPointIn(areaGeometry, area);
  if (auto* line = As<TPolyLineElement>(geometry)) {
    if (linesByAreas) return boundsTakenArea(line);
    return relate.Relate_Line_Area(line, area);
  }
  return refPointIn(geometry, area);
}

void TLHCDivider::SelectByArea(TAreaElement* area) {
  TEntity* source = FSourceEntity.Get();
  TEntity* work = FWorkEntity.Get();
  if (!source || !work || !area) return;
  TSpatialAnalysisTool relate;
  FTakenAreas.clear();
  TEntity* standGroupAreas = nullptr;
  for (int l = 0; l < source->Count(); ++l) {
    auto* layer = As<TEntity>(source->At(l));
    if (!layer || layer->Count() == 0) continue;
    const std::string name = layer->GetName();
    SetProgressText("Rev.č. " + FActualName + " Vrstva " + name);
    SetMaxProgress(layer->Count() - 1);
    SetProgress(0);
    ProcessMessages();
    if (name == "LIN_REV" || name == "ARE_REV") continue;
    auto* target = As<TEntity>(work->FindElementName(name));
    if (!target) continue;
    bool byCode = false, linesByAreas = false;
    if (name == "ARE_DET") {
      standGroupAreas = target;
      byCode = FARE_DET_By_LS_KOD;
    }
    if (name == "LIN_DET" && standGroupAreas) linesByAreas = true;
    for (int i = 0; i < layer->Count(); ++i) {
      if (i % 100 == 0) {
        SetProgress(i);
        ProcessMessages();
        if (i >= layer->Count()) break;
      }
      TElement* element = layer->At(i);
      bool take = false;
      if (byCode) {
        take = element->GetPropertyStringByName("LS_KOD") == FActualName;
      } else if (auto* feature = As<TGeometryElement>(element)) {
        take = takeByLocation(feature, area, linesByAreas, relate);
      }
      if (!take) continue;
      target->AddElement(element);
      if (target == standGroupAreas) FTakenAreas.insert(element);
    }
    if (auto* rect = As<TRectEntity>(target)) rect->ResetAndUpdate();
  }
  FTakenAreas.clear();
}

void TLHCDivider::RunExportScript() {
  PostStoredScript(this, FExportScript);
  ProcessMessages();
}

void TLHCDivider::FreeWorkModel() {
  if (TEntity* work = FWorkEntity.Get()) work->FreeAll();
}

void RegisterLHCDividerClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TLHCDivider::StaticClass());
}

} // namespace kuv
