// The overlay of the parcel list: the parcel and forest-division lines in one quad tree, the
// areas they close around a parcel or a stand, and what lies on them.
#include "cadastre/parcel_list.h"

#include "cadastre/cadastre_elements.h"
#include "cadastre/parcel_model.h"
#include "forest/forest_model.h"
#include "forest/forest_model_selector.h"
#include "forest/forest_units.h"
#include "geometry/areas_from_lines.h"
#include "geometry/composite_geometries.h"
#include "geometry/geometry_elements.h"
#include "geometry/line_extractor.h"
#include "geometry/quad_tree.h"
#include "geometry/rect_entity.h"
#include "model/sorted_entities.h"
#include "model/typed_values.h"
#include "platform/application.h"

#include <cctype>
#include <cmath>
#include <unordered_set>

namespace kuv {

namespace {

// The child of that class and name (compared exactly; an empty name is one
// never set), made when missing.
template <class T> T* childNamed(TEntity* parent, const std::string& name) {
  for (int i = 0; i < parent->Count(); ++i)
    if (auto* child = As<T>(parent->At(i));
        child && (name.empty() ? !child->StoreName() : child->GetName() == name))
      return child;
  auto* child = new T;
  child->SetName(name);
  parent->AddElement(child);
  return child;
}

// The parts of the parcel (those of the group only, when one is given).
std::vector<Tgis_ParcelaCast*> partsOf(Tgis_Parcela* parcel, Tgis_SkupinaParcel* group) {
  // With a null group the result holds all parts of the parcel, in child order. FindForestUnits
  // passes its group to narrow the list, while overlayParcel passes null to get the whole parcel.
  std::vector<Tgis_ParcelaCast*> parts;
  for (int i = 0; i < parcel->Count(); ++i)
    if (auto* part = As<Tgis_ParcelaCast>(parcel->At(i));
        part && (!group || part->GetSkupinaParcel() == group))
      parts.push_back(part);
  return parts;
}

bool hitsAny(const std::vector<Tgis_ParcelaCast*>& parts, double x, double y) {
  for (Tgis_ParcelaCast* part : parts)
    if (part->IsHitByXY(x, y, 0)) return true;
  return false;
}

// The extent of the parts together; false without one.
bool partsExtent(const std::vector<Tgis_ParcelaCast*>& parts, double& minX, double& minY,
                 double& maxX, double& maxY) {
  // The flag also marks the first part with a geometry, which sets the four values that later
  // parts widen: x from 10 to 20 and from 15 to 40 give 10 to 40. When the answer is false the
  // outputs are left as the caller set them.
  bool any = false;
  for (Tgis_ParcelaCast* part : parts) {
    if (!part->GetGeometry()) continue;
    if (!any) {
      minX = part->GetMinX(), minY = part->GetMinY(), maxX = part->GetMaxX(),
      maxY = part->GetMaxY();
      any = true;
      continue;
    }
    minX = std::min(minX, part->GetMinX());
    minY = std::min(minY, part->GetMinY());
    maxX = std::max(maxX, part->GetMaxX());
    maxY = std::max(maxY, part->GetMaxY());
  }
  return any;
}

// The number of a stand group: its text after leading blanks up to the
// first character that is no digit.
std::string groupNumberText(const std::string& skupina) {
  // Examples: "  12a" gives "12", while "a5" and an empty text give an empty result. The cast to
  // unsigned char is needed because isdigit is undefined for negative values, which accented
  // letters can have as plain char.
  size_t i = 0;
  while (i < skupina.size() && skupina[i] == ' ') ++i;
  size_t j = i;
  while (j < skupina.size() && std::isdigit(static_cast<unsigned char>(skupina[j]))) ++j;
  return skupina.substr(i, j - i);
}

// Expects digits only, as groupNumberText returns them; an empty text gives 0. The limit is tested
// after every digit, so the 64-bit value cannot overflow and "99999999999" comes back as
// INT32_MAX.
int32_t groupNumber(const std::string& digits) {
  int64_t value = 0;
  for (char c : digits) {
    value = value * 10 + (c - '0');
    if (value > INT32_MAX) return INT32_MAX;
  }
  return static_cast<int32_t>(value);
}

} // namespace

TEntity* TSoupisParcel::GetOdds() const { return FOdds.Get(); }

// Builds the tree that localLines searches, so it has to run before FindForestUnits,
// FindForestUnitsForKultury or FindParcely can find anything. Both layers are copied, the copies
// cleared against each other, merged into one set without duplicates and indexed. Without both
// layers it returns before touching the present tree.
void TSoupisParcel::PrepareQTree() {
  TEntity* detLines = FDETLines.Get();
  TEntity* parLines = FPARLines.Get();
  if (!detLines || !parLines) return;
  SetProgressText("Kopírování linií");
  ProcessMessages();
  // The results of an earlier run go first, the tree before the lines it was filled from. The
  // IndexOf test frees just what is still a child of this tool.
  for (TElement* old :
       {static_cast<TElement*>(FLevelQT.Get()), static_cast<TElement*>(FMergedLines.Get())})
    if (old && IndexOf(old) >= 0) FreeElement(old);

  // The clearing and merging below work on these copies, so the script's own layers are not the
  // lines being changed.
  auto* parCopy = new TPolyLineString;
  auto* detCopy = new TPolyLineString;
  AddElement(parCopy);
  AddElement(detCopy);
  {
    TLineExtractor extractor;
    extractor.SetCopyLines(true);
    extractor.SetInput(parLines);
    extractor.SetOutput(parCopy);
    extractor.DoIt();
    extractor.SetInput(detLines);
    extractor.SetOutput(detCopy);
    extractor.DoIt();
    // The output is taken off the extractor before it goes out of scope, because both copies are
    // still needed below.
    extractor.SetOutput(nullptr);
  }
  SetProgressText("... a spojení linií");
  ProcessMessages();
  {
    TClearLines clear;
    clear.SetNoProgress(true);
    clear.SetFixedLines(parCopy);
    clear.SetInput(detCopy);
    clear.SetSelfTest(true);
    clear.DoIt();
    clear.SetFixedLines(nullptr);
  }
  auto* merged = new TPolyLineString;
  merged->SetName("Merged lines");
  AddElement(merged);
  FMergedLines = merged;
  {
    // A passing container that lets one extractor run see both sets, so that a line present in
    // both enters the merged set once. It does not own the copies: they stay children of the tool
    // and are freed separately after it is gone.
    auto* both = new TQuickEntity;
    both->AddElement(parCopy);
    both->AddElement(detCopy);
    TLineExtractor extractor;
    extractor.SetCopyLines(false);
    extractor.SetNoDuplicates(true);
    extractor.SetInput(both);
    extractor.SetOutput(merged);
    extractor.DoIt();
    extractor.SetOutput(nullptr);
    extractor.SetInput(nullptr);
    DestroyElement(both);
  }
  FreeElement(parCopy);
  FreeElement(detCopy);

  auto* tree = new TRectEntityQTree;
  tree->SetName("LEVEL QT");
  AddElement(tree);
  FLevelQT = tree;
  TAddEntityToQTree adder;
  adder.SetNoProgress(true);
  adder.SetInput(merged);
  adder.SetOutput(tree);
  adder.DoIt();
}

// Flattens the forest model into one list of compartments: the first unit of the model, its
// districts, then their compartments. The list object is made once and refilled by later calls.
void TSoupisParcel::PrepareODDs() {
  Tgis_ForestModel* model = FForestModel.Get();
  TOwnerEntity* odds = FOdds.Get();
  if (!odds) {
    odds = new TOwnerEntity;
    AddElement(odds);
    FOdds = odds;
  }
  while (odds->Count() > 0) odds->RemoveElementIndex(odds->Count() - 1);
  // Tested after the list was emptied, so a run without a model ends with no compartments instead
  // of those of the run before.
  if (!model) return;
  model->SetSort(true);
  if (model->Count() == 0) return;
  auto* lhc = As<Tgis_ItemsForestUnit>(model->At(0));
  if (!lhc || lhc->GetNoItems()) return;
  Tgis_ForestModelCollection* districts = lhc->GetItems();
  for (int i = 0; i < districts->Count(); ++i) {
    auto* district = As<Tgis_ItemsForestUnit>(districts->At(i));
    if (!district || district->GetNoItems()) continue;
    Tgis_ForestModelCollection* compartments = district->GetItems();
    for (int j = 0; j < compartments->Count(); ++j) odds->AddElement(compartments->At(j));
  }
  // Compartments were appended district by district, so the numbers may run 5, 9, 2, 7 until this
  // sort puts the whole list in order by "Cislo".
  TSortElementsByInteger sort;
  sort.SetPropertyName("Cislo");
  sort.SetInput(odds);
  sort.DoIt();
}

// Adds the parcel groups referred to by the stand groups in DETAreas to the valid list. Entries
// already there are kept, so the answer can be true even when the areas contribute nothing.
bool TSoupisParcel::FIndValidSKP() {
  TEntity* valid = FValidSKP.Get();
  if (!valid) {
    auto* list = new TOwnerEntity;
    list->SetName("Valid SKP");
    // SetValidSKP is used rather than a plain assignment because it makes the tool an owner of the
    // new list, which has no other owner yet.
    SetValidSKP(list);
    valid = list;
  }
  if (TEntity* areas = FDETAreas.Get())
    for (int i = 0; i < areas->Count(); ++i) {
      auto* group = As<Tgis_PorostniSkupina>(areas->At(i));
      TElement* parcelGroup = group ? group->GetSkupinaParcel() : nullptr;
      if (parcelGroup && valid->IndexOf(parcelGroup) < 0) valid->AddElement(parcelGroup);
    }
  return valid->Count() > 0;
}

// Null means there is no quad tree; a rectangle without lines gives an empty set instead. The
// caller has to destroy the set or hand it on.
TEntity* TSoupisParcel::localLines(double minX, double minY, double maxX, double maxY, bool once) {
  TRectEntityQTree* tree = FLevelQT.Get();
  if (!tree) return nullptr;
  auto* lines = new TRectEntity;
  lines->SetName("L");
  std::unordered_set<const TElement*> taken;
  TQTreeWalker walker;
  for (TElement* line = walker.GetFirstElementForRectangle(tree, minX, minY, maxX, maxY, 1.0); line;
       line = walker.GetNextElement()) {
    if (once && !taken.insert(line).second) continue;
    lines->AddAndUpdateRect(line);
  }
  return lines;
}

// Null or empty input gives null, so callers can pass on the result of localLines untested. The
// areas are detached from the builder before it goes out of scope, which leaves them to the
// caller.
TEntity* TSoupisParcel::rebuildAreas(TEntity* lines) {
  if (!lines || lines->Count() == 0) return nullptr;
  TAreasFromClearLines builder;
  builder.SetNoProgress(true);
  builder.SetInput(lines);
  builder.DoIt();
  auto* areas = As<TEntity>(builder.GetOutput());
  builder.SetOutput(nullptr);
  builder.SetInput(nullptr);
  return areas;
}

// The selector is made on first use and then reused. The model is compared on every call, so a
// model exchanged on the tool between runs reaches the existing selector too.
TForestModelSelector* TSoupisParcel::forestSelector() {
  TForestModelSelector* selector = FForestSelector.Get();
  if (!selector) {
    selector = new TForestModelSelector;
    selector->SetFrameClass(&Tgis_PorostniSkupina::StaticClass());
    selector->SetReferenceFrameClass(&Tgis_PorostniSkupina::StaticClass());
    AddElement(selector);
    FForestSelector = selector;
  }
  // The model the script gave the tool; else the one in "Data".
  if (Tgis_ForestModel* model = FForestModel.Get(); model && selector->GetForestModel() != model)
    selector->SetForestModel(model);
  return selector;
}

TParcelModelSelector* TSoupisParcel::parcelSelector() {
  TParcelModelSelector* selector = FParcelSelector.Get();
  if (!selector) {
    selector = new TParcelModelSelector;
    // FindInput runs once, when the selector is made; a parcel model set on the tool replaces
    // whatever it found.
    selector->FindInput();
    selector->SetSelectByParcely(true);
    AddElement(selector);
    FParcelSelector = selector;
  }
  if (Tgis_ParcelModel* model = FParcelModel.Get(); model && selector->GetParcelModel() != model)
    selector->SetParcelModel(model);
  return selector;
}

// One selector serves all calls, and each call overwrites its point and its result. Null means
// that the frame found there, if any, is no stand group.
Tgis_PorostniSkupina* TSoupisParcel::standGroupAt(double x, double y) {
  TForestModelSelector* selector = forestSelector();
  selector->SetX(x);
  selector->SetY(y);
  selector->DoIt();
  return As<Tgis_PorostniSkupina>(selector->GetActualFrame());
}

bool TSoupisParcel::overlayParcel(
    Tgis_Parcela* P, const std::vector<Tgis_ParcelaCast*>& parts, bool keepOpen,
    const std::function<void(TAreaElement*, Tgis_PorostniSkupina*)>& visit) {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  // The rectangle spans all parts of the parcel even when `parts` holds those of one group. The
  // narrower list serves just to choose among the closed areas afterwards.
  TEntity* lines = partsExtent(partsOf(P, nullptr), minX, minY, maxX, maxY)
                       ? localLines(minX, minY, maxX, maxY, true)
                       : nullptr;
  TEntity* areas = rebuildAreas(lines);
  for (int i = 0; areas && i < areas->Count(); ++i) {
    auto* area = As<TAreaElement>(areas->At(i));
    if (!area) continue;
    // An area is judged by its reference point alone, so it is taken whole or not at all, even if
    // some of it reaches beyond the parts.
    const double x = area->GetX(), y = area->GetY();
    if (!hitsAny(parts, x, y)) continue;
    if (Tgis_PorostniSkupina* group = standGroupAt(x, y)) visit(area, group);
  }
  // True says that some area closed among the lines around the parcel, not that visit was called
  // for one.
  const bool closed = areas && areas->Count() > 0;
  if (lines && !closed && keepOpen) {
    // Lines that close into no area are kept for inspection.
    TOwnerEntity* open = FOpenLineSets.Get();
    if (!open) {
      open = new TOwnerEntity;
      open->SetName("L");
      AddElement(open);
      FOpenLineSets = open;
    }
    open->AddElement(lines);
  } else if (lines) {
    DestroyElement(lines);
  }
  if (areas) DestroyElement(areas);
  return closed;
}

TOwnerEntity* TSoupisParcel::FindForestUnits(Tgis_Parcela* P, Tgis_PorostniSkupina*& PSK,
                                             Tgis_SkupinaParcel* SKP, bool& CastP, double& DifP) {
  // The outputs are reset before the null test, so they are defined on every return. PSK ends as
  // the last stand group visited, whatever number there were.
  CastP = false;
  DifP = 0;
  PSK = nullptr;
  auto* result = new TOwnerEntity;
  if (!P) return result;
  const std::vector<Tgis_ParcelaCast*> parts = partsOf(P, SKP);
  double parcelArea = 0;
  for (Tgis_ParcelaCast* part : parts) parcelArea += part->GetPlocha();
  double covered = 0;
  overlayParcel(P, parts, true, [&](TAreaElement* area, Tgis_PorostniSkupina* group) {
    PSK = group;
    if (FBySKP) {
      if (result->IndexOf(group) < 0) result->AddElement(group);
      covered += area->GetArea();
    } else if (Tgis_Porost* stand = group->Get_Porost()) {
      covered += area->GetArea();
      if (result->IndexOf(stand) < 0) result->AddElement(stand);
    }
  });
  // The division by 10000 applies to the test alone. With a parcel area of 12500, 12000 covered
  // and a tolerance of 0.01, the 0.05 exceeds the tolerance and DifP becomes 500. DifP is negative
  // when the areas found exceed the parcel, and stays 0 within the tolerance.
  CastP = std::fabs(parcelArea - covered) / 10000 > FTolerance;
  if (CastP) DifP = parcelArea - covered;
  return result;
}

TOwnerEntity* TSoupisParcel::FindForestUnitsForKultury(Tgis_Parcela* P, int32_t MinSK,
                                                       int32_t MaxSk, bool BySK) {
  // The result is a scratch tree: an optional level by group number, below it "MARE" with the
  // areas and "PRL" with the forest division by name. It stays empty when no stand group in the
  // range is found.
  auto* result = new TOwnerEntity;
  if (!P) return result;
  const std::string notePropertyName =
      FPoznamkaPropertyName.empty() ? std::string("Poznamka") : FPoznamkaPropertyName;
  const std::string kindPropertyName =
      FDruh_BzlPropertyName.empty() ? std::string("DRUH_BZL") : FDruh_BzlPropertyName;
  overlayParcel(
      P, partsOf(P, nullptr), false, [&](TAreaElement* area, Tgis_PorostniSkupina* group) {
        // Both limits are inclusive, and a group whose text has no leading number counts as 0. The
        // node is named by the text, not the value, so "1" and "01" get separate nodes.
        const std::string numberText = groupNumberText(group->GetSkupina());
        const int32_t number = groupNumber(numberText);
        if (number < MinSK || number > MaxSk) return;
        TEntity* node = result;
        if (BySK) {
          node = childNamed<TOwnerEntity>(result, numberText);
          // A later group with the same number overwrites the note and the kind; an empty value
          // leaves the earlier one in place.
          for (const std::string* name : {&notePropertyName, &kindPropertyName}) {
            const std::string value = group->GetPropertyStringByName(*name);
            if (!value.empty()) childNamed<TStringElement>(node, *name)->SetAsString(value);
          }
        }
        childNamed<TMultiAreaElement>(node, "MARE")->AddAndUpdateRect(area);
        TEntity* division = childNamed<TOwnerEntity>(node, "PRL");
        TEntity* compartment =
            childNamed<TOwnerEntity>(division, group->GetPropertyStringByName("Oddeleni"));
        // With FLHO the division has three levels: Oddeleni, Dilec, Porost. Otherwise it has two,
        // the second being Porost or Dilec as FPRLPorost says. The childNamed calls matter for the
        // nodes they make, and repeated names fall together.
        if (FLHO) {
          TEntity* sub =
              childNamed<TOwnerEntity>(compartment, group->GetPropertyStringByName("Dilec"));
          childNamed<TOwnerEntity>(sub, group->GetPropertyStringByName("Porost"));
        } else {
          childNamed<TOwnerEntity>(compartment,
                                   group->GetPropertyStringByName(FPRLPorost ? "Porost" : "Dilec"));
        }
      });
  return result;
}

// The overlay seen from the stand: the lines around its rectangle are closed into areas, and the
// parcel under each area's reference point is looked up. The result has one node per parcel, or
// per stand group and parcel with FByPSK.
TOwnerEntity* TSoupisParcel::FindParcely(Tgis_Porost* P) {
  auto* result = new TOwnerEntity;
  if (!P) return result;
  TEntity* lines = localLines(P->GetMinX(), P->GetMinY(), P->GetMaxX(), P->GetMaxY(), true);
  TEntity* areas = rebuildAreas(lines);
  for (int i = 0; areas && i < areas->Count(); ++i) {
    auto* area = As<TAreaElement>(areas->At(i));
    if (!area) continue;
    const double x = area->GetX(), y = area->GetY();
    // The rectangle also takes in areas of neighbouring stands; comparing the stand drops them
    // before the parcel is looked up.
    Tgis_PorostniSkupina* group = standGroupAt(x, y);
    if (!group || group->Get_Porost() != P) continue;
    TParcelModelSelector* selector = parcelSelector();
    selector->SetX(x);
    selector->SetY(y);
    selector->DoIt();
    Tgis_Parcela* parcel = selector->GetActualParcela();
    if (!parcel) continue;
    TEntity* parent = result;
    if (FByPSK) parent = childNamed<Tgis_ForestUnit>(result, group->GetName());
    // The node of this parcel: parcels of two cadastral areas may share a
    // number and so a name.
    Tgis_ForestUnit* node = nullptr;
    // The parcel object kept as the node's properties is the key here, which is why childNamed
    // does not serve for this level.
    for (int k = 0; k < parent->Count() && !node; ++k)
      if (auto* unit = As<Tgis_ForestUnit>(parent->At(k)); unit && unit->GetProperties() == parcel)
        node = unit;
    if (!node) {
      node = new Tgis_ForestUnit;
      node->SetName(parcel->GetName());
      parent->AddElement(node);
      node->SetProperties(parcel);
    }
    // A parcel that the stand covers in several pieces gathers them all on one node. The node's
    // children mix group properties and parcel parts, each added once, so readers must tell them
    // apart by class.
    node->AddGeometry(area);
    TElement* properties = group->GetProperties();
    if (properties && node->IndexOf(properties) < 0) node->AddElement(properties);
    Tgis_ParcelaCast* part = selector->GetActualParCast();
    if (part && node->IndexOf(part) < 0) node->AddElement(part);
  }
  if (lines) DestroyElement(lines);
  if (areas) DestroyElement(areas);
  return result;
}

} // namespace kuv
