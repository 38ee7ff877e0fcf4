// Checks of the recorded values of features: parcel parts spread over parcel groups, and kinds
// with a wrong colour or symbol.
#include "processing/checks/record_checks.h"

#include "cadastre/cadastre_elements.h"
#include "exchange/dired_kinds.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "platform/application.h"
#include "platform/ui_service.h"

namespace kuv {

// --- TCHeckPARDuplication ------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCHeckPARDuplication, TCheckTool, "CheckRecords") {
  using T = TCHeckPARDuplication;
  b.Object<TEntity, &T::GetARE_PAR, &T::SetARE_PAR>("ARE_PAR").Stored(false);
}

Tgis_ParcelaCast* TCHeckPARDuplication::GetParC() const { return As<Tgis_ParcelaCast>(GetInput()); }

TOwnerEntity* TCHeckPARDuplication::GetSolvedParc() {
  if (TOwnerEntity* solved = FSolvedParc) return solved;
  auto* solved = new TOwnerEntity;
  AddElement(solved);
  FSolvedParc = solved;
  return solved;
}

std::string TCHeckPARDuplication::GetErrorMsg() {
  Tgis_ParcelaCast* part = GetParC();
  if (!part) return "?";
  // Gives the part's name followed by its group number and area code, in the form "name
  // (group,code)".
  return part->GetName() + " (" + part->GetPropertyStringByName("SKUPAR_CIS") + "," +
         part->GetPropertyStringByName("KU_KOD") + ")";
}

void TCHeckPARDuplication::DoIt() {
  TTool::DoIt();
  TEntity* layer = FARE_PAR;
  if (!layer) return;
  StartProgress(GetName(), 0, layer->GetLastIndex());
  TElementRef<TEntity> held = layer;
  for (int i = 0; held && i < held->Count(); ++i) {
    // Progress and messages are handled at indices 0, 50, 100 and so on. Only there can the layer
    // change between two elements, so only there are the reference and index tested again.
    if (i % 50 == 0) {
      SetProgress(i);
      ProcessMessages();
      if (!held || i >= held->Count()) break;
    }
    // Input is set afresh for each element, which matters because examine moves it to the other
    // parts of the parcel when it reports.
    SetInput(held->At(i));
    if (auto* part = GetParC()) examine(part);
  }
}

void TCHeckPARDuplication::examine(Tgis_ParcelaCast* part) {
  TGeometry* geometry = part->GetGeometry();
  if (!geometry) return;
  // A part whose geometry already belongs to an error geometry is left out. This happens before
  // the parcel is recorded, so another part of the same parcel can still bring it up for
  // examination.
  for (int i = 0; i < geometry->GetOwnersCount(); ++i)
    if (As<TErrorGeometryElement>(geometry->GetOwnerEntity(i))) return;
  Tgis_Parcela* parcel = part->GetParcela();
  if (!parcel) return;
  TOwnerEntity* solved = GetSolvedParc();
  // Ownership by the solved collection serves as the visited mark, so a parcel with several parts
  // is examined through one of them.
  if (parcel->IsMyOwner(solved)) return;
  // The parcel is recorded before its groups are compared, so parcels without a fault are not
  // examined again either.
  solved->AddElement(parcel);
  Tgis_SkupinaParcel* group = part->GetSkupinaParcel();
  bool spread = false;
  for (int i = 0; i < parcel->Count() && !spread; ++i)
    if (auto* other = As<Tgis_ParcelaCast>(parcel->At(i)))
      spread = other->GetSkupinaParcel() != group;
  if (!spread) return;
  // The part that led here is among these, so a parcel with parts in groups A, A and B gives three
  // error elements.
  for (int i = 0; i < parcel->Count(); ++i)
    if (auto* other = As<Tgis_ParcelaCast>(parcel->At(i))) {
      SetInput(other);
      AddErrorElement();
    }
}

// --- TCheck_Druhy --------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCheck_Druhy, TCheckSpaceEntity, "CheckRecords") {
  using T = TCheck_Druhy;
  b.Object<TEntity, &T::GetLayer, &T::SetLayer>("Layer").Stored(false);
  b.Object<TElement, &T::GetDruhy, &T::SetDruhy>("Druhy").Stored(false);
  b.String<&T::GetComment, &T::SetComment>("Comment");
  b.String<&T::GetDruhPropertyName, &T::SetDruhPropertyName>("DruhPropertyName");
  b.String<&T::GetBarvaPropertyName, &T::SetBarvaPropertyName>("BarvaPropertyName");
  b.String<&T::GetZnackaPropertyName, &T::SetZnackaPropertyName>("ZnackaPropertyName");
}

void TCheck_Druhy::DoIt() {
  TTool::DoIt();
  TEntity* layer = FLayer;
  if (!layer || layer->Count() == 0) {
    UI().ShowMessage("Check Druhy - Vrstva neexistuje, nebo je prázdná !!!!");
    return;
  }
  auto* kinds = As<TDiredDruhCollection>(FDruhy.Get());
  if (!kinds) {
    UI().ShowMessage("Check Druhy - Nejsou definovány druhy pro kontrolu !!!!");
    return;
  }
  // Defaults are written into the fields themselves, so examine reads them directly and the
  // properties show them after the run.
  if (FDruhPropertyName.empty()) FDruhPropertyName = "Druh";
  if (FBarvaPropertyName.empty()) FBarvaPropertyName = "Barva";
  if (FZnackaPropertyName.empty()) FZnackaPropertyName = "Znacka";
  StartProgress(FComment, 0, layer->GetLastIndex());
  SetProgressText("hledáme nesrovnalosti...");
  SetProgress(0);
  ProcessMessages();
  // The layer and the kinds are both held by reference, since either may go away while messages
  // are handled.
  TElementRef<TEntity> held = layer;
  TElementRef<TDiredDruhCollection> heldKinds = kinds;
  for (int i = 0; held && heldKinds && i < held->Count(); ++i) {
    if (i % 50 == 0) {
      SetProgress(i);
      ProcessMessages();
      if (!held || !heldKinds || i >= held->Count()) break;
    }
    // Elements without a geometry type are passed over, which also means examine has an Input to
    // read.
    if (!As<TGeometryElement>(held->At(i))) continue;
    SetInput(held->At(i));
    examine(heldKinds);
  }
}

void TCheck_Druhy::examine(TDiredDruhCollection* kinds) {
  TElement* feature = GetInput();
  const int32_t d = feature->GetPropertyLongIntByName(FDruhPropertyName);
  const int32_t b = feature->GetPropertyLongIntByName(FBarvaPropertyName);
  const int32_t z = feature->GetPropertyLongIntByName(FZnackaPropertyName);
  // The collection keeps the lookup as its own state: the code is set first, and GetActualDruh
  // then answers the kind for it, or null when there is none.
  kinds->SetFindDruhKod(d);
  // Text from the previous feature is dropped, so a feature that agrees with its kind leaves no
  // message behind.
  FMessage.clear();
  const std::string ds = std::to_string(d), bs = std::to_string(b), zs = std::to_string(z);
  if (TDiredDruh* kind = kinds->GetActualDruh()) {
    if (kind->FBarva == b && kind->FZnacka == z) return;
    // Found values stand before the expected ones in brackets. Kind 5 with colour 3 and symbol 7,
    // where the kind has 2 and 7, gives "D:5,B:3(2),Z:7(7)".
    FMessage = "D:" + ds + ",B:" + bs + "(" + std::to_string(kind->FBarva) + "),Z:" + zs + "(" +
               std::to_string(kind->FZnacka) + ")";
  } else {
    // An unknown kind has no expected values, so the same feature would read "Druh?-D:5,B:3,Z:7".
    FMessage = "Druh?-D:" + ds + ",B:" + bs + ",Z:" + zs;
  }
  SetError(GetErrorNumber());
  // GetErrorMsg returns FMessage as it stands, so the text has to be complete before this call.
  AddErrorElement();
}

void RegisterRecordCheckClasses() {
  static bool done = false;
  // Repeated calls return here, so each class is registered once.
  if (done) return;
  done = true;
  RegisterElementClass(&TCHeckPARDuplication::StaticClass());
  RegisterElementClass(&TCheck_Druhy::StaticClass());
}

} // namespace kuv
