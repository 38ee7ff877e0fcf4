// Felling areas and points, district areas and the coarse forest model from imported layers.
#include "forest/forest_side_builders.h"

#include "forest/forest_areas.h"
#include "forest/forest_model.h"
#include "forest/forest_model_selector.h"
#include "forest/forest_units.h"
#include "geometry/features.h"
#include "geometry/rect_entity.h"
#include "model/class_registry.h"
#include "model/typed_values.h"
#include "platform/application.h"
#include "platform/locale_text.h"
#include "platform/number_text.h"
#include "platform/ui_service.h"

#include <algorithm>

namespace kuv {

namespace {

// Each item N=V of the list sets the element's property V to the source's value of N.
void plainTransfer(TStringListElement* aList, TGeometryElement* aSource,
                   TGeometryElement* aTarget) {
  // The items are applied in list order, so when two of them name the same V the later one is
  // written last. Entries that are not string elements are passed over.
  for (int i = 0; i < aList->Count(); ++i)
    if (auto* item = As<TStringElement>(aList->At(i)))
      TCreateModelFromLayer::WriteFeatureValue(aTarget, item->GetAsString(),
                                               aSource->GetPropertyStringByName(item->GetName()));
}

// A layer with a rectangle takes the element through the call that also updates that rectangle.
// Plain AddElement would leave the extent of such a layer behind its contents.
void addToLayer(TEntity* aLayer, TElement* aElement) {
  if (auto* rect = As<TRectEntity>(aLayer))
    rect->AddAndUpdateRect(aElement);
  else
    aLayer->AddElement(aElement);
}

// Looks at the first byte by ASCII range, so a digit, a blank, an accented letter or an empty text
// gives false.
bool beginsWithAsciiLetter(const std::string& text) {
  return !text.empty() &&
         ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

} // namespace

KUV_IMPLEMENT_CLASS(TCreateTEZModel, TCreateForestModel, "CrMoLa") {
  b.FieldInteger<&TCreateTEZModel::FAreasGroup>("AreasGroup");
}

KUV_IMPLEMENT_CLASS(TCreateREV, TCreateForestModel, "CrMoLa") {
  b.FieldInteger<&TCreateREV::FAreasGroup>("AreasGroup");
  b.FieldString<&TCreateREV::FRevPropertyName>("RevPropertyName");
}

KUV_IMPLEMENT_CLASS(TCreateSimpleHighLevelForestModel, TCreateForestModel, "CrMoLa") {
  using T = TCreateSimpleHighLevelForestModel;
  // The three groups are compared with each area's own group in CreateModel. An area whose group
  // matches none of them is passed over.
  b.FieldInteger<&T::FLHCGroup>("LHCGroup");
  b.FieldInteger<&T::FOddeleniGroup>("OddeleniGroup");
  b.FieldInteger<&T::FDilecGroup>("DilecGroup");
}

// ---- felling areas and points -----------------------------------------------------------

void TCreateTEZModel::CreateModel() {
  // FError stays 1 through every early return and turns 0 at the end of the run.
  FError = 1;
  TEntity* data = GetData();
  if (!data || data->Count() == 0) return;
  if (TEntity* points = LayerCollection(data, "PNT", TPointCollection::StaticClass())) {
    TEntity* target = GetPointsLayer();
    // Without a points layer the points are given up with a message, but the felling areas below
    // are still built.
    if (!target) {
      UI().ShowMessage(MessageText("Není nastavena entita pro body"));
    } else {
      for (int i = 0; i < points->Count(); ++i) {
        auto* source = As<TGeometryElement>(points->At(i));
        if (!source) continue;
        auto* point = new TTEZBod;
        // The geometry goes in before the point joins the layer, because a layer with a rectangle
        // takes the element's extent as it is added.
        point->SetGeometry(source->GetGeometry());
        addToLayer(target, point);
        // Points get their properties without regard to NoTransferModel, which governs the areas
        // alone.
        plainTransfer(GetTransferModel(), source, point);
      }
    }
  }
  TEntity* areas = LayerCollection(data, "ARE", TAreaCollection::StaticClass());
  // Without an area collection the run ends with FError still 1, also when points were added
  // above.
  if (!areas) return;
  Tgis_ForestModel* model = GetForestModel();
  TForestModelSelector* selector = GetFMSelector();
  // The felling areas go to the model being built, not to whichever the selector found.
  if (model) selector->SetForestModel(model);
  // The selector is set up once; in the loop just X and Y change. Its answer is cast to the stand
  // group class again, so any other frame counts as not found.
  selector->SetFrameClass(&Tgis_PorostniSkupina::StaticClass());
  const bool transfer = !GetNoTransferModel();
  const int count = areas->Count();
  StartItems(count);
  for (int i = 0; i < count; ++i) {
    NextItem(i);
    auto* source = As<TGeometryElement>(areas->At(i));
    // Areas of other groups still count as progress, since NextItem is called before this test.
    if (!source || source->GetGroup() != FAreasGroup) continue;
    auto* felling = new TTEZPlocha;
    felling->SetGeometry(source->GetGeometry());
    // The reference point belongs to the new area, so its geometry must be set before this.
    selector->SetX(felling->GetAbsRefX());
    selector->SetY(felling->GetAbsRefY());
    selector->DoIt();
    if (auto* found = As<Tgis_PorostniSkupina>(selector->GetActualFrame())) {
      felling->Set_Skupina(found);
    } else {
      auto text = [source](const std::string& name) {
        return source->GetPropertyStringByName(name);
      };
      const int32_t lhc = LeadingInt32Value(text(FLHCPropertyName));
      // An LS below 1 is raised to 1, so 0 becomes 1 and LS needs no test among the conditions
      // below.
      const int32_t ls = std::max(LeadingInt32Value(text(FLSPropertyName)), 1);
      const int32_t oddeleni = LeadingInt32Value(text(FOddeleniPropertyName));
      const std::string porost = text(FPorostPropertyName);
      const std::string skupina = text(FSkupinaPropertyName);
      std::string dilec = text(FDilecPropertyName);
      // A sub-compartment name that does not begin with a letter gives way to the stand's: an
      // empty or "3" Dilec with Porost "B" becomes "B".
      if (!beginsWithAsciiLetter(dilec)) dilec = porost;
      // All four parts must hold. LHC 12 with Oddeleni 0, for example, creates no group, and the
      // area is then kept only if the transfer below puts it in the areas layer.
      FUseAttributes =
          lhc >= 1 && oddeleni >= 1 && beginsWithAsciiLetter(porost) && !skupina.empty();
      if (FUseAttributes && model) {
        // This must come before the GetActual calls below, which name the parents of the group
        // just created.
        Tgis_PorostniSkupina* group =
            model->CreateSkupina(lhc, ls, oddeleni, dilec, porost, skupina);
        felling->Set_Skupina(group);
        // The felling area may reach beyond the extents of the units it now lies in, so each level
        // is updated, from the group up to the model.
        for (TElement* level : std::initializer_list<TElement*>{
                 group, model->GetActualPorost(), model->GetActualDilec(),
                 model->GetActualOddeleni(), model->GetActualLS(), model->GetActualLHC(), model})
          if (auto* rect = As<TRectEntity>(level)) rect->UpdateRect(felling);
      }
    }
    if (transfer) {
      plainTransfer(GetTransferModel(), source, felling);
      // This does not depend on whether a group took the area, so an area may be held both by its
      // group and by the layer.
      if (TEntity* layer = GetAreasLayer()) addToLayer(layer, felling);
    }
    // A felling area that went nowhere is not kept.
    if (felling->NoOwners()) DestroyElement(felling);
  }
  FError = 0;
}

// ---- district areas ---------------------------------------------------------------------

void TCreateREV::CreateModel() {
  if (!GetData() || !TransferLines()) return;
  SetProgress(0);
  ProcessMessages();
  TEntity* areas = LayerCollection(GetData(), "ARE", TAreaCollection::StaticClass());
  if (!areas) return;
  TEntity* layer = GetAreasLayer();
  if (!layer) {
    UI().ShowMessage(MessageText("Není nastavena entita pro Plochy"));
    return;
  }
  const bool transfer = !GetNoTransferModel();
  for (int i = 0; i < areas->Count(); ++i) {
    auto* source = As<TGeometryElement>(areas->At(i));
    if (!source || source->GetGroup() != FAreasGroup) continue;
    const std::string value = source->GetPropertyStringByName(FRevPropertyName);
    Tgis_LS* district = nullptr;
    // The layer is searched anew for each area, so districts made earlier in this loop are found
    // as well as those that were there before. The first match wins.
    for (int k = 0; k < layer->Count() && !district; ++k)
      if (auto* child = As<Tgis_LS>(layer->At(k)); child && LocaleSameText(child->GetName(), value))
        district = child;
    // Kept before a new district is made, since afterwards the pointer is set in both cases.
    const bool found = district != nullptr;
    if (!found) {
      district = new Tgis_LS;
      district->SetName(value);
    }
    // The geometry is added first so that the layer's rectangle takes it in. A district found in
    // the layer is not added again, which would list it twice.
    district->AddGeometry(source->GetGeometry());
    if (!found)
      addToLayer(layer, district);
    else if (auto* rect = As<TRectEntity>(layer))
      rect->UpdateRect(district);
    // Runs for each area, so with several areas in one district the values of the last one are
    // what remain.
    if (transfer) plainTransfer(GetTransferModel(), source, district);
  }
}

// ---- units with their own areas ---------------------------------------------------------

void TCreateSimpleHighLevelForestModel::CreateModel() {
  FError = 1;
  TEntity* data = GetData();
  Tgis_ForestModel* model = GetForestModel();
  if (!data || data->Count() == 0 || !model) return;
  SetProgress(0);
  ProcessMessages();
  if (TEntity* areas = LayerCollection(data, "ARE", TAreaCollection::StaticClass())) {
    const int count = areas->Count();
    StartItems(count);
    for (int i = 0; i < count; ++i) {
      NextItem(i);
      auto* source = As<TGeometryElement>(areas->At(i));
      if (!source) continue;
      const int32_t g = source->GetGroup();
      // If two of the groups have the same number, the order of the tests below decides: LHC, then
      // Oddeleni, then Dilec.
      if (g != FLHCGroup && g != FOddeleniGroup && g != FDilecGroup) continue;
      auto text = [source](const std::string& name) {
        return source->GetPropertyStringByName(name);
      };
      Tgis_ForestUnit* unit = nullptr;
      // The units are made from the top down, as each GetActual call below reads the unit just
      // made current. A Dilec area with LHC 5, LS 0, Oddeleni 12 and Dilec "B" goes through LHC 5,
      // LS 1 and Oddeleni 12 to "B", which takes the geometry.
      model->CreateLHCCislo(LeadingInt32Value(text(FLHCPropertyName)));
      if (g == FLHCGroup) {
        unit = model->GetActualLHC();
      } else {
        model->CreateLSCislo(std::max(LeadingInt32Value(text(FLSPropertyName)), 1));
        model->CreateOddeleniCislo(LeadingInt32Value(text(FOddeleniPropertyName)));
        if (g == FOddeleniGroup) {
          unit = model->GetActualOddeleni();
        } else {
          model->CreateDilecName(text(FDilecPropertyName));
          unit = model->GetActualDilec();
        }
      }
      if (unit) unit->AddGeometry(source->GetGeometry());
    }
  }
  // Done once after the last geometry is in, and also when the data holds no area collection.
  model->UpdateAllUnits();
  FError = 0;
}

void RegisterForestSideBuilderClasses() {
  // A second call returns at once, so no class is registered twice from here.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TCreateTEZModel::StaticClass());
  RegisterElementClass(&TCreateREV::StaticClass());
  RegisterElementClass(&TCreateSimpleHighLevelForestModel::StaticClass());
}

} // namespace kuv
