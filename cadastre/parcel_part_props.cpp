// The attribute set copied from a parcel part.
#include "cadastre/parcel_part_props.h"

#include "cadastre/cadastre_elements.h"
#include "model/class_registry.h"

namespace kuv {

// Registers a detached set of parcel-part values and fills it either from a live part or from
// another set. Assign chooses the path by the class of its source: a Tgis_ParcelaCast is handed to
// assignPart, which asks the part for its present values, while another set is copied field by
// field. Afterwards the name and kind getters work from the set's own numbers, so they need
// neither the part nor its model. Nothing refreshes the copy by itself; a later change in the
// model shows only after another Assign.
KUV_IMPLEMENT_CLASS(Tgis_ParcelaCast_Props, TProperties, "gis_ParcelProps") {
  using T = Tgis_ParcelaCast_Props;
  b.FieldString<&T::FaID>("aID");
  b.FieldFloat<&T::FVymera>("Vymera");
  b.FieldFloat<&T::FPAR_Vymera>("PAR_Vymera");
  b.FieldInteger<&T::FKU_KOD>("KU_KOD");
  b.FieldInteger<&T::FKU_KOD_>("KU_KOD_");
  b.FieldInteger<&T::FORP>("ORP");
  b.FieldInteger<&T::FKATPAR_KOD>("KATPAR_KOD");
  b.FieldInteger<&T::FSKUPAR_CIS>("SKUPAR_CIS");
  b.FieldInteger<&T::FKATUZE_KOD_PUV>("KATUZE_KOD_PUV");
  b.FieldInteger<&T::FPARCIS>("PARCIS");
  b.FieldInteger<&T::FPARPOD>("PARPOD");
  b.FieldInteger<&T::FLV>("LV");
  b.FieldInteger<&T::FLVC>("LVC");
  b.FieldInteger<&T::FKultura>("Kultura");
  b.FieldInteger<&T::FPKCIS>("PKCIS");
  b.FieldInteger<&T::FPKPOD>("PKPOD");
  b.FieldInteger<&T::FPK_Dil>("PK_Dil");
  b.FieldInteger<&T::FSuperID>("SuperID");
  b.FieldInteger<&T::FATR_PUV>("ATR_PUV");
  b.FieldInteger<&T::FMAJ_DRUH>("MAJ_DRUH");
  // This field is a single byte, unlike the int32_t fields around it, so its ordinal type is
  // named.
  b.FieldInteger<&T::FKVAL_P>("KVAL_P", TOrdType::otUByte);
  b.FieldString<&T::FKU_Nazev>("KU_Nazev");
  b.FieldString<&T::FORP_Nazev>("ORP_Nazev");
  b.FieldString<&T::FKraj>("Kraj");
  b.FieldString<&T::FKraj_Nazev>("Kraj_Nazev");
  b.FieldString<&T::FSKUPAR_Comment>("SKUPAR_Comment");
  b.FieldString<&T::FTEL_ID>("TEL_ID");
  b.FieldString<&T::FZmena>("Zmena");
  b.FieldString<&T::FPoznamka>("Poznamka");
  b.FieldString<&T::FVlastnik>("Vlastnik");
  b.FieldString<&T::FMAJ_KOD>("MAJ_KOD");
  b.FieldString<&T::FMAJ_Name>("MAJ_Name");
  b.FieldString<&T::FMAJ_Adresa>("MAJ_Adresa");
  b.FieldBoolean<&T::FParZar>("ParZar");
  b.FieldBoolean<&T::FPUPFL>("PUPFL");
  b.FieldBoolean<&T::FPUPFLc>("PUPFLc");
  b.FieldBoolean<&T::FGP>("GP");
  b.FieldBoolean<&T::FNEP>("NEP");
  // From here on the values are computed at each reading. They have no setter and are marked as
  // not stored, so they can't fall out of step with the fields they derive from.
  b.Integer<&T::GetPARCISAbs, nullptr>("PARCISAbs").Stored(false);
  b.Boolean<&T::GetPK, nullptr>("PK").Stored(false);
  b.String<&T::GetPK_Text, nullptr>("PK_Text").Stored(false);
  b.Integer<&T::GetPAR_SKU_KN, nullptr>("PAR_SKU_KN", TOrdType::otUByte).Stored(false);
  b.String<&T::GetParName, nullptr>("ParName").Stored(false);
  b.String<&T::GetParNameAbs, nullptr>("ParNameAbs").Stored(false);
  b.String<&T::GetParNameAbsDTTO, nullptr>("ParNameAbsDTTO").Stored(false);
  b.String<&T::GetPKName, nullptr>("PKName").Stored(false);
  b.String<&T::GetPKNameDtto, nullptr>("PKNameDtto").Stored(false);
  b.String<&T::GetParZar_Text, nullptr>("ParZar_Text").Stored(false);
  b.String<&T::GetPUPFL_Text, nullptr>("PUPFL_Text").Stored(false);
  b.String<&T::GetPUPFLc_Text, nullptr>("PUPFLc_Text").Stored(false);
  b.String<&T::GetGP_Text, nullptr>("GP_Text").Stored(false);
  b.String<&T::GetNEP_TEXT, nullptr>("NEP_TEXT").Stored(false);
  b.Integer<&T::GetPARCAST, nullptr>("PARCAST").Stored(false);
  // The opposite case, a setter without a getter: giving it an element runs Assign once, and the
  // set keeps no reference to that element.
  b.Object<TElement, nullptr, &T::SetAssignBy>("AssignBy").Stored(false);
}

// The tests go from the strongest to the weakest: FNEP gives 3 whatever else is set, then FGP,
// then a positive PK number, then the sign of FPARCIS alone. With k = 1 for a negative number and
// 2 otherwise, FPARCIS = -12 and FPKCIS = 7 give 1 + 3 = 4.
uint8_t Tgis_ParcelaCast_Props::GetPAR_SKU_KN() const {
  const uint8_t k = FPARCIS < 0 ? 1 : 2;
  if (FNEP) return 3;
  if (FGP) return k + 5;
  if (GetPK()) return k + 3;
  return k;
}

// Keeps the sign of the number and leaves out a subnumber of zero: -12 with 3 gives "-12/3", -12
// with 0 gives "-12".
std::string Tgis_ParcelaCast_Props::GetParName() const {
  std::string name = std::to_string(FPARCIS);
  if (FPARPOD > 0) name += "/" + std::to_string(FPARPOD);
  return name;
}
std::string Tgis_ParcelaCast_Props::GetParNameAbs() const {
  std::string name = std::to_string(GetPARCISAbs());
  if (FPARPOD > 0) name += "/" + std::to_string(FPARPOD);
  return name;
}
// Drops the main number once there is a subnumber: 12 with 3 gives "../3", while 12 with 0 still
// gives "12".
std::string Tgis_ParcelaCast_Props::GetParNameAbsDTTO() const {
  return FPARPOD > 0 ? "../" + std::to_string(FPARPOD) : std::to_string(GetPARCISAbs());
}
// Without a PK number this gives "0" and not an empty text, so a caller that wants to show nothing
// has to ask GetPK first.
std::string Tgis_ParcelaCast_Props::GetPKName() const {
  std::string name = std::to_string(FPKCIS);
  if (FPKPOD > 0) name += "/" + std::to_string(FPKPOD);
  return name;
}
std::string Tgis_ParcelaCast_Props::GetPKNameDtto() const {
  return FPKPOD > 0 ? "../" + std::to_string(FPKPOD) : std::to_string(FPKCIS);
}

// The fields are listed by hand here and again in assignPart, so a new field has to be added to
// both and to the registration, or it silently keeps its old value.
void Tgis_ParcelaCast_Props::Assign(TElement* source) {
  if (auto* part = As<Tgis_ParcelaCast>(source)) {
    assignPart(part);
    return;
  }
  auto* other = As<Tgis_ParcelaCast_Props>(source);
  if (!other || other == this) return;
  FaID = other->FaID;
  FVymera = other->FVymera;
  FPAR_Vymera = other->FPAR_Vymera;
  FKU_KOD = other->FKU_KOD;
  FKU_KOD_ = other->FKU_KOD_;
  FORP = other->FORP;
  FKATPAR_KOD = other->FKATPAR_KOD;
  FSKUPAR_CIS = other->FSKUPAR_CIS;
  FKATUZE_KOD_PUV = other->FKATUZE_KOD_PUV;
  FPARCIS = other->FPARCIS;
  FPARPOD = other->FPARPOD;
  FLV = other->FLV;
  FLVC = other->FLVC;
  FKultura = other->FKultura;
  FPKCIS = other->FPKCIS;
  FPKPOD = other->FPKPOD;
  FPK_Dil = other->FPK_Dil;
  FSuperID = other->FSuperID;
  FATR_PUV = other->FATR_PUV;
  FMAJ_DRUH = other->FMAJ_DRUH;
  FKVAL_P = other->FKVAL_P;
  FKU_Nazev = other->FKU_Nazev;
  FORP_Nazev = other->FORP_Nazev;
  FKraj = other->FKraj;
  FKraj_Nazev = other->FKraj_Nazev;
  FSKUPAR_Comment = other->FSKUPAR_Comment;
  FTEL_ID = other->FTEL_ID;
  FZmena = other->FZmena;
  FPoznamka = other->FPoznamka;
  FVlastnik = other->FVlastnik;
  FMAJ_KOD = other->FMAJ_KOD;
  FMAJ_Name = other->FMAJ_Name;
  FMAJ_Adresa = other->FMAJ_Adresa;
  FParZar = other->FParZar;
  FPUPFL = other->FPUPFL;
  FPUPFLc = other->FPUPFLc;
  FGP = other->FGP;
  FNEP = other->FNEP;
}

void Tgis_ParcelaCast_Props::assignPart(Tgis_ParcelaCast* p) {
  FaID = p->FaID;
  FVymera = p->GetVymera();
  FKU_KOD = p->GetKU_KOD();
  FKU_KOD_ = p->GetKU_KOD_();
  FKU_Nazev = p->GetKU_Nazev();
  FORP = p->GetORP();
  FORP_Nazev = p->GetORP_Nazev();
  FKraj = p->GetKraj();
  FKraj_Nazev = p->GetKraj_Nazev();
  FKATPAR_KOD = p->FKATPAR_KOD;
  FSKUPAR_CIS = p->GetSKUPAR_CIS();
  FSKUPAR_Comment = p->GetSKUPAR_Comment();
  FKVAL_P = p->FKVAL_P;
  FTEL_ID = p->FTEL_ID;
  FKATUZE_KOD_PUV = p->GetKATUZE_KOD_PUV();
  FPARCIS = p->GetPARCIS();
  FPARPOD = p->GetPARPOD();
  FLV = p->GetLV();
  FLVC = p->FLVC;
  FPAR_Vymera = p->GetPAR_Vymera();
  FKultura = p->GetKultura();
  FParZar = p->FParZar;
  FPUPFL = p->GetPUPFL();
  FPUPFLc = p->FPUPFLc;
  FPKCIS = p->FPKCIS;
  FPKPOD = p->FPKPOD;
  FPK_Dil = p->FPK_Dil;
  FSuperID = p->FSuperID;
  FGP = p->FGP;
  FNEP = p->FNEP;
  FZmena = p->FZmena;
  FPoznamka = p->FPoznamka;
  FATR_PUV = p->FATR_PUV;
  FVlastnik = p->GetVlastnik();
  FMAJ_DRUH = p->GetMAJ_DRUH();
  FMAJ_KOD = p->GetMAJ_KOD();
  FMAJ_Name = p->GetMAJ_Name();
  FMAJ_Adresa = p->GetMAJ_Adresa();
}

// The static flag lets several callers ask for the registration; the class is handed to the
// registry on the first call only.
void RegisterParcelPartPropsClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&Tgis_ParcelaCast_Props::StaticClass());
}

} // namespace kuv
