// The forest model from a stand map: areas with the path of their unit, or lines and points.
#include "forest/create_forest_model.h"

#include "exchange/dynamic_model.h"
#include "forest/forest_model.h"
#include "forest/forest_model_selector.h"
#include "forest/forest_units.h"
#include "forest/parcel_side.h"
#include "geometry/areas_from_lines.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/quad_tree.h"
#include "geometry/rect_entity.h"
#include "model/class_registry.h"
#include "model/property_access.h"
#include "model/property_sets.h"
#include "model/string_utils.h"
#include "model/typed_values.h"
#include "platform/application.h"
#include "platform/locale_text.h"
#include "platform/number_text.h"
#include "platform/ui_service.h"

namespace kuv {

namespace {

// Tests the first byte against A to Z and a to z only, so an empty text, a digit or an accented
// letter counts as no letter.
bool startsWithAsciiLetter(const std::string& text) {
  return !text.empty() &&
         ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

// Accented letters pass unchanged, since only the bytes A to Z are converted.
std::string asciiLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Writes a fixed area or fixed-area index to an area. A multi-part area reads both from its
// parts (the sum of the fixed areas, the index of the first part), so the parts take the
// value: the fixed area the first part alone, the index every part.
void writeFixedValue(TGeometry* area, const char* name, const std::string& value, bool firstOnly) {
  if (!area) return;
  auto* multi = As<TMultiAreaElement>(area);
  if (!multi || multi->Count() == 0) {
    area->SetPropertyStringByName(name, value);
    return;
  }
  // For three parts and a fixed area of "1.2" the parts get "1.2", "0" and "0", which sum to 1.2;
  // writing it to all would read back as 3.6. An index of "3" goes to all three.
  for (int i = 0; i < multi->Count(); ++i)
    if (TElement* part = multi->At(i))
      part->SetPropertyStringByName(name, i == 0 || !firstOnly ? value : "0");
}

// Units without a rectangle are passed over, so callers need not test the class.
void growBy(TElement* unit, TElement* by) {
  if (auto* rect = As<TRectEntity>(unit)) rect->UpdateRect(by);
}

} // namespace

KUV_IMPLEMENT_CLASS(TCreateForestModel, TCreateModelFromLayer, "CrMoLa") {
  using T = TCreateForestModel;
  b.Object<Tgis_ForestModel, &T::GetForestModel, &T::SetForestModel>("ForestModel");
  b.Object<TEntity, &T::GetParcelModel, &T::SetParcelModel>("ParcelModel");
  b.Integer<&T::GetSkupinaGroup, &T::SetSkupinaGroup>("SkupinaGroup");
  b.Integer<&T::GetPorostGroup, &T::SetPorostGroup>("PorostGroup");
  b.FieldString<&T::FLHCPropertyName>("LHCPropertyName");
  b.FieldString<&T::FLSPropertyName>("LSPropertyName");
  b.FieldString<&T::FOddeleniPropertyName>("OddeleniPropertyName");
  b.FieldString<&T::FDilecPropertyName>("DilecPropertyName");
  b.FieldString<&T::FPorostPropertyName>("PorostPropertyName");
  b.FieldString<&T::FSkupinaPropertyName>("SkupinaPropertyName");
  b.FieldString<&T::FKatastrPropertyName>("KatastrPropertyName");
  b.FieldString<&T::FSkupinaParcelPropertyName>("SkupinaParcelPropertyName");
  b.FieldBoolean<&T::FLHCTranslate>("LHCTranslate");
  b.FieldString<&T::FLHCTranslateString>("LHCTranslateString");
  b.FieldBoolean<&T::FJPRL_Translate_SK>("JPRL_Translate_SK");
  b.FieldBoolean<&T::FCreateByLinesAndPoints>("CreateByLinesAndPoints");
  b.FieldBoolean<&T::FUseAttributes>("UseAttributes");
  b.FieldBoolean<&T::FSKPByComment>("SKPByComment");
}

// The model is kept as the tool's Output, not in a field of its own, so setting either one
// replaces the other.
Tgis_ForestModel* TCreateForestModel::GetForestModel() const {
  return As<Tgis_ForestModel>(GetOutput());
}
void TCreateForestModel::SetForestModel(Tgis_ForestModel* value) { SetOutput(value); }

// The selector is made on first request and becomes a child of the tool; the field only refers to
// it.
TForestModelSelector* TCreateForestModel::GetFMSelector() {
  if (!FFMSelector) {
    auto* selector = new TForestModelSelector;
    AddElement(selector);
    FFMSelector = selector;
  }
  return FFMSelector.Get();
}

// Without a parcel side there is nothing to make the selector from. The result is then null and
// the next call tries again.
TElement* TCreateForestModel::GetPMSelector() {
  if (!FPMSelector)
    if (TParcelSide* side = ParcelSide())
      if (TElement* selector = side->NewParcelModelSelector()) {
        AddElement(selector);
        FPMSelector = selector;
      }
  return FPMSelector.Get();
}

// Drops the references to a departing selector, so that the getters make a new one instead of
// returning a child the tool no longer has.
void TCreateForestModel::ForgetChild(TElement* child) {
  TCreateModelFromLayer::ForgetChild(child);
  if (child == FFMSelector.Get()) FFMSelector = nullptr;
  if (child == FPMSelector.Get()) FPMSelector = nullptr;
}

// Problem features are gathered under the tool's error entity, one group per name. The group is
// found by name, so repeated reports of one kind share it.
TEntity* TCreateForestModel::ErrorGroup(const std::string& aName) {
  TOwnerEntity* errs = GetErrs();
  if (auto* group = As<TEntity>(errs->FindElementName(aName))) return group;
  auto* group = new TOwnerEntity;
  group->SetName(aName);
  errs->AddElement(group);
  return group;
}

void TCreateForestModel::StartItems(int aCount) {
  // Runs of up to 50 items leave the progress range alone; for these NextItem acts only at index
  // 0.
  if (aCount <= 50) return;
  SetMaxProgress(aCount - 1);
  ProcessMessages();
}

void TCreateForestModel::NextItem(int aIndex) {
  // Updates at 0, 50, 100 and so on, so pumping messages does not slow down large maps.
  if (aIndex % 50 != 0) return;
  SetProgress(aIndex);
  ProcessMessages();
}

// False means only that the data has no line layer, and makes CreateModel stop. A missing target
// layer is reported to the user but still gives true, so the areas are processed all the same.
bool TCreateForestModel::TransferLines() {
  TEntity* lines = LayerCollection(GetData(), "LIN", TPolyLineCollection::StaticClass());
  if (!lines) return false;
  TEntity* target = GetLinesLayer();
  if (!target) {
    UI().ShowMessage(MessageText("Není nastavena entita pro linie"));
  } else if (GetNoLineTransferModel()) {
    // Without a transfer model the lines go over unchanged, and the extent is computed once at the
    // end instead of after each line.
    for (int i = 0; i < lines->Count(); ++i) target->AddElement(lines->At(i));
    if (auto* rect = As<TRectEntity>(target)) rect->ResetAndUpdate();
  } else {
    TStringListElement* transfer = GetLineTransferModel();
    const int count = lines->Count();
    StartItems(count);
    auto* rectTarget = As<TRectEntity>(target);
    for (int i = 0; i < count; ++i) {
      NextItem(i);
      TElement* line = lines->At(i);
      if (!line) continue;
      // Each transfer item names a source property and holds the target property as its value.
      // Both belong to the same line, so a later item sees what an earlier one wrote.
      for (int k = 0; k < transfer->Count(); ++k) {
        if (auto* item = As<TStringElement>(transfer->At(k)))
          if (auto* feature = As<TGeometryElement>(line))
            WriteFeatureValue(feature, item->GetAsString(),
                              feature->GetPropertyStringByName(item->GetName()));
        ProcessMessages();
      }
      if (rectTarget)
        rectTarget->AddAndUpdateRect(line);
      else
        target->AddElement(line);
    }
  }
  SetProgress(0);
  ProcessMessages();
  return true;
}

// Builds the path from the top level down. The order matters, because each call works below the
// units made actual by the calls before it. A null aSkupina ends the path at the stand, while an
// empty text still asks for a group.
Tgis_ForestUnit* TCreateForestModel::CreatePath(int32_t aLHC, int32_t aLS, int32_t aOddeleni,
                                                const std::string& aDilec,
                                                const std::string& aPorost,
                                                const std::string* aSkupina) {
  Tgis_ForestModel* model = GetForestModel();
  model->CreateLHCCislo(aLHC);
  model->CreateLSCislo(aLS);
  model->CreateOddeleniCislo(aOddeleni);
  model->CreateDilecName(aDilec);
  model->CreatePorostName(aPorost);
  if (!aSkupina) return model->GetActualPorost();
  model->CreateSkupinaName(*aSkupina);
  return model->GetActualSkupina();
}

// Relies on the actual units left by CreatePath, so it must run before the next path is built. It
// must also follow AddGeometry, or the levels above would miss the new area.
void TCreateForestModel::GrowExtents(Tgis_ForestUnit* aUnit, bool aGroup) {
  Tgis_ForestModel* model = GetForestModel();
  // The stand is a level above only when the unit is a group; otherwise the unit is the stand
  // itself.
  if (aGroup) growBy(model->GetActualPorost(), aUnit);
  for (TElement* level :
       std::initializer_list<TElement*>{model->GetActualDilec(), model->GetActualOddeleni(),
                                        model->GetActualLS(), model->GetActualLHC(), model})
    if (level) growBy(level, aUnit);
}

// A unit made of several areas comes here once for each of them but may enter the layer only once.
// The set answers that without searching the layer every time.
void TCreateForestModel::AddToAreasLayer(Tgis_ForestUnit* aUnit, TAreasLayerUnits& aUnits) {
  TEntity* layer = GetAreasLayer();
  if (!layer) return;
  // A differing count shows that the layer was changed from elsewhere, or not read yet, and the
  // set is rebuilt from it.
  if (layer->Count() != aUnits.Count) {
    aUnits.Units.clear();
    for (int i = 0; i < layer->Count(); ++i) aUnits.Units.insert(layer->At(i));
    aUnits.Count = layer->Count();
  }
  if (!aUnits.Units.insert(aUnit).second) return;
  if (auto* rect = As<TRectEntity>(layer))
    rect->AddAndUpdateRect(aUnit);
  else
    layer->AddElement(aUnit);
  // Recording the new count keeps the tool's own addition from looking like a foreign change at
  // the next call.
  aUnits.Count = layer->Count();
}

// Copies the source's properties to the unit as the transfer model directs, and returns the values
// that LinkParcelGroup needs. The caller must have made sure that a transfer model exists.
TCreateForestModel::TParcelValues TCreateForestModel::TransferToUnit(TGeometryElement* aSource,
                                                                     Tgis_ForestUnit* aUnit,
                                                                     TGeometry* aGeometry) {
  TParcelValues values;
  TStringListElement* transfer = GetTransferModel();
  for (int i = 0; i < transfer->Count(); ++i) {
    auto* item = As<TStringElement>(transfer->At(i));
    if (!item) continue;
    const std::string name = item->GetName();
    const std::string target = item->GetAsString();
    // For such an item the value names the property on both sides: an item DYNAMIC with value
    // "NOTE" copies NOTE into the unit's property set under the same name. The test comes before
    // those on the target, so it wins even for a target called FIXEDAREA.
    if (name == "DYNAMIC") {
      if (aUnit->GetNoProperties()) aUnit->SetProperties(new TDynamicProperties);
      aUnit->GetProperties()->SetPropertyStringByName(target,
                                                      aSource->GetPropertyStringByName(target));
    } else if (target == "FIXEDAREA") {
      // The fixed values go to the geometry, not to the unit, and are remembered for the parcel
      // group.
      values.FixedArea = aSource->GetPropertyStringByName(name);
      writeFixedValue(aGeometry, "FixedArea", values.FixedArea, true);
    } else if (target == "FIXEDAREAINDEX") {
      values.FixedAreaIndex = aSource->GetPropertyStringByName(name);
      writeFixedValue(aGeometry, "FixedAreaIndex", values.FixedAreaIndex, false);
    } else if (target == "KATPAR_KOD") {
      // Only remembered here; the unit itself does not receive it.
      values.KATPAR_KOD = aSource->GetPropertyStringByName(name);
    } else {
      WriteFeatureValue(aUnit, target, aSource->GetPropertyStringByName(name));
    }
  }
  return values;
}

// Ties the unit to the parcel group named by two numbers of the source. The link is made whenever
// that group can be reached; aFill decides only whether the group also receives values and
// geometry.
void TCreateForestModel::LinkParcelGroup(TGeometryElement* aSource, Tgis_ForestUnit* aUnit,
                                         bool aFill, const TParcelValues& aValues,
                                         TGeometry* aGeometry) {
  TParcelSide* side = ParcelSide();
  TEntity* parcels = FParcelModel.Get();
  if (!side || !parcels || FKatastrPropertyName.empty() || FSkupinaParcelPropertyName.empty())
    return;
  const int32_t code = LeadingInt32Value(aSource->GetPropertyStringByName(FKatastrPropertyName));
  const int32_t number =
      LeadingInt32Value(aSource->GetPropertyStringByName(FSkupinaParcelPropertyName));
  // Missing or non-positive numbers identify no parcel group, so none is created for them.
  if (code <= 0 || number <= 0) return;
  // The cadastral unit comes first, since the parcel group is then created under it and read back
  // as the actual one.
  side->CreateKatastrCislo(parcels, code);
  side->CreateSkupinaParcelCislo(parcels, number);
  TElement* group = side->ActualSkupinaParcel(parcels);
  if (!group) return;
  if (aFill) {
    group->SetPropertyStringByName("AddVymera", aValues.FixedArea);
    group->SetPropertyStringByName("KVAL_P", aValues.FixedAreaIndex);
    group->SetPropertyStringByName("KATPAR_KOD", aValues.KATPAR_KOD);
    if (auto* feature = As<TGeometryElement>(group)) feature->AddGeometry(aGeometry);
  }
  if (auto* skupina = As<Tgis_PorostniSkupina>(aUnit))
    skupina->SetSkupinaParcel(group);
  else if (auto* stand = As<Tgis_Porost>(aUnit))
    stand->SetSkupinaParcel(group);
}

void TCreateForestModel::CreateModel() {
  // Set before any work, so every early return reports failure; only a complete run sets it to 0.
  FError = 1;
  if (FCreateByLinesAndPoints) {
    CreateModelFromLinesAndPoints();
    return;
  }
  TEntity* data = GetData();
  if (!data || data->Count() == 0) return;
  if (!TransferLines()) return;
  TEntity* areas = LayerCollection(data, "ARE", TAreaCollection::StaticClass());
  Tgis_ForestModel* model = GetForestModel();
  if (!areas || !model) return;
  // Decided once before the loop. The first linked area makes the parcel model non-empty, so a
  // test inside the loop would fill that one group and skip the rest.
  const bool fillParcels = FParcelModel && FParcelModel->Count() == 0;
  const int count = areas->Count();
  StartItems(count);
  TStringListElement* translate = nullptr;
  if (FLHCTranslate) {
    translate = new TStringListElement;
    AddElement(translate);
    translate->SetNameIsValueString(FLHCTranslateString);
  }
  const bool transfer = !GetNoTransferModel();
  TAreasLayerUnits layerUnits;
  for (int i = 0; i < count; ++i) {
    NextItem(i);
    auto* feature = As<TGeometryElement>(areas->At(i));
    if (!feature) continue;
    const int32_t g = feature->GetGroup();
    // When both group numbers are equal, the area counts as a stand group.
    const bool isGroup = g == FSkupinaGroup;
    if (!isGroup && g != FPorostGroup) continue;
    auto text = [feature](const std::string& name) {
      return feature->GetPropertyStringByName(name);
    };
    auto number = [&text](const std::string& name) { return LeadingInt32Value(text(name)); };
    int32_t lhc = 0;
    // The table is asked first with the full text. If it yields 0, the number in the text itself
    // is used, so only the exceptions need an entry.
    if (translate) {
      const std::string source = text(FLHCPropertyName);
      lhc = static_cast<int32_t>(translate->GetIntegerByName(source));
      if (lhc == 0) lhc = LeadingInt32Value(source);
    } else {
      lhc = number(FLHCPropertyName);
    }
    // Missing, zero and negative district numbers all become 1.
    const int32_t ls = std::max(number(FLSPropertyName), 1);
    const int32_t oddeleni = number(FOddeleniPropertyName);
    std::string porost = text(FPorostPropertyName);
    if (porost.empty()) porost = "a";
    std::string dilec = text(FDilecPropertyName);
    if (FJPRL_Translate_SK) {
      dilec = TrimSpaces(dilec);
      // In this mode a blank or "_" becomes "-", and any other text is kept as it is, digits
      // included.
      if (dilec.empty() || dilec == "_") dilec = "-";
    } else if (!startsWithAsciiLetter(dilec)) {
      // Without a leading letter the name is taken from the stand: stand "b" with an empty Dilec
      // text gives "B".
      dilec = LocaleUpperCase(porost);
    }
    std::string skupina;
    if (isGroup) {
      skupina = text(FSkupinaPropertyName);
      if (FJPRL_Translate_SK) {
        skupina = TrimSpaces(skupina);
        // An empty group name is replaced only in this mode; otherwise it goes to CreatePath
        // empty.
        if (skupina.empty()) skupina = "0";
      }
    }
    Tgis_ForestUnit* unit =
        CreatePath(lhc, ls, oddeleni, dilec, porost, isGroup ? &skupina : nullptr);
    if (!unit) continue;
    // An area without a unit number still builds its unit 0, and is reported.
    if (lhc == 0) ErrorGroup("LHC0")->AddElement(feature);
    TGeometry* geometry = feature->GetGeometry();
    unit->AddGeometry(geometry);
    GrowExtents(unit, isGroup);
    // Without a transfer model the unit gets neither a place in the areas layer nor a parcel link,
    // unlike in CreateModelFromLinesAndPoints, where only the copying of values depends on it.
    if (!transfer) continue;
    const TParcelValues values = TransferToUnit(feature, unit, geometry);
    AddToAreasLayer(unit, layerUnits);
    LinkParcelGroup(feature, unit, fillParcels, values, geometry);
  }
  model->UpdateAllUnits();
  FError = 0;
}

// Builds areas from the lines, finds the one under each point and gives it to the unit that the
// point's properties describe. An area serves one point only; points that find none, or one
// already taken, go to the error groups.
void TCreateForestModel::CreateModelFromLinesAndPoints() {
  FError = 1;
  TEntity* data = GetData();
  if (!data || data->Count() == 0) return;
  TEntity* lines = GetLinesLayer();
  // The run continues after the message. No areas are built then, so every point ends up in error
  // group "A0".
  if (!lines || lines->Count() == 0)
    UI().ShowMessage(MessageText("Vrstva linií chybí nebo je prázdná!"));
  SetProgress(0);
  ProcessMessages();
  TEntity* points = LayerCollection(data, "PNT", TPointCollection::StaticClass());
  Tgis_ForestModel* model = GetForestModel();
  if (!points || !model) return;
  // The working elements are the tool's children during the run and are freed after it; the
  // areas given to units live on in the units.
  auto* solved = new TAreaCollection;
  solved->SetName("SolvedA");
  AddElement(solved);
  TEntity* built = nullptr;
  if (lines && lines->Count() > 0) {
    auto* builder = new TCreateAreasFromLinesTool;
    AddElement(builder);
    builder->SetInput(lines);
    builder->DoIt();
    built = As<TEntity>(builder->GetOutput());
    // The areas must outlast the builder, so they are detached from it before it is freed and then
    // become a child of this tool.
    builder->SetOutput(nullptr);
    FreeElement(builder);
  }
  // Stands in when there were no lines or the builder gave no entity, so the steps below need no
  // null test.
  if (!built) built = new TAreaCollection;
  AddElement(built);
  auto* tree = new TRectEntityQTree;
  AddElement(tree);
  {
    auto* filler = new TAddEntityToQTree;
    AddElement(filler);
    filler->SetInput(built);
    filler->SetOutput(tree);
    filler->DoIt();
    FreeElement(filler);
  }
  auto* finder = new TFindRectEntityInQTreeByXY;
  AddElement(finder);
  finder->SetInput(tree);
  finder->SetTolerance(0);
  const bool transfer = !GetNoTransferModel();
  TAreasLayerUnits layerUnits;
  // The faces taken by a point so far (those in solved).
  std::unordered_set<const TGeometry*> taken;
  const int count = points->Count();
  StartItems(count);
  for (int i = 0; i < count; ++i) {
    NextItem(i);
    auto* point = As<TGeometryElement>(points->At(i));
    if (!point) continue;
    auto text = [point](const std::string& name) { return point->GetPropertyStringByName(name); };
    auto number = [&text](const std::string& name) { return LeadingInt32Value(text(name)); };
    // Cleared for each point; otherwise a search without a hit could leave the area of the
    // previous point as its result.
    finder->SetOutput(nullptr);
    finder->SetX(point->GetAbsRefX());
    finder->SetY(point->GetAbsRefY());
    finder->DoIt();
    auto* area = As<TGeometry>(finder->GetOutput());
    if (!area || taken.count(area)) {
      // The point is named after its unit so that it can be recognised in the error list: "12",
      // "B" and "a" give "12Ba". Group "A0" holds points without an area, "Ax" those whose area
      // was already taken.
      point->SetName(text(FOddeleniPropertyName) + text(FDilecPropertyName) +
                     text(FPorostPropertyName));
      ErrorGroup(area ? "Ax" : "A0")->AddElement(point);
      continue;
    }
    // The area is claimed before the group number is checked. A point of another group therefore
    // uses up its area too, and a later stand point in it is reported under "Ax".
    solved->AddElement(area);
    taken.insert(area);
    const int32_t g = point->GetGroup();
    const bool isGroup = g == FSkupinaGroup;
    if (!isGroup && g != FPorostGroup) continue;
    // The translation table is not consulted here; the number is read straight from the property.
    const int32_t lhc = number(FLHCPropertyName);
    const int32_t ls = std::max(number(FLSPropertyName), 1);
    const int32_t oddeleni = number(FOddeleniPropertyName);
    std::string dilec = text(FDilecPropertyName);
    std::string porost = text(FPorostPropertyName);
    if (porost.empty()) porost = "a";
    if (!startsWithAsciiLetter(dilec)) dilec = LocaleUpperCase(porost);
    // Lowered only after the Dilec name was derived, and only here; CreateModel keeps the stand
    // name as written.
    porost = asciiLower(porost);
    const std::string skupina = isGroup ? text(FSkupinaPropertyName) : std::string();
    Tgis_ForestUnit* unit =
        CreatePath(lhc, ls, oddeleni, dilec, porost, isGroup ? &skupina : nullptr);
    if (!unit) continue;
    unit->AddGeometry(area);
    GrowExtents(unit, isGroup);
    TParcelValues values;
    if (transfer) values = TransferToUnit(point, unit, area);
    AddToAreasLayer(unit, layerUnits);
    // Passes false for filling, so parcel groups are linked but receive no values or geometry from
    // points.
    LinkParcelGroup(point, unit, false, values, area);
  }
  // Users are freed before what they refer to: the finder searches the tree, and the tree was
  // filled from built.
  FreeElement(finder);
  FreeElement(tree);
  FreeElement(solved);
  FreeElement(built);
  // Runs once for the whole model, after the last unit has its geometry.
  model->UpdateAllUnits();
  FError = 0;
}

void RegisterCreateForestModelClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TCreateForestModel::StaticClass());
}

} // namespace kuv
