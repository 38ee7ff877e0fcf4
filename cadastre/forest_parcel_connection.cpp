// Linking stand groups and stands to the parcel groups under them.
#include "cadastre/forest_parcel_connection.h"

#include "cadastre/cadastre_elements.h"
#include "cadastre/parcel_model.h"
#include "forest/forest_units.h"
#include "geometry/composite_geometries.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "platform/application.h"
#include "platform/ui_service.h"

#include <memory>

namespace kuv {

// Finds the parcel group under each forest unit by position and stores the link in the unit. Each
// DoIt picks the texts and the unit class in a TKind and hands them with its layer to Run, which
// does the work for both classes. Run moves a TParcelModelSelector to the reference point of each
// area, lets linkUnit set the result, and files units with a missing or a second group in two
// lists under one error list, which becomes Output. ProcessMessages is called inside the loop, so
// layer, unit and lists are held by TElementRef and tested again before use.
KUV_IMPLEMENT_CLASS(TCheckForestParcelDetailConnection, TTool, "t_CheckForestParcelConnection") {
  using T = TCheckForestParcelDetailConnection;
  b.Object<TEntity, &T::GetDetLayer, &T::SetDetLayer>("DetLayer");
  b.Object<Tgis_ParcelModel, &T::GetParcelModel, &T::SetParcelModel>("ParcelModel");
  b.Boolean<&T::GetSilentMode, &T::SetSilentMode>("SilentMode");
}

KUV_IMPLEMENT_CLASS(TCHeckForestParcelZAKConnection, TCheckForestParcelDetailConnection,
                    "t_CheckForestParcelConnection") {
  using T = TCHeckForestParcelZAKConnection;
  b.Object<TEntity, &T::GetZAKLayer, &T::SetZAKLayer>("ZAKLayer");
}

namespace {

void linkUnit(TElement* unit, TElement* group) {
  // A null group is handed to the setter as well; the branch for undivided areas in Run counts on
  // that. A unit of another class is left alone.
  if (auto* standGroup = As<Tgis_PorostniSkupina>(unit))
    standGroup->SetSkupinaParcel(group);
  else if (auto* stand = As<Tgis_Porost>(unit))
    stand->SetSkupinaParcel(group);
}

} // namespace

Tgis_ParcelModel* TCheckForestParcelDetailConnection::GetParcelModel() const {
  return As<Tgis_ParcelModel>(FParcelModel.Get());
}
void TCheckForestParcelDetailConnection::SetParcelModel(Tgis_ParcelModel* value) {
  FParcelModel = value;
}

void TCheckForestParcelDetailConnection::DoIt() {
  TTool::DoIt();
  // Cleared before Run, because Run returns early without a layer or a model and sets Error only
  // at its end.
  SetError(0);
  static const TKind kind{"Není nastavena vrstva ploch DETailu",
                          "Chyby propojení DETailu na parcely",
                          "Pod částí skupiny chybí parcela",
                          "Skupina ve více SKP",
                          " Skupin ve více SKP",
                          "por.sk ve více SKP",
                          false};
  Run(FDetLayer.Get(), kind);
}

void TCHeckForestParcelZAKConnection::DoIt() {
  TTool::DoIt();
  static const TKind kind{"Není nastavena vrstva ploch ZAKu",
                          "Chyby propojení ZAKu na parcely",
                          "Pod částí porostu chybí parcela",
                          "Porost ve více SKP",
                          " Porostů ve více SKP",
                          "por. ve více SKP",
                          true};
  Run(FZAKLayer.Get(), kind);
}

void TCheckForestParcelDetailConnection::Run(TEntity* layerIn, const TKind& kind) {
  if (!layerIn) {
    UI().ShowMessage(kind.NoLayer);
    return;
  }
  TElementRef<TEntity> layer(layerIn);
  auto selector = std::make_unique<TParcelModelSelector>();
  // A model that was set steers the selector; otherwise the one the selector finds is kept in
  // FParcelModel and serves the next run too.
  if (GetParcelModel())
    selector->SetParcelModel(GetParcelModel());
  else
    FParcelModel = selector->GetParcelModel();
  Tgis_ParcelModel* model = GetParcelModel();
  if (!model) {
    UI().ShowMessage("Nelze najít Model parcel");
    return;
  }
  model->SetUpdateAll(true);
  TToolProgressRun run(this);
  StartProgress("Kontrola propojení Lesa a parcel", 0, layer.Get()->Count() - 1);
  int32_t missing = 0, multiple = 0;
  auto* errors = new TOwnerEntity;
  errors->SetName(kind.ErrorList);
  AddElement(errors);
  SetOutput(errors);
  auto* missingList = new TOwnerEntity;
  missingList->SetName(kind.MissingList);
  errors->AddElement(missingList);
  auto* multipleList = new TOwnerEntity;
  multipleList->SetName(kind.MultipleList);
  errors->AddElement(multipleList);
  // The lists can go while messages are processed, so listIn tests the reference and skips the
  // entry; the counters still rise.
  TElementRef<TOwnerEntity> missingRef(missingList), multipleRef(multipleList);
  auto report = [&] {
    SetProgressText(std::to_string(missing) + " SKP chybí a " + std::to_string(multiple) +
                    kind.MultipleProgress);
  };
  // The selector answers for one point at a time: X and Y must be set before its DoIt, and the
  // group read before the next call.
  auto groupAt = [&](TRectEntity* area) -> TElement* {
    selector->SetX(area->GetX());
    selector->SetY(area->GetY());
    selector->DoIt();
    return selector->GetActualSkupinaParcel();
  };
  auto listIn = [](TElementRef<TOwnerEntity>& list, TElement* unit) {
    if (list.Get()) list.Get()->AddElement(unit);
  };
  for (int i = 0; layer.Get() && i < layer.Get()->Count(); ++i) {
    SetProgress(i);
    ProcessMessages();
    // ProcessMessages may have emptied or freed the layer since the loop condition was tested.
    if (!layer.Get() || i >= layer.Get()->Count()) break;
    TElement* element = layer.Get()->At(i);
    const bool counts = kind.Stands ? As<Tgis_Porost>(element) != nullptr
                                    : As<Tgis_PorostniSkupina>(element) != nullptr;
    if (!counts) continue;
    TElementRef<Tgis_ForestUnit> unit(As<Tgis_ForestUnit>(element));
    TGeometry* geometry = unit.Get()->GetGeometry();
    // A unit without geometry is passed over and counts neither as missing nor as multiple.
    if (!geometry) continue;
    if (auto* multi = As<TMultiAreaElement>(geometry)) {
      TElementRef<TMultiAreaElement> areas(multi);
      TElement* first = nullptr;
      // The pieces are tested in order. With pieces in group A, in none and in group B, the unit
      // is linked to A, missing and multiple each rise by one, and the loop ends at B.
      for (int a = 0; unit.Get() && areas.Get() && a < areas.Get()->Count(); ++a) {
        auto* area = As<TRectEntity>(areas.Get()->At(a));
        if (!area) continue;
        TElement* group = groupAt(area);
        if (!group) {
          listIn(missingRef, unit.Get());
          ++missing;
          report();
          ProcessMessages();
          continue;
        }
        if (!first) {
          first = group;
          linkUnit(unit.Get(), group);
        } else if (group != first) {
          listIn(multipleRef, unit.Get());
          ++multiple;
          report();
          // One differing piece is enough: a unit counts at most once as multiple, and the pieces
          // after it are not looked at.
          break;
        }
      }
    } else {
      TElement* group = groupAt(geometry);
      // The link is set even when no group was found, so a null result reaches the unit too.
      linkUnit(unit.Get(), group);
      if (!group) {
        listIn(missingRef, unit.Get());
        ++missing;
        report();
        ProcessMessages();
      }
    }
  }
  selector.reset();
  const int32_t units = layer.Get() ? layer.Get()->Count() : 0;
  if (!kind.Stands) {
    // Counts events, not units: a unit with two pieces outside every group and a third unit event
    // of the other kind give 3.
    SetError(missing + multiple);
    if (FSilentMode) return;
  }
  UI().ShowMessage("Hotovo, " + std::to_string(units) + " ploch aktualizováno, " +
                   std::to_string(missing) + " skupin parcel nenalezeno, " +
                   std::to_string(multiple) + kind.MultipleClosing);
}

void RegisterForestParcelConnectionClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TCheckForestParcelDetailConnection::StaticClass());
  RegisterElementClass(&TCHeckForestParcelZAKConnection::StaticClass());
}

} // namespace kuv
