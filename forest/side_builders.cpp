// Builders of the hatched-area and typology layers.
#include "forest/side_builders.h"

#include "exchange/dynamic_model.h"
#include "forest/forest_areas.h"
#include "geometry/features.h"
#include "geometry/rect_entity.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/property_access.h"
#include "model/property_sets.h"
#include "model/typed_values.h"
#include "platform/application.h"
#include "platform/ui_service.h"

namespace kuv {

namespace {

// Turns the feature layers of the imported data into elements of the thematic layers: one builder
// makes hatched areas and their points, the other typology areas. Each CreateModel first sets
// FError to 1 and clears it only at its successful end, so an early return leaves the failure
// standing. Both pick their source layers by feature kind, keep the areas of FAreasGroup, hand the
// source geometry to a new element and copy values by the TransferModel items. The layers and the
// transfer list come from the base class and must be set before CreateModel runs.
const char* const kNoData = "Nebyla nalezena žádná data která by stála za import";

// Adds the element to the layer, growing the layer's rectangle when it is a rectangle entity.
void addWithRect(TEntity* layer, TElement* element) {
  if (auto* rect = As<TRectEntity>(layer))
    rect->AddAndUpdateRect(element);
  else
    layer->AddElement(element);
}

} // namespace

// ---- hatched areas ----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCreateSRFModel, TCreateModelFromLayer, "gis_SideBuilders") {
  using T = TCreateSRFModel;
  b.Integer<&T::GetAreasGroup, &T::SetAreasGroup>("AreasGroup");
}

void TCreateSRFModel::PlainTransfer(TGeometryElement* aSource, TGeometryElement* aTarget) {
  if (GetNoTransferModel()) return;
  TStringListElement* list = GetTransferModel();
  for (int i = 0; i < list->Count(); ++i) {
    auto* item = As<TStringElement>(list->At(i));
    if (!item) continue;
    WriteFeatureValue(aTarget, item->GetAsString(),
                      aSource->GetPropertyStringByName(item->GetName()));
  }
}

void TCreateSRFModel::CreateModel() {
  FError = 1;
  TEntity* data = GetData();
  if (!data || data->Count() == 0) {
    PostTextMsg(tm_AddToProtocol, MessageText(kNoData), nullptr);
    return;
  }
  // The two flags are kept apart: a missing source layer is no failure as long as the other one
  // exists, whereas a found layer without a target fails the whole run, though the other layer is
  // still built.
  bool found = false, built = true;
  // One source layer: each feature (of the areas' group only, when aGroup) becomes a new element
  // of the target class sharing its geometry.
  auto build = [&](const char* aKind, const TClass& aCollectionClass, TEntity* aTarget,
                   const char* aNoTargetText, const TClass& aNewClass, bool aGroup) {
    TEntity* source = LayerCollection(data, aKind, aCollectionClass);
    if (!source) return;
    found = true;
    if (!aTarget) {
      UI().ShowMessage(MessageText(aNoTargetText));
      built = false;
      return;
    }
    for (int i = 0; i < source->Count(); ++i) {
      auto* feature = As<TGeometryElement>(source->At(i));
      if (!feature || (aGroup && feature->GetGroup() != FAreasGroup)) continue;
      auto* element = As<TGeometryElement>(aNewClass.CreateInstance());
      // The geometry goes in before the element joins the layer, because a rectangle layer grows
      // by the element's extent at that moment.
      element->SetGeometry(feature->GetGeometry());
      addWithRect(aTarget, element);
      PlainTransfer(feature, element);
    }
  };
  build("ARE", TAreaCollection::StaticClass(), GetAreasLayer(), "Není nastavena entita pro Plochy",
        TSRFPlocha::StaticClass(), true);
  build("PNT", TPointCollection::StaticClass(), GetPointsLayer(), "Není nastavena entita pro body",
        TSRFBod::StaticClass(), false);
  // A build that found its layers and gave each its target succeeded.
  if (found && built) FError = 0;
}

// ---- typology areas ---------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCreateTYPModel, TCreateModelFromLayer, "gis_SideBuilders") {
  using T = TCreateTYPModel;
  b.Integer<&T::GetAreasGroup, &T::SetAreasGroup>("AreasGroup");
}

void TCreateTYPModel::CreateModel() {
  FError = 1;
  TEntity* data = GetData();
  if (!data || data->Count() == 0) return;

  // The lines first; without a line layer nothing is built.
  TEntity* lines = LayerCollection(data, "LIN", TPolyLineCollection::StaticClass());
  if (!lines) return;
  // A missing line target is only reported; the areas are still built, and FError can still end 0.
  if (TEntity* target = GetLinesLayer()) {
    const bool noTransfer = GetNoLineTransferModel();
    CreateSimpleModel(lines, target, noTransfer, noTransfer ? nullptr : GetLineTransferModel(),
                      true, nullptr);
  } else {
    UI().ShowMessage(MessageText("Není nastavena entita pro linie"));
  }
  SetProgress(0);
  ProcessMessages();

  TEntity* areas = LayerCollection(data, "ARE", TAreaCollection::StaticClass());
  if (!areas) return;
  const int count = areas->Count();
  // Progress moves at every fiftieth area: with 120 areas the maximum is 119 and the steps are 0,
  // 50 and 100. Up to 50 areas the maximum is left as it was.
  if (count > 50) {
    SetMaxProgress(count - 1);
    ProcessMessages();
  }
  TStringListElement* transfer = GetNoTransferModel() ? nullptr : GetTransferModel();
  for (int i = 0; i < count; ++i) {
    if (i % 50 == 0) {
      SetProgress(i);
      ProcessMessages();
    }
    auto* area = As<TGeometryElement>(areas->At(i));
    if (!area || area->GetGroup() != FAreasGroup) continue;
    auto* typology = new Tgis_LT;
    typology->AddGeometry(area->GetGeometry());
    TEntity* target = GetAreasLayer();
    if (transfer) {
      for (int k = 0; k < transfer->Count(); ++k) {
        auto* item = As<TStringElement>(transfer->At(k));
        if (!item) continue;
        const std::string name = item->GetName(), value = item->GetAsString();
        // An item DYNAMIC=X copies the area's X into the unit's property set under the same name,
        // creating the set at first use; any other item A=B writes the area's A to the unit's B.
        if (name == "DYNAMIC") {
          if (typology->GetNoProperties()) typology->SetProperties(new TDynamicProperties);
          typology->GetProperties()->SetPropertyStringByName(value,
                                                             area->GetPropertyStringByName(value));
        } else {
          WriteFeatureValue(typology, value, area->GetPropertyStringByName(name));
        }
      }
      // The unit joins the layer after its values are set, not twice, and only while a transfer
      // list is present; without the list it stays ownerless and is destroyed below.
      if (target && target->IndexOf(typology) < 0) addWithRect(target, typology);
    }
    // A unit that reached no layer has no owner to keep it.
    if (typology->GetOwnersCount() == 0) DestroyElement(typology);
  }
  FError = 0;
}

void RegisterSideBuilderClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TCreateSRFModel::StaticClass());
  RegisterElementClass(&TCreateTYPModel::StaticClass());
}

} // namespace kuv
