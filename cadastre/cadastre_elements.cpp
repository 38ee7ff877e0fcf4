// The cadastre elements.
#include "cadastre/cadastre_elements.h"

#include "geometry/composite_geometries.h"
#include "model/class_registry.h"
#include "model/string_utils.h"
#include "platform/number_text.h"

namespace kuv {

KUV_IMPLEMENT_CLASS(Tgis_KatastralElement, TPropertyGeometryElement, "gis_Parcel") {
  using T = Tgis_KatastralElement;
  b.FieldString<&T::FaID>("aID");
  b.Integer<&T::GetCislo, &T::SetCislo>("Cislo");
  b.FieldInteger<&T::FBarva>("Barva");
  b.FieldInteger<&T::FZnacka>("Znacka");
}

const TClass* Tgis_KatastralElement::GetMultiElementClass() {
  return &TMultiAreaElement::StaticClass();
}

KUV_IMPLEMENT_CLASS(Tgis_KParcely, TAreaCollection, "gis_Parcel") {}

// --- cadastral area -----------------------------------------------------------------

KUV_IMPLEMENT_CLASS(Tgis_Katastr, Tgis_KatastralElement, "gis_Parcel") {
  using T = Tgis_Katastr;
  b.Integer<&T::GetCislo, &T::SetCislo>("KU_KOD").Stored(false);
  b.FieldString<&T::FNazev>("Nazev");
}

Tgis_KParcely* Tgis_Katastr::GetParcely() { return FindElement<Tgis_KParcely>(); }

Tgis_Parcela* Tgis_Katastr::GetParcelaCislo(int32_t aParcis, int32_t aParpod,
                                            int32_t aKATUZE_KOD_PUV) {
  Tgis_KParcely* list = GetParcely();
  if (!list) return nullptr;
  for (int i = 0; i < list->Count(); ++i)
    if (auto* parcel = As<Tgis_Parcela>(list->At(i));
        parcel && parcel->GetCislo() == aParcis && parcel->FPARPOD == aParpod &&
        (aKATUZE_KOD_PUV < 0 || parcel->FKATUZE_KOD_PUV == aKATUZE_KOD_PUV))
      return parcel;
  return nullptr;
}

Tgis_Parcela* Tgis_Katastr::CreateParcelaCislo(int32_t aParcis, int32_t aParpod,
                                               int32_t aKATUZE_KOD_PUV) {
  if (Tgis_Parcela* found = GetParcelaCislo(aParcis, aParpod, aKATUZE_KOD_PUV)) return found;
  Tgis_KParcely* list = GetParcely();
  if (!list) {
    list = new Tgis_KParcely;
    AddElement(list);
  }
  auto* parcel = new Tgis_Parcela;
  parcel->SetCislo(aParcis);
  parcel->FPARPOD = aParpod;
  parcel->FKATUZE_KOD_PUV = aKATUZE_KOD_PUV < 0 ? 0 : aKATUZE_KOD_PUV;
  list->AddElement(parcel);
  return parcel;
}

KUV_IMPLEMENT_CLASS(Tgis_ParcelaElement, Tgis_KatastralElement, "gis_Parcel") {
  using T = Tgis_ParcelaElement;
  b.Float<&T::GetVymera, &T::SetVymera>("Vymera");
}

KUV_IMPLEMENT_CLASS(Tgis_SkupinaParcel, Tgis_ParcelaElement, "gis_Parcel") {}

// --- parcel -------------------------------------------------------------------------

namespace {

// "ANO"/"NE" flags: an empty text changes nothing; any other is true
// exactly when it begins with "A" in either case.
void setFlagText(bool& flag, const std::string& value) {
  if (!value.empty()) flag = value[0] == 'A' || value[0] == 'a';
}

int32_t intOrZero(const std::string& text) {
  int32_t value = 0;
  return TryStrToInt32Text(TrimSpaces(text), value) ? value : 0;
}

} // namespace

KUV_IMPLEMENT_CLASS(Tgis_Parcela, Tgis_ParcelaElement, "gis_Parcel") {
  using T = Tgis_Parcela;
  b.Integer<&T::GetCislo, &T::SetCislo>("PARCIS").Stored(false);
  b.FieldInteger<&T::FPARPOD>("PARPOD");
  b.FieldInteger<&T::FKATUZE_KOD_PUV>("KATUZE_KOD_PUV");
  b.FieldInteger<&T::FLV>("LV");
  b.FieldInteger<&T::FKultura>("Kultura");
  b.FieldBoolean<&T::FPUPFL>("PUPFL");
  b.String<&T::GetPUPFL_Text, &T::SetPUPFL_Text>("PUPFL_Text").Stored(false);
}

std::string Tgis_Parcela::GetName() const {
  std::string name = std::to_string(FCislo);
  if (FPARPOD > 0) name += "/" + std::to_string(FPARPOD);
  return name;
}

void Tgis_Parcela::SetName(const std::string& name) {
  const size_t slash = name.find('/');
  FPARPOD = slash == std::string::npos ? 0 : intOrZero(name.substr(slash + 1));
  FCislo = intOrZero(name.substr(0, slash));
}

Tgis_Katastr* Tgis_Parcela::GetKatastr() {
  TEntity* list = FindOwnerClass(&Tgis_KParcely::StaticClass());
  return list ? list->FindOwner<Tgis_Katastr>() : nullptr;
}

Tgis_ParcelaCast* Tgis_Parcela::CreateParCast() {
  auto* part = new Tgis_ParcelaCast;
  AddElement(part);
  return part;
}

int32_t Tgis_Parcela::PartCount() const {
  int32_t n = 0;
  for (int i = 0; i < Count(); ++i)
    if (At(i) && At(i)->Is<Tgis_ParcelaCast>()) ++n;
  return n;
}

void Tgis_Parcela::SetPUPFL_Text(const std::string& value) { setFlagText(FPUPFL, value); }

// --- parcel part --------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(Tgis_ParcelaCast, Tgis_ParcelaElement, "gis_Parcel") {
  using T = Tgis_ParcelaCast;
  b.Integer<&T::GetKU_KOD, nullptr>("KU_KOD").Stored(false);
  b.Integer<&T::GetLV, &T::SetLV>("LV").Stored(false);
  b.Integer<&T::GetKultura, &T::SetKultura>("Kultura").Stored(false);
  b.FieldInteger<&T::FKulturaC>("KulturaC");
  b.FieldBoolean<&T::FPUPFLc>("PUPFLc");
  b.String<&T::GetPUPFL_Text, &T::SetPUPFL_Text>("PUPFL_Text").Stored(false);
  b.String<&T::GetPUPFLc_Text, &T::SetPUPFLc_Text>("PUPFLc_Text").Stored(false);
  b.Integer<&T::GetPARCAST, nullptr>("PARCAST").Stored(false);
  b.FieldInteger<&T::FSuperID>("SuperID");
  b.FieldString<&T::FZmena>("Zmena");
  b.FieldString<&T::FPoznamka>("Poznamka");
  b.FieldInteger<&T::FATR_PUV>("ATR_PUV");
}

Tgis_Parcela* Tgis_ParcelaCast::GetParcela() const {
  return const_cast<Tgis_ParcelaCast*>(this)->FindOwner<Tgis_Parcela>();
}

std::string Tgis_ParcelaCast::GetName() const {
  Tgis_Parcela* parcel = GetParcela();
  if (!parcel) return "?";
  std::string name = parcel->GetName();
  if (parcel->Count() > 1) name += "." + std::to_string(GetPARCAST());
  return name;
}

int32_t Tgis_ParcelaCast::GetKU_KOD() const {
  Tgis_Parcela* parcel = GetParcela();
  Tgis_Katastr* area = parcel ? parcel->GetKatastr() : nullptr;
  return area ? area->GetCislo() : -1;
}

int32_t Tgis_ParcelaCast::GetLV() const {
  Tgis_Parcela* parcel = GetParcela();
  return parcel ? parcel->FLV : 0;
}
void Tgis_ParcelaCast::SetLV(int32_t value) {
  if (Tgis_Parcela* parcel = GetParcela()) parcel->FLV = value;
}
int32_t Tgis_ParcelaCast::GetKultura() const {
  Tgis_Parcela* parcel = GetParcela();
  return parcel ? parcel->FKultura : 0;
}
void Tgis_ParcelaCast::SetKultura(int32_t value) {
  if (Tgis_Parcela* parcel = GetParcela()) parcel->FKultura = value;
}
std::string Tgis_ParcelaCast::GetPUPFL_Text() const {
  Tgis_Parcela* parcel = GetParcela();
  return parcel ? parcel->GetPUPFL_Text() : "NE";
}
void Tgis_ParcelaCast::SetPUPFL_Text(const std::string& value) {
  if (Tgis_Parcela* parcel = GetParcela()) parcel->SetPUPFL_Text(value);
}
void Tgis_ParcelaCast::SetPUPFLc_Text(const std::string& value) { setFlagText(FPUPFLc, value); }

int32_t Tgis_ParcelaCast::GetPARCAST() const {
  Tgis_Parcela* parcel = GetParcela();
  if (!parcel) return 0;
  int32_t n = 0;
  for (int i = 0; i < parcel->Count(); ++i) {
    TElement* child = parcel->At(i);
    if (!child || !child->Is<Tgis_ParcelaCast>()) continue;
    ++n;
    if (child == this) return n;
  }
  return 0;
}

void RegisterCadastreElementClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  // The abstract bases are not registered.
  for (const TClass* cls : {&Tgis_Katastr::StaticClass(), &Tgis_KParcely::StaticClass(),
                            &Tgis_SkupinaParcel::StaticClass(), &Tgis_Parcela::StaticClass(),
                            &Tgis_ParcelaCast::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
