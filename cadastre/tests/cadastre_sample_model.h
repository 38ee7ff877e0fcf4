// A project data element with a parcel model that uses every cadastre class: areas with groups,
// a parcel whose parts lie in two groups, owners, persons with a joint property, ownership,
// title deeds, forest managers, forest links and a part's attribute set on a feature. Used by
// the store tests and by the seed files of the store fuzz corpora.
#pragma once

#include "cadastre/cadastre_elements.h"
#include "cadastre/owners.h"
#include "cadastre/parcel_model.h"
#include "cadastre/parcel_part_props.h"
#include "forest/taxators.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"

namespace kuv::test {

inline TAreaElement* cadastreSampleSquare(double x, double y, double size) {
  auto* ring = new TAreaElement;
  for (auto [dx, dy] : {std::pair{0.0, 0.0}, {0.0, size}, {size, size}, {size, 0.0}})
    ring->AddXY(x + dx, y + dy);
  return ring;
}

// "Data": the model, the owner, person and forest-manager lists, and a layer
// whose feature carries a part's attribute set.
inline TOwnerEntity* CadastreSampleData() {
  auto* data = new TOwnerEntity;
  data->SetName("Data");
  auto* model = new Tgis_ParcelModel;
  model->SetVersion(2);
  model->SetAutoCreate(true);
  data->AddElement(model);
  auto* owners = new Tgis_Majitele;
  auto* people = new Tgis_People;
  auto* managers = new TGis_OLHs;
  data->AddElement(owners);
  data->AddElement(people);
  data->AddElement(managers);

  Tgis_Katastr* area = model->CreateKatastrCislo(690);
  area->FNazev = "Lhota";
  area->FCislo_ = 691;
  area->FKraj = "CZ064";
  area->AddGeometry(cadastreSampleSquare(0, 0, 100));
  Tgis_SkupinaParcel* g1 = model->CreateSkupinaParcelCislo(1);
  g1->FComment = "Hora";
  Tgis_Parcela* parcel = model->CreateParcelaCislo(-125, 3, 7);
  parcel->FLV = 44;
  parcel->FVymera = 1.5;
  parcel->FPUPFL = true;
  Tgis_ParcelaCast* a = model->CreateParCast();
  a->AddGeometry(cadastreSampleSquare(10, 10, 10));
  a->FPKCIS = 80;
  a->FGP = true;
  a->FaID = "PC1";
  Tgis_ParcelaCast* b = model->CreateParCast();
  b->AddGeometry(cadastreSampleSquare(30, 10, 10));
  b->AddGeometry(cadastreSampleSquare(45, 10, 5));
  Tgis_SkupinaParcel* g2 = model->CreateSkupinaParcelComment("Dolní");
  b->SetSkupinaParcel(g2);
  model->CreateParcelaCislo(3, 0, 0);
  model->CreateParCast()->AddGeometry(cadastreSampleSquare(60, 60, 10));
  model->CreateKatastrCislo(700)->CreateParcelaCislo(1, 1, 0)->CreateParCast();

  auto* joint = new Tgis_Person;
  joint->FaID = "BSM1";
  joint->FOPSUB_TYPE = "BSM";
  joint->FID_JE_1_PARTNER_BSM = "OS1";
  auto* person = new Tgis_Person;
  person->FaID = "OS1";
  person->FJMENO = "Jan";
  person->FPRIJMENI = "Novák";
  person->FNAZEV_ULICE = "Lesní";
  person->FCISLO_DOMOVNI = "12";
  person->FOBEC = "Brno";
  people->AddElement(joint);
  people->AddElement(person);
  person->AddElement(joint);
  auto* share = new Tgis_Vlastnictvi;
  share->FTYPRAV_KOD = 10;
  share->FPODIL_CITATEL = 1;
  share->FPODIL_JMENOVATEL = 2;
  share->FAutoName = true;
  person->AddElement(share);
  auto* tel = new tgis_Tel;
  tel->FKATUZE_KOD = 690;
  tel->FCISLO_TEL = 44;
  tel->FAutoName = true;
  share->AddElement(tel);
  Tgis_Majitel* owner = owners->CreateMajitelCislo("1234");
  owner->SetBy(person); // its number becomes the person's: "OS1"
  tel->AddElement(owner);
  parcel->SetMajitel(owner);
  Tgis_Majitel* fixed = owners->CreateMajitelCislo("A12");
  fixed->FFixMaj = true;
  fixed->FMAJ_DRUH = 9;
  TGis_OLH* olh = managers->CreateOLH_ID("L1");
  olh->FOLH_PR_TIT = "Ing.";
  g2->SetOLH(olh);

  auto* stands = new TOwnerEntity;
  stands->SetName("Stands");
  data->AddElement(stands);
  auto* stand = new TOwnerEntity;
  stands->AddElement(stand);
  g1->SetNextPorost(stand);
  g1->SetNextSkupina(stand);

  auto* layer = new TAreaCollection;
  layer->SetName("ARE_PAR");
  data->AddElement(layer);
  auto* feature = new TPropertyGeometryElement;
  feature->SetGeometry(cadastreSampleSquare(10, 10, 10));
  auto* props = new Tgis_ParcelaCast_Props;
  props->Assign(a);
  feature->SetProperties(props);
  layer->AddElement(feature);
  model->SetUpdateAll(true);
  return data;
}

} // namespace kuv::test
