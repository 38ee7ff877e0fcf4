// The area export to DireD blocks.
#include "exchange/area_export.h"

#include "exchange/dired_elements.h"
#include "exchange/dired_writers.h"
#include "exchange/field_transfer.h"
#include "exchange/registers.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/quad_tree.h"
#include "model/class_registry.h"
#include "model/property_sets.h"
#include "model/string_utils.h"
#include "model/typed_values.h"
#include "platform/application.h"
#include "platform/paths.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace kuv {

namespace {

// The DireD area whose geometry is the ring (among its owners); with
// `within`, only one that is a child of it.
TDiredAreaElement* areaOfRing(TElement* ring, TEntity* within) {
  if (!ring) return nullptr;
  for (int i = 0, n = ring->GetOwnersCount(); i < n; ++i) {
    auto* area = As<TDiredAreaElement>(ring->GetOwnerEntity(i));
    // The first match in owner order wins; a null `within` accepts an area from anywhere.
    if (area && (!within || area->IsMyOwner(within))) return area;
  }
  return nullptr;
}

// The DireD line whose geometry is the polyline; with `within`, only one
// that is a child of it.
TDiredLineElement* lineOfPoly(TElement* poly, TEntity* within) {
  if (!poly) return nullptr;
  for (int i = 0, n = poly->GetOwnersCount(); i < n; ++i) {
    auto* line = As<TDiredLineElement>(poly->GetOwnerEntity(i));
    if (line && (!within || line->IsMyOwner(within))) return line;
  }
  return nullptr;
}

// Frees a collection of extracted lines: the lines themselves are the
// user's and only leave it.
void dropExtracted(TEntity* lines) {
  if (!lines) return;
  while (lines->Count() > 0) lines->RemoveElementIndex(lines->Count() - 1);
  delete lines;
}

bool isHoleGeometry(TGeometry* geometry) {
  // Anything that is not an area geometry counts as no hole.
  auto* area = As<TAreaElement>(geometry);
  return area && area->GetIsHole();
}

} // namespace

// --- extraction ----------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TExtractAnyLines, TTool, "ExpAreas") {
  using T = TExtractAnyLines;
  b.Object<TEntity, &T::GetLines, &T::SetLines>("Lines");
}

TEntity* TExtractAnyLines::GetLines() {
  // Made on first use, unless SetLines() gave one before. The collection has to outlive the tool,
  // since callers take it and then delete the extractor.
  if (!FLines) FLines = new TPolyLineCollection;
  return FLines;
}

void TExtractAnyLines::AddLine(TElement* aElement) {
  TEntity* lines = GetLines();
  // Two neighbouring areas share their boundary line; this test keeps it in the collection once.
  if (!aElement || lines->IndexOf(aElement) >= 0) return;
  if (auto* rect = As<TRectEntity>(lines))
    rect->AddAndUpdateRect(aElement);
  else
    lines->AddElement(aElement);
}

KUV_IMPLEMENT_CLASS(TExtractAnyLinesForArea, TExtractAnyLines, "ExpAreas") {}
KUV_IMPLEMENT_CLASS(TExtractBoundaryLinesForArea, TExtractAnyLinesForArea, "ExpAreas") {}

void TExtractBoundaryLinesForArea::DoIt() {
  TTool::DoIt();
  // Output stays null unless the whole ring could be walked, so a caller can tell a complete
  // boundary from a broken one.
  SetOutput(nullptr);
  auto* area = As<TDiredAreaElement>(GetInput());
  auto* ring = area ? As<TPolyLineAreaElement>(area->GetGeometry()) : nullptr;
  if (!ring) return;
  for (int i = 0; i < ring->Count(); ++i) {
    auto* poly = As<TPolyLineElement>(ring->At(i));
    if (!poly) continue;
    TDiredLineElement* line = lineOfPoly(poly, nullptr);
    // A polyline without a DireD line ends the walk with Output null; lines added before it remain
    // in the collection.
    if (!line) return;
    AddLine(line);
  }
  SetOutput(GetLines());
}

KUV_IMPLEMENT_CLASS(TExtractLinesForAreas, TExtractAnyLines, "ExpAreas") {}

void TExtractLinesForAreas::ExtractLinesForArea(TElement* anArea) {
  auto* tool = new TExtractBoundaryLinesForArea;
  tool->SetInput(anArea);
  // Each short-lived tool gets the same collection, so AddLine() can catch duplicates across areas
  // and the result survives the delete below.
  tool->SetLines(GetLines());
  tool->DoIt();
  delete tool;
}

void TExtractLinesForAreas::DoIt() {
  TTool::DoIt();
  auto* input = As<TEntity>(GetInput());
  if (!input) return;
  for (int i = 0; i < input->GetCount(); ++i)
    if (As<TDiredAreaElement>(input->Get(i))) ExtractLinesForArea(input->Get(i));
  // GetLines() makes Output an empty collection, not null, when the input holds no areas.
  SetOutput(GetLines());
}

// --- TPrepareExportAreasToDired ------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TPrepareExportAreasToDired, TTool, "ExpAreas") {
  using T = TPrepareExportAreasToDired;
  b.Object<TEntity, &T::GetLines, &T::SetLines>("Lines");
  b.Integer<&T::GetDruh, &T::SetDruh>("Druh");
}

TEntity* TPrepareExportAreasToDired::GetLines() {
  // Extracts once, and only if the caller set no lines; later calls return the same collection.
  if (!FLines && As<TEntity>(GetInput())) {
    auto* extractor = new TExtractLinesForAreas;
    extractor->SetInput(GetInput());
    extractor->DoIt();
    // Taken before the extractor is deleted. From here on, whoever reads GetLines() has to see to
    // the collection.
    FLines = extractor->GetLines();
    delete extractor;
  }
  return FLines;
}

void TPrepareExportAreasToDired::CollectEnclaves(TPolyLineAreaElement* ring,
                                                 TDiredAreaElement* area,
                                                 std::vector<TDiredAreaElement*>& collected) {
  // A queue, not recursion: the rings of areas met are walked in turn.
  std::vector<TPolyLineAreaElement*> rings{ring};
  // Goes by index because the loop body appends to `rings`, which would invalidate iterators.
  for (size_t next = 0; next < rings.size(); ++next) {
    TPolyLineAreaElement* current = rings[next];
    for (int i = 0; i < current->Count(); ++i) {
      auto* poly = As<TPolyLineElement>(current->At(i));
      if (!poly) continue;
      // A polyline is owned by the rings on both of its sides, so its owners lead from one area to
      // its neighbour.
      for (int k = 0, n = poly->GetOwnersCount(); k < n; ++k) {
        auto* other = As<TPolyLineAreaElement>(poly->GetOwnerEntity(k));
        TDiredAreaElement* enclave = areaOfRing(other, nullptr);
        // Skips owners that are no area ring, the surrounding area itself and areas already found.
        // The last test also ends the walk, as neighbours keep leading back to each other.
        if (!enclave || enclave == area ||
            std::find(collected.begin(), collected.end(), enclave) != collected.end())
          continue;
        collected.push_back(enclave);
        // Its ring is walked too, so an area that touches only this enclave and not the hole's
        // edge is still found. With A on the edge and B behind A, the hole ring yields A and A's
        // ring yields B.
        rings.push_back(other);
      }
    }
  }
}

void TPrepareExportAreasToDired::NumberArea(TDiredAreaElement* area) {
  TGeometry* geometry = area->GetGeometry();
  // An ID other than -1 means the area already has its number, for example because the input lists
  // it twice. Hole geometries get none.
  if (area->GetID() != -1 || isHoleGeometry(geometry)) return;
  ++FNumber;
  area->FCislo = FNumber;
  area->SetID(FNumber);
  // A kind of 0 or less leaves each area the kind it has.
  if (FDruh > 0) area->FDruh = static_cast<int16_t>(FDruh);
  auto* polygon = As<TAreaElement>(geometry);
  TRectEntity* holes = polygon ? polygon->GetHoles() : nullptr;
  if (!holes || holes->Count() == 0) return;
  // Shared by all holes, so an enclave met from two of them is listed once.
  std::vector<TDiredAreaElement*> collected;
  for (int i = 0; i < holes->Count(); ++i)
    if (auto* ring = As<TPolyLineAreaElement>(holes->At(i))) CollectEnclaves(ring, area, collected);
  area->FHasChildren = true;
  // If this area got number 3, each enclave found in its holes receives "3" as its parent number.
  for (TDiredAreaElement* enclave : collected)
    enclave->SetPropertyStringByName("PATERNO", std::to_string(FNumber));
}

void TPrepareExportAreasToDired::DoIt() {
  TTool::DoIt();
  auto* input = As<TEntity>(GetInput());
  if (!input) return;
  GetLines();
  for (int i = 0; i < input->GetCount(); ++i)
    if (auto* area = As<TDiredAreaElement>(input->Get(i))) {
      // This pass must finish before any numbering: NumberArea() takes only areas with ID -1 and
      // writes parent numbers into enclaves that may stand later in the input.
      area->SetID(-1);
      area->FPaterNo = -1;
      area->FHasChildren = false;
    }
  // Numbers start at 1 in each run and follow the input order.
  FNumber = 0;
  for (int i = 0; i < input->GetCount(); ++i)
    if (auto* area = As<TDiredAreaElement>(input->Get(i))) NumberArea(area);
  SetOutput(input);
}

// --- TExportAreasToDired -------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TExportAreasToDired, TExportDiredElements, "ExpAreas") {
  using T = TExportAreasToDired;
  b.Object<TEntity, &T::GetLines, &T::SetLines>("Lines");
  b.Integer<&T::GetDruhLinii, &T::SetDruhLinii>("DruhLinii", TOrdType::otSWord);
  b.Boolean<&T::GetDBFLinii, &T::SetDBFLinii>("DBFLinii");
  b.Integer<&T::GetDruhPloch, &T::SetDruhPloch>("DruhPloch", TOrdType::otSWord);
  b.String<&T::GetAreaExportComment, &T::SetAreaExportComment>("AreaExportComment");
  b.String<&T::GetLinesExportComment, &T::SetLinesExportComment>("LinesExportComment");
}

int32_t TExportAreasToDired::AreaNoOnSide(TDiredLineElement* line, bool aBegin) {
  auto* poly = line ? As<TPolyLineElement>(line->GetGeometry()) : nullptr;
  auto* input = As<TEntity>(GetInput());
  // -1 stands for no area on that side, also when the line or the input cannot be used.
  if (!poly || !input) return -1;
  for (int i = 0, n = poly->GetOwnersCount(); i < n; ++i) {
    auto* ring = As<TPolyLineAreaElement>(poly->GetOwnerEntity(i));
    // Of the rings that share the polyline, only one that has it on the requested side counts.
    if (!ring || !ring->HasLine(poly, aBegin)) continue;
    // A hole ring stands for the area around it.
    TAreaElement* owner = ring->GetIsHole() ? ring->GetHoleOwnerArea() : ring;
    // Only areas that are children of the input qualify, because others got no number in this
    // export; the search then goes on with the next ring.
    if (TDiredAreaElement* area = areaOfRing(owner, input)) return area->GetID();
  }
  return -1;
}

void TExportAreasToDired::ExportLines() {
  TEntity* lines = FLines;
  if (!lines) return;
  auto* writer = new TDiredLinWriter;
  try {
    writer->CreateAll(FBlockName, nullptr, true);
    // Without a positive kind the writer keeps its own setting.
    if (FDruhLinii > 0) writer->SetDruh(FDruhLinii);
    SetProgressText("Export linií...");
    SetMaxProgress(lines->GetLastIndex());
    ProcessMessages();
    for (int i = 0; i < lines->GetCount(); ++i) {
      if (i % 50 == 0) {
        SetProgress(i);
        ProcessMessages();
      }
      auto* line = As<TDiredLineElement>(lines->Get(i));
      if (!line) continue;
      // These numbers are the IDs given by NumberArea(), so the areas must be prepared before the
      // lines are written.
      const int32_t left = AreaNoOnSide(line, true);
      const int32_t right = AreaNoOnSide(line, false);
      DoBeforeExport(line);
      writer->WriteLinCisla(line, left, right);
      if (FDBFLinii) {
        // ExportObject() works from these two fields, and ExportAreas() calls it later on the same
        // tool. They are switched to the line settings for one call and put back on both the
        // normal and the failing path.
        const int32_t jedenDruh = FJedenDruh;
        const bool exportDBF = FExportDBF;
        FJedenDruh = FDruhLinii;
        FExportDBF = FDBFLinii;
        try {
          ExportObject(line);
        } catch (...) {
          FJedenDruh = jedenDruh;
          FExportDBF = exportDBF;
          throw;
        }
        FJedenDruh = jedenDruh;
        FExportDBF = exportDBF;
      }
    }
    SetProgressText("OK.");
  } catch (...) {
    // The writer is finished with `false` on failure and `true` on success, and the error travels
    // on to DoIt().
    finishWriter(writer, false);
    throw;
  }
  finishWriter(writer, true);
}

void TExportAreasToDired::ExportAreas() {
  auto* input = As<TEntity>(GetInput());
  if (!input) return;
  TEntity* lines = FLines;
  auto* writer = new TDiredAreaWriter;
  try {
    writer->CreateAll(FBlockName, nullptr, true);
    SetProgressText("Export ploch...");
    SetMaxProgress(input->GetLastIndex());
    ProcessMessages();
    for (int i = 0; i < input->GetCount(); ++i) {
      if (i % 50 == 0) {
        SetProgress(i);
        ProcessMessages();
      }
      auto* area = As<TDiredAreaElement>(input->Get(i));
      TGeometry* geometry = area ? area->GetGeometry() : nullptr;
      // The same test as in NumberArea(): an area whose geometry is a hole has no number and gets
      // no record.
      if (!area || isHoleGeometry(geometry)) continue;
      DoBeforeExport(area);
      // Stays -1 if the area has no geometry, an empty one, or a first element whose DireD line is
      // not among the exported lines.
      int32_t firstLine = -1;
      if (geometry && geometry->Count() > 0)
        if (TDiredLineElement* line = lineOfPoly(geometry->At(0), lines)) firstLine = line->GetID();
      writer->WriteArea(area, firstLine);
      // A virtual step: TExportAreasToDiredPropsFromAreaQTree puts its own handling of each object
      // here.
      ExportObject(area);
    }
    SetProgressText("OK");
  } catch (...) {
    finishWriter(writer, false);
    throw;
  }
  finishWriter(writer, true);
}

void TExportAreasToDired::DoIt() {
  TTool::DoIt();
  auto* input = As<TEntity>(GetInput());
  if (!input || FBlockName.empty()) return;
  // Remembered before FLines is overwritten below. It decides whether the collection was made for
  // this run and must be freed, or belongs to the caller.
  const bool linesWereUnset = !FLines;
  StartProgress(GetName(), 0, input->GetLastIndex());
  SetProgressText("příprava ploch...");
  ProcessMessages();
  auto* prepare = new TPrepareExportAreasToDired;
  prepare->SetInput(input);
  prepare->SetLines(FLines);
  prepare->SetDruh(FDruhPloch);
  prepare->DoIt();
  // Fetched before the delete; if the caller set no lines, this is the newly extracted collection.
  TEntity* lines = prepare->GetLines();
  delete prepare;
  // ExportLines() and ExportAreas() read the lines from this field, so it has to be set before
  // either runs.
  FLines = lines;
  try {
    if (lines && lines->GetCount() > 0) {
      SetProgressText("příprava linií...");
      ProcessMessages();
      auto* prepareLines = new TPrepareExportLinesToDired;
      prepareLines->SetInput(lines);
      // The lines are prepared before both exports, since ExportAreas() writes a line's ID as the
      // first line of an area.
      prepareLines->DoIt();
      delete prepareLines;
      ExportLines();
      ExportAreas();
    }
  } catch (...) {
    // The same cleanup as after success. The field is cleared first, so it does not keep pointing
    // at a freed collection.
    if (linesWereUnset) {
      FLines = nullptr;
      dropExtracted(lines);
    }
    EndProgress();
    throw;
  }
  if (linesWereUnset) {
    FLines = nullptr;
    dropExtracted(lines);
  }
  EndProgress();
}

// --- TExportAreasToDiredPropsFromAreaQTree -------------------------------------------------------

KUV_IMPLEMENT_CLASS(TExportAreasToDiredPropsFromAreaQTree, TExportAreasToDired, "ExpAreas") {
  using T = TExportAreasToDiredPropsFromAreaQTree;
  b.Object<TRectEntityQTree, &T::GetAreaQTree, &T::SetAreaQTree>("AreaQTree");
}

TRectEntityQTree* TExportAreasToDiredPropsFromAreaQTree::GetAreaQTree() const {
  // Gives null if nothing was set or the element is no quad tree; ExportObject() then does
  // nothing.
  return As<TRectEntityQTree>(FAreaQTree.Get());
}

void TExportAreasToDiredPropsFromAreaQTree::SetAreaQTree(TRectEntityQTree* value) {
  FAreaQTree = value;
}

void TExportAreasToDiredPropsFromAreaQTree::ForgetChild(TElement* child) {
  // FList is a plain pointer to a child, so it must be cleared when that child leaves, or the next
  // feature would use a stale list.
  if (child == FList) FList = nullptr;
  TExportAreasToDired::ForgetChild(child);
}

void TExportAreasToDiredPropsFromAreaQTree::CollectAreaProps(int32_t kind, TElement* area) {
  std::string file = ControlFileName(FControlDir, 'P', kind, ".TDS");
  // Only the letters a to z are changed. The name is converted before the comparison below, which
  // goes by exact spelling.
  for (char& c : file)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  std::error_code ec;
  // The form with an error code does not throw; a path that cannot be examined counts as missing.
  const bool exists = std::filesystem::is_regular_file(ResolvePath(file), ec);
  // The file is read again only if its name differs from the loaded one, so a run of features of
  // one kind reads it once.
  if (exists && (!FList || FList->GetFileName() != file)) {
    if (!FList) {
      FList = new TMovedItemContainer;
      // Makes the list a child of the tool, which is why ForgetChild() watches for it.
      AddElement(FList);
    }
    FList->ReadItems(file);
  }
  if (!FList) return;
  TDynamicProperties* values = GetDynamicProps();
  for (int i = 0; i < FList->Count(); ++i) {
    const std::string source = FList->GetSourceItem(i);
    // Entries with an empty source or one starting with '*' are skipped, as are properties this
    // area does not have.
    if (source.empty() || source[0] == '*' || !area->HasPropertyByName(source)) continue;
    auto* value = new TStringElement;
    // The value is read under the source name and stored under the target name, which is how a
    // property gets renamed on its way to the feature.
    value->SetName(FList->GetTargetItem(i));
    value->SetAsString(area->GetPropertyStringByName(source));
    values->AddElement(value);
  }
}

void TExportAreasToDiredPropsFromAreaQTree::ExportObject(TElement* aObject) {
  TRectEntityQTree* tree = GetAreaQTree();
  auto* feature = As<TDireDElement>(aObject);
  if (!tree || !feature) return;
  const int32_t kind = feature->FDruh;
  TDynamicProperties* values = GetDynamicProps();
  // The values are shared by the whole export; without this, a feature would inherit those of the
  // previous one.
  values->FreeAll();
  const double x = feature->GetX(), y = feature->GetY();
  TQTreeWalker walker;
  // A rectangle of zero size at the feature's point asks the tree for areas around that single
  // position.
  for (TElement* e = walker.GetFirstElementForRectangle(tree, x, y, x, y, 0); e;
       e = walker.GetNextElement()) {
    auto* area = As<TDiredAreaElement>(e);
    if (!area) break;
    auto* polygon = As<TAreaElement>(area->GetGeometry());
    // The tree only narrows the choice by rectangles, so the polygon itself must confirm the
    // point. More than one area can pass and add its values.
    if (polygon && polygon->XYIsInside(x, y)) CollectAreaProps(kind, area);
  }
  if (FExportDBF) {
    UseExportDBFClass(aObject);
    if (FRegisterObject)
      if (TDiredBlockRegister* reg = GetRegister()) reg->RegisterObject(aObject);
    // In DBF mode the values stay in the dynamic properties and are not copied into the feature.
    return;
  }
  for (int i = 0; i < values->Count(); ++i) {
    auto* value = As<TTypeElement>(values->At(i));
    // Values without a name have no property to go to and are passed over.
    if (value && !value->GetName().empty())
      feature->SetPropertyStringByName(value->GetName(), value->GetAsString());
  }
}

void RegisterAreaExportClasses() {
  static bool done = false;
  // Later calls return here, so the classes are registered once however often this is called.
  if (done) return;
  done = true;
  RegisterElementClass(&TPrepareExportAreasToDired::StaticClass());
  RegisterElementClass(&TExportAreasToDired::StaticClass());
  RegisterElementClass(&TExportAreasToDiredPropsFromAreaQTree::StaticClass());
}

} // namespace kuv
