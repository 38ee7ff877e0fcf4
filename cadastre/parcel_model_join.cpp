// Joining, duplicating, cleaning and upgrading cadastre models.
#include "cadastre/parcel_model_join.h"

#include "cadastre/cadastre_elements.h"
#include "cadastre/owners.h"
#include "cadastre/parcel_model.h"
#include "geometry/composite_geometries.h"
#include "geometry/geometry_elements.h"
#include "geometry/rect_entity.h"
#include "model/class_registry.h"
#include "model/property_sets.h"
#include "model/typed_values.h"
#include "platform/application.h"
#include "platform/locale_text.h"
#include "platform/ui_service.h"

#include <vector>

namespace kuv {

// Four tools that work on existing cadastral models: one joins a second model into the first, one
// copies selected parts into another model, one removes empty units, and one raises a model's
// version. Joining and copying go from area to parcel, part and group, finding or creating each
// level in the target and then filling in its values. The copying tool leans on the target's
// current items, so its lookups must keep their order. Cleaning works upwards, from parts to
// areas, because removing a lower unit can empty the one above. The upgrade shows progress and
// lets messages run, so it holds its elements through references and checks them again afterwards.
KUV_IMPLEMENT_CLASS(TJoinParcelModel, TTool, "t_ParcelyUtils") {
  using T = TJoinParcelModel;
  b.Object<Tgis_ParcelModel, &T::GetParcelModel, &T::SetParcelModel>("ParcelModel");
  b.Object<Tgis_ParcelModel, &T::GetParcelModel1, &T::SetParcelModel1>("ParcelModel1");
  b.Object<Tgis_Majitele, &T::GetMajitele, &T::SetMajitele>("Majitele");
  b.Boolean<&T::GetForestOnly, &T::SetForestOnly>("ForestOnly");
  b.Boolean<&T::GetSKPOnly, &T::SetSKPOnly>("SKPOnly");
}

// The target and the owner list are inherited from the joining tool, but the owner list is not
// searched for here. It has to be set beforehand; without it the copies get no owners.
KUV_IMPLEMENT_CLASS(TDuplicateParcelModelForSelect, TJoinParcelModel, "t_ParcelyUtils") {
  using T = TDuplicateParcelModelForSelect;
  b.Object<TEntity, &T::GetSelect, &T::SetSelect>("Select");
  b.Object<TEntity, &T::GetPARAreas, &T::SetPARAreas>("PARAreas");
}

KUV_IMPLEMENT_CLASS(TSolveParcelModelMishMash, TTool, "t_ParcelyUtils") {
  using T = TSolveParcelModelMishMash;
  b.Object<Tgis_ParcelModel, &T::GetParcelModel, &T::SetParcelModel>("ParcelModel");
  b.Object<TEntity, &T::GetPARAreas, &T::SetPARAreas>("PARAreas");
  b.Boolean<&T::GetSilentMode, &T::SetSilentMode>("SilentMode");
  b.Boolean<&T::GetFreeEmptyItems, &T::SetFreeEmptyItems>("FreeEmptyItems");
  b.Boolean<&T::GetFreeEmptyMajitel, &T::SetFreeEmptyMajitel>("FreeEmptyMajitel");
}

// The model sits in a reference of this class, not in the tool's Input as in the other tools.
KUV_IMPLEMENT_CLASS(TUpgradeParcelModel, TTool, "t_ParcelyUtils") {
  using T = TUpgradeParcelModel;
  b.Object<Tgis_ParcelModel, &T::GetParcelModel, &T::SetParcelModel>("ParcelModel");
  b.Object<TEntity, &T::GetAreas, &T::SetAreas>("Areas");
  b.Object<TGis_OLHs, &T::GetOLHs, &T::SetOLHs>("OLHs");
}

namespace {

template <class F> void joinPartsOf(TEntity* parcel, F&& f) {
  // A null parcel simply has no parts. The count is read again on each turn, and children of other
  // classes are passed over.
  for (int i = 0; parcel && i < parcel->Count(); ++i)
    if (auto* part = As<Tgis_ParcelaCast>(parcel->At(i))) f(part);
}

// The attribute set of the source becomes the target's too (shared), unless
// it is so already.
void shareProperties(TPropertyGeometryElement* from, TPropertyGeometryElement* to) {
  // A source without a set leaves the target's set alone. Once shared, an attribute changed
  // through one part changes for the other as well.
  TElement* properties = from->GetProperties();
  if (properties && properties != to->GetProperties()) to->SetProperties(properties);
}

} // namespace

// --- joining ------------------------------------------------------------------------------------

Tgis_ParcelModel* TJoinParcelModel::GetParcelModel() const {
  // The target is the tool's Input and the source model has its own reference. An element of
  // another class in either place reads as null, which DoIt reports as a missing model.
  return As<Tgis_ParcelModel>(GetInput());
}
void TJoinParcelModel::SetParcelModel(Tgis_ParcelModel* value) { SetInput(value); }
Tgis_ParcelModel* TJoinParcelModel::GetParcelModel1() const {
  return As<Tgis_ParcelModel>(FParcelModel1.Get());
}
void TJoinParcelModel::SetParcelModel1(Tgis_ParcelModel* value) { FParcelModel1 = value; }
Tgis_Majitele* TJoinParcelModel::GetMajitele() const { return As<Tgis_Majitele>(FMajitele.Get()); }
void TJoinParcelModel::SetMajitele(Tgis_Majitele* value) { FMajitele = value; }

std::string TJoinParcelModel::NumberToPropertyName(int32_t number) {
  switch (number) {
  case 0:
    return "ParcelModel1";
  case 1:
    return "ForestOnly";
  case 2:
    return "SKPOnly";
  default:
    return {};
  }
}

void TJoinParcelModel::FindMajitele() {
  // Cleared first, so owners from an earlier run or set by hand do not survive a search that finds
  // nothing. DoIt then joins the models without copying owners.
  FMajitele = nullptr;
  Tgis_ParcelModel* target = GetParcelModel();
  if (!target) return;
  // The project data is named "DATA" or "Data": found without regard to case, as everywhere.
  for (int i = 0; i < target->GetOwnersCount(); ++i) {
    TEntity* data = target->GetOwnerEntity(i);
    if (!data || !LocaleSameText(data->GetName(), "DATA")) continue;
    // A matching data entity without an owner list does not end the search; the next owner of the
    // model is tried.
    if (auto* owners = data->FindElement<Tgis_Majitele>()) {
      FMajitele = owners;
      return;
    }
  }
}

void TJoinParcelModel::DoIt() {
  TTool::DoIt();
  Tgis_ParcelModel* target = GetParcelModel();
  Tgis_ParcelModel* source = GetParcelModel1();
  if (!target || !source) {
    UI().ShowMessage("Chybí jeden z modelů Parcel pro spojení!");
    return;
  }
  FindMajitele();
  Tgis_Majitele* owners = GetMajitele();
  for (int k = 0; k < source->Count(); ++k) {
    auto* from = As<Tgis_Katastr>(source->At(k));
    if (!from) continue;
    Tgis_Katastr* into = target->CreateKatastrCislo(from->GetCislo());
    if (!into) continue;
    // Values already in the target are replaced by usable ones: a number has to be positive and a
    // name not empty.
    if (from->FCislo_ > 0 && from->FCislo_ != into->FCislo_) into->FCislo_ = from->FCislo_;
    if (from->FNazev != into->FNazev && !from->FNazev.empty()) into->FNazev = from->FNazev;
    Tgis_KParcely* parcels = from->GetParcely();
    for (int p = 0; parcels && p < parcels->Count(); ++p) {
      auto* parcel = As<Tgis_Parcela>(parcels->At(p));
      if (!parcel) continue;
      Tgis_Parcela* copy = into->CreateParcelaCislo(parcel->GetCislo(), parcel->GetPARPOD(),
                                                    parcel->GetKATUZE_KOD_PUV());
      // The parcel's own values are written inside this step, after the filter, so they are
      // carried over when at least one part passes. With several parts they are written again with
      // the same values.
      joinPartsOf(parcel, [&](Tgis_ParcelaCast* part) {
        Tgis_SkupinaParcel* group = part->GetSkupinaParcel();
        // With ForestOnly a part counts through its group: no group, or a group without a forest
        // link, leaves the part out.
        if (FForestOnly && !(group && group->GetForestConnected())) return;
        copy->SetVymera(parcel->GetVymera());
        copy->FLV = parcel->FLV;
        copy->FKultura = parcel->FKultura;
        copy->FPUPFL = parcel->FPUPFL;
        Tgis_SkupinaParcel* groupCopy = nullptr;
        if (group) {
          int32_t number = group->GetCislo();
          // SKPOnly keeps the joined groups apart from the target's by sign: group 12 arrives as
          // -12 and does not merge with a target group 12. Zero has no opposite and stays 0.
          if (FSKPOnly && number != 0) number = -number;
          groupCopy = into->CreateSkupinaParcelCislo(number);
          groupCopy->SetVymera(group->GetVymera());
          groupCopy->FKVAL_P = group->FKVAL_P;
          groupCopy->FKATPAR_KOD = group->FKATPAR_KOD;
        }
        // Parts are matched by position, so a second join updates the part found there instead of
        // adding another. A part that is found keeps its own geometry; a new one takes the
        // source's.
        Tgis_ParcelaCast* to = copy->GetParCastByXY(part->GetX(), part->GetY());
        if (!to) {
          to = copy->CreateParCast();
          to->SetGeometry(part->GetGeometry());
        }
        if (owners) {
          // An owner that the source part has through its area is set on the target area and not
          // on the part. Setting it on the part would turn a common owner into an individual one.
          if (part->GetIsKUMajitel())
            into->SetMajitel(owners->CreateMajitelByMajitel(part->GetKUMajitel()));
          else if (Tgis_Majitel* owner = part->GetMajitel())
            to->SetMajitel(owners->CreateMajitelByMajitel(owner));
        }
        to->FaID = part->FaID;
        to->FKATPAR_KOD = part->FKATPAR_KOD;
        to->SetVymera(part->GetVymera());
        to->FLVC = part->FLVC;
        to->FParZar = part->FParZar;
        to->FPUPFLc = part->FPUPFLc;
        to->FPKCIS = part->FPKCIS;
        to->FPKPOD = part->FPKPOD;
        to->FSuperID = part->FSuperID;
        to->FBarva = part->FBarva;
        to->FZnacka = part->FZnacka;
        to->FPK_Dil = part->FPK_Dil;
        to->FGP = part->FGP;
        to->FPoznamka = part->FPoznamka;
        to->FKulturaC = part->FKulturaC;
        to->FNEP = part->FNEP;
        to->FZmena = part->FZmena;
        shareProperties(part, to);
        // Called with null as well, so that a reused part leaves its former group when the source
        // part has none.
        to->SetSkupinaParcel(groupCopy);
      });
    }
  }
  target->SetUpdateAll(true);
}

// --- duplicating a selection --------------------------------------------------------------------

std::string TDuplicateParcelModelForSelect::NumberToPropertyName(int32_t number) {
  // The numbering is separate from the base class: 0 means "Select" here and "ParcelModel1" there.
  switch (number) {
  case 0:
    return "Select";
  case 1:
    return "Majitele";
  case 2:
    return "PARAreas";
  case 3:
    return "ForestOnly";
  default:
    return {};
  }
}

Tgis_Majitel* TDuplicateParcelModelForSelect::GetMajitelCopy(Tgis_Majitel* aMajitel) {
  Tgis_Majitele* owners = GetMajitele();
  if (!owners || !aMajitel) return nullptr;
  // Owners are matched by number, so parts with the same owner share one copy. An owner already in
  // the list is returned as it stands, without refreshing its name or address.
  if (Tgis_Majitel* found = owners->GetMajitelCislo(aMajitel->GetCislo())) return found;
  Tgis_Majitel* copy = owners->CreateMajitelCislo(aMajitel->GetCislo());
  copy->SetMAJ_DRUH(aMajitel->GetMAJ_DRUH());
  copy->SetMAJ_KOD(aMajitel->GetMAJ_KOD());
  copy->FJmeno = aMajitel->FJmeno;
  copy->FPrijmeni = aMajitel->FPrijmeni;
  copy->FAdresa = aMajitel->FAdresa;
  copy->FComment = aMajitel->FComment;
  copy->FFixMaj = aMajitel->FFixMaj;
  copy->FSwapJmeno = aMajitel->FSwapJmeno;
  copy->FFullNameToName = aMajitel->FFullNameToName;
  copy->FAdresaToName = aMajitel->FAdresaToName;
  return copy;
}

void TDuplicateParcelModelForSelect::DoIt() {
  TTool::DoIt();
  Tgis_ParcelModel* target = GetParcelModel();
  if (!target) {
    UI().ShowMessage("Chybí Model Parcel!");
    return;
  }
  TEntity* select = FSelect.Get();
  if (!select || select->Count() == 0) return;
  // The selection is copied into references before anything is created, because adding parts to
  // PARAreas could change the list being walked if both are the same entity. Parts without a
  // parcel are left out here, since the parcel gives the copy its number.
  std::vector<TElementRef<Tgis_ParcelaCast>> parts;
  for (int i = 0; i < select->Count(); ++i)
    if (auto* part = As<Tgis_ParcelaCast>(select->At(i)); part && part->GetParcela())
      parts.emplace_back(part);
  for (TElementRef<Tgis_ParcelaCast>& held : parts) {
    Tgis_ParcelaCast* part = held.Get();
    // Checked again, because earlier turns change models and layers while the list stays fixed.
    if (!part || !part->GetParcela()) continue;
    Tgis_Parcela* parcel = part->GetParcela();
    Tgis_Katastr* from = part->GetKatastr();
    Tgis_Katastr* into = target->GetKatastrCislo(part->GetKU_KOD());
    const bool newArea = !into;
    if (newArea) into = target->CreateKatastrCislo(part->GetKU_KOD());
    // Finding and creating both make the area current. If that area is the part's own, target and
    // source are the same model, and the run stops before copying the part onto itself.
    if (target->GetActualKatastr() == from) {
      UI().ShowMessage("Pokoušíte se duplikovat model parcel do sebe sama!");
      return;
    }
    // Number, name and owner are filled in for a new area alone; an area the target already had
    // keeps its own.
    if (newArea && from && into) {
      into->FCislo_ = from->FCislo_;
      into->FNazev = from->FNazev;
      into->SetMajitel(GetMajitelCopy(from->GetMajitel()));
    }
    // Searching comes before creating, so the values below go to a new parcel and do not overwrite
    // an existing one. Either way the parcel becomes current, which CreateParCast relies on.
    Tgis_Parcela* copy = target->GetParcelaCislo(parcel->GetCislo(), parcel->GetPARPOD(),
                                                 parcel->GetKATUZE_KOD_PUV());
    if (!copy) {
      copy = target->CreateParcelaCislo(parcel->GetCislo(), parcel->GetPARPOD(),
                                        parcel->GetKATUZE_KOD_PUV());
      if (!copy) continue;
      copy->FLV = parcel->FLV;
      copy->FKultura = parcel->FKultura;
      copy->FPUPFL = parcel->FPUPFL;
      copy->FPK = parcel->FPK;
      copy->SetVymera(parcel->GetVymera());
    }
    // Unlike the join there is no search by position: duplicating the same selection twice gives
    // two parts.
    Tgis_ParcelaCast* to = target->CreateParCast();
    if (!to) continue;
    to->FLVC = part->FLVC;
    to->FParZar = part->FParZar;
    to->FPUPFLc = part->FPUPFLc;
    to->FPKCIS = part->FPKCIS;
    to->FPKPOD = part->FPKPOD;
    to->FPK_Dil = part->FPK_Dil;
    to->FSuperID = part->FSuperID;
    to->SetPK(part->GetPK());
    to->SetVymera(part->GetVymera());
    to->FKATPAR_KOD = part->FKATPAR_KOD;
    to->FBarva = part->FBarva;
    to->FZnacka = part->FZnacka;
    to->SetGeometry(part->GetGeometry());
    shareProperties(part, to);
    if (TEntity* areas = FPARAreas.Get()) areas->AddElement(to);
    // An owner held through the area is not put on the part; for a new area it was set above.
    if (!part->GetIsKUMajitel()) to->SetMajitel(GetMajitelCopy(part->GetMajitel()));
    if (Tgis_SkupinaParcel* group = part->GetSkupinaParcel()) {
      // Finding or creating the group makes it current, and the link below uses that. The search
      // is needed for each part, since the parcel lookup may have moved the current group. A group
      // already present keeps its values.
      if (!target->GetSkupinaParcelCislo(group->GetCislo())) {
        Tgis_SkupinaParcel* made = target->CreateSkupinaParcelCislo(group->GetCislo());
        made->FComment = group->FComment;
        made->SetVymera(group->GetVymera());
        made->FKATPAR_KOD = group->FKATPAR_KOD;
        made->FKVAL_P = group->FKVAL_P;
        made->FBarva = group->FBarva;
        made->FZnacka = group->FZnacka;
      }
      to->SetSkupinaParcel(target->GetActualSkupinaParcel());
    } else {
      // Set explicitly, so the copy ends without a group like its source, whatever creating it may
      // have linked.
      to->SetSkupinaParcel(nullptr);
    }
  }
  target->SetUpdateAll(true);
  // Only a layer that keeps extents needs this; a plain entity is skipped by the cast.
  if (auto* areas = As<TRectEntity>(FPARAreas.Get())) areas->Update();
}

// --- cleaning -----------------------------------------------------------------------------------

Tgis_ParcelModel* TSolveParcelModelMishMash::GetParcelModel() const {
  return As<Tgis_ParcelModel>(GetInput());
}
void TSolveParcelModelMishMash::SetParcelModel(Tgis_ParcelModel* value) { SetInput(value); }

void TSolveParcelModelMishMash::DoIt() {
  TTool::DoIt();
  SetError(0);
  FEmptyUnits = 0;
  Tgis_ParcelModel* model = GetParcelModel();
  if (!model) {
    UI().ShowMessage("Model Parcel chybí nebo není modelem Parcel!");
    return;
  }
  // Every removal is counted here, owners included: a parcel with two parts without geometry,
  // neither having an owner, adds 3.
  auto destroy = [&](TElement* element) {
    DestroyElement(element);
    ++FEmptyUnits;
  };
  // The walk goes backwards so that removals do not shift items still to come. The check against
  // the count covers a removal that takes out more than one item; the loops inside do the same.
  for (int k = model->Count() - 1; k >= 0; --k) {
    if (k >= model->Count()) continue;
    auto* area = As<Tgis_Katastr>(model->At(k));
    if (!area) continue;
    if (!area->GetNoParcela()) {
      Tgis_KParcely* parcels = area->GetParcely();
      for (int p = parcels->Count() - 1; p >= 0; --p) {
        if (p >= parcels->Count()) continue;
        auto* parcel = As<Tgis_Parcela>(parcels->At(p));
        if (!parcel) continue;
        bool survivor = false;
        for (int c = parcel->Count() - 1; c >= 0; --c) {
          if (c >= parcel->Count()) continue;
          auto* part = As<Tgis_ParcelaCast>(parcel->At(c));
          if (!part) continue;
          if (part->GetNoGeometry()) {
            // The owner is held before the part goes, as it can be reached only through the part.
            // An owner belonging to the area is left out. If nothing remains under the owner
            // afterwards, it is removed too.
            TElementRef<Tgis_Majitel> owner(part->GetIsKUMajitel() ? nullptr : part->GetMajitel());
            destroy(part);
            if (owner.Get() && owner.Get()->Count() == 0) destroy(owner.Get());
            continue;
          }
          // A part with geometry is put back into the area layer if it was missing there.
          if (TEntity* areas = FPARAreas.Get(); areas && areas->IndexOf(part) < 0)
            areas->AddElement(part);
          survivor = true;
        }
        // A parcel that had no parts to begin with also goes. Of three parts with one having
        // geometry, two are removed and the parcel stays.
        if (!survivor) destroy(parcel);
      }
    }
    // Groups come after parcels, because removing parts and parcels can leave a group with
    // neither.
    if (!area->GetNoSkupinaParcel()) {
      Tgis_SkupinyParcel* groups = area->GetSkupinyParcel();
      for (int g = groups->Count() - 1; g >= 0; --g) {
        if (g >= groups->Count()) continue;
        auto* group = As<Tgis_SkupinaParcel>(groups->At(g));
        if (group && group->GetNoParcela() && group->GetNoParcast()) destroy(group);
      }
    }
    // The area is judged last, when its parcels and groups are settled. Geometry of its own is
    // enough to keep it.
    if (area->GetNoParcela() && area->GetNoSkupinaParcel() && area->GetNoGeometry()) destroy(area);
  }
  // SilentMode hides this report; the message about a missing model appears regardless.
  if (!FSilentMode)
    UI().ShowMessage("V modelu Parcel bylo odstraněno " + std::to_string(FEmptyUnits) +
                     " prázdných jednotek");
}

// --- upgrading ----------------------------------------------------------------------------------

Tgis_ParcelModel* TUpgradeParcelModel::GetParcelModel() const {
  return As<Tgis_ParcelModel>(FParcelModel.Get());
}
void TUpgradeParcelModel::SetParcelModel(Tgis_ParcelModel* value) { FParcelModel = value; }
TGis_OLHs* TUpgradeParcelModel::GetOLHs() const { return As<TGis_OLHs>(FOLHs.Get()); }
void TUpgradeParcelModel::SetOLHs(TGis_OLHs* value) { FOLHs = value; }

void TUpgradeParcelModel::DoIt() {
  TTool::DoIt();
  Tgis_ParcelModel* model = GetParcelModel();
  TEntity* areas = FAreas.Get();
  if (!model || !areas) {
    UI().ShowMessage(
        "Upgrade parcely: Hrubá chyba - není nastaven Parcel model nebo vrstva ploch !!!!");
    return;
  }
  // One run makes one step: a model at version 0 goes to 2, and the next run takes it to 3.
  // Version 3 is left untouched.
  if (model->GetVersion() == 3) return;
  if (model->GetVersion() == 2)
    ToVersion3(model, areas);
  else
    ToVersion2(model, areas);
}

void TUpgradeParcelModel::ToVersion2(Tgis_ParcelModel* model, TEntity* areas) {
  // Parts in the layer mean that the parcels have already been split, so just the version number
  // is set. The first element stands for the whole layer.
  if (areas->Count() > 0 && As<Tgis_ParcelaCast>(areas->At(0))) {
    model->SetVersion(2);
    return;
  }
  // Messages are processed during the loops and may run code that destroys these elements, so
  // plain pointers would not be enough across them.
  TElementRef<Tgis_ParcelModel> heldModel(model);
  TElementRef<TEntity> heldAreas(areas);
  StartProgress("Upgrade parcel verze 2.0", 0, model->Count() - 1);
  for (int k = 0; heldModel.Get() && k < heldModel.Get()->Count(); ++k) {
    SetProgress(k);
    TElementRef<Tgis_Katastr> area(As<Tgis_Katastr>(heldModel.Get()->At(k)));
    if (!area.Get()) continue;
    SetProgressText("fáze 1/2. Katastr: " + area.Get()->GetName());
    ProcessMessages();
    // The area is asked for again because messages have just been processed.
    if (!area.Get() || area.Get()->GetNoSkupinaParcel()) continue;
    Tgis_SkupinyParcel* groups = area.Get()->GetSkupinyParcel();
    for (int g = 0; g < groups->Count(); ++g) {
      auto* group = As<Tgis_SkupinaParcel>(groups->At(g));
      Tgis_Parcely* parcels = group ? group->GetParcely() : nullptr;
      // The first phase goes through the groups and registers their parcels with the area itself.
      for (int p = 0; parcels && p < parcels->Count(); ++p)
        if (auto* parcel = As<Tgis_Parcela>(parcels->At(p))) area.Get()->SetNextParcela(parcel);
    }
  }
  if (!heldModel.Get() || !heldAreas.Get()) return;
  // A temporary holder collects the new parts while the layer still lists parcels; the layer is
  // refilled from it at the end.
  auto* parts = new TOwnerEntity;
  TElementRef<TOwnerEntity> heldParts(parts);
  SetMaxProgress(heldAreas.Get()->Count() - 1);
  SetProgressText("fáze 2/2");
  // Backwards, because destroying a parcel can shorten the layer.
  for (int i = heldAreas.Get()->Count() - 1; i >= 0; --i) {
    SetProgress(i);
    ProcessMessages();
    if (!heldAreas.Get() || !heldModel.Get()) break;
    if (i >= heldAreas.Get()->Count()) continue;
    auto* parcel = As<Tgis_Parcela>(heldAreas.Get()->At(i));
    if (!parcel) continue;
    if (parcel->GetNoGeometry()) {
      DestroyElement(parcel);
      continue;
    }
    // A parcel without an area goes to the area numbered 0.
    if (!parcel->GetKatastr()) {
      heldModel.Get()->CreateKatastrCislo(0);
      heldModel.Get()->GetActualKatastr()->SetNextParcela(parcel);
    }
    std::vector<TAreaElement*> pieces;
    TGeometry* geometry = parcel->GetGeometry();
    // Each piece becomes a part of its own: a multi-area of three pieces gives three parts, a
    // simple area gives one, and any other geometry gives none.
    if (auto* multi = As<TMultiAreaElement>(geometry)) {
      for (int a = 0; a < multi->Count(); ++a)
        if (auto* piece = As<TAreaElement>(multi->At(a))) pieces.push_back(piece);
    } else if (auto* piece = As<TAreaElement>(geometry)) {
      pieces.push_back(piece);
    }
    auto* attributes = As<TDynamicProperties>(parcel->GetProperties());
    for (TAreaElement* piece : pieces) {
      Tgis_ParcelaCast* part = parcel->CreateParCast();
      part->SetGeometry(piece);
      parts->AddElement(part);
      part->FParZar = parcel->FParZar;
      part->FKATPAR_KOD = parcel->FKATPAR_KOD;
      part->FBarva = parcel->FBarva;
      part->FZnacka = parcel->FZnacka;
      if (attributes) {
        // Every part gets its own copy of the attributes, carried over as text, so changing one
        // part does not change its siblings.
        auto* copy = new TDynamicProperties;
        for (int a = 0; a < attributes->Count(); ++a)
          if (auto* value = As<TTypeElement>(attributes->At(a)))
            copy->SetPropertyStringByName(value->GetName(), value->GetAsString());
        part->SetProperties(copy);
      }
    }
    // Has to follow the loop, because the pieces and attributes are reached through the parcel's
    // own geometry and attribute set.
    parcel->SetGeometry(nullptr);
    parcel->SetProperties(nullptr);
    // The official area is known for the parcel as a whole, so it is handed down when there is a
    // single part and not divided among several.
    if (parcel->Count() == 1)
      if (auto* only = As<Tgis_ParcelaCast>(parcel->At(0))) only->SetVymera(parcel->GetVymera());
    parcel->ResetAndUpdate();
  }
  if (TEntity* layer = heldAreas.Get()) {
    // Emptied from the end so that the remaining indexes stay valid, then filled with the
    // collected parts in place of the parcels.
    for (int i = layer->Count() - 1; i >= 0; --i) layer->RemoveElementIndex(i);
    for (int i = 0; heldParts.Get() && i < heldParts.Get()->Count(); ++i)
      layer->AddElement(heldParts.Get()->At(i));
  }
  // The holder goes after the layer has taken the parts, so they have another owner by then.
  DestroyElement(parts);
  if (Tgis_ParcelModel* m = heldModel.Get()) {
    m->SetVersion(2);
    m->SetUpdateAll(true);
  }
}

void TUpgradeParcelModel::ToVersion3(Tgis_ParcelModel* model, TEntity* areas) {
  StartProgress("Upgrade parcel verze 3.0 - LHO", 0, areas->Count() - 1);
  TGis_OLHs* managers = GetOLHs();
  // Returning before the version is changed leaves the model at 2, and the upgrade can be run
  // again once the managers are set.
  if (!managers) {
    UI().ShowMessage("Upgrade parcely: Hrubá chyba - není nastavena entita OLHs !!!!");
    return;
  }
  model->SetVersion(3);
  TElementRef<TEntity> heldAreas(areas);
  TElementRef<TGis_OLHs> heldManagers(managers);
  for (int i = 0; heldAreas.Get() && i < heldAreas.Get()->Count(); ++i) {
    SetProgress(i);
    ProcessMessages();
    // Looked at again after the messages, which may have removed the layer, the managers or some
    // of the parts.
    if (!heldAreas.Get() || !heldManagers.Get() || i >= heldAreas.Get()->Count()) break;
    auto* part = As<Tgis_ParcelaCast>(heldAreas.Get()->At(i));
    auto* attributes = part ? As<TDynamicProperties>(part->GetProperties()) : nullptr;
    auto* id = attributes ? As<TTypeElement>(attributes->FindElementName("OLH_ID")) : nullptr;
    // Without an OLH_ID the part is passed over, and a title attribute it may have stays in place.
    if (!id) continue;
    auto* title = As<TTypeElement>(attributes->FindElementName("OLH_PR_TIT"));
    // An empty id makes no manager, but the attributes are still removed below.
    if (const std::string text = id->GetAsString(); !text.empty()) {
      TGis_OLH* manager = heldManagers.Get()->CreateOLH_ID(text);
      if (title) manager->FOLH_PR_TIT = title->GetAsString();
      part->SetOLH(manager);
    }
    // Both attributes go after their texts have been read; from here on the manager is reached
    // through the part's link.
    attributes->FreeElement(id);
    if (title) attributes->FreeElement(title);
  }
  EndProgress();
}

void RegisterParcelModelJoinClasses() {
  // Guards against registering the four classes twice.
  static bool done = false;
  if (done) return;
  done = true;
  for (const TClass* cls :
       {&TJoinParcelModel::StaticClass(), &TDuplicateParcelModelForSelect::StaticClass(),
        &TSolveParcelModelMishMash::StaticClass(), &TUpgradeParcelModel::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
