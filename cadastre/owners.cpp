// Persons, ownership records, title deeds, owners and forest managers.
#include "cadastre/owners.h"

#include "model/class_registry.h"
#include "model/sorted_entities.h"
#include "model/string_utils.h"

namespace kuv {

namespace {

// JMENO PRIJMENI NAZEV, trimmed at both ends.
std::string personFullName(const Tgis_Person& person) {
  // An empty JMENO leaves no blank in front, but an empty PRIJMENI between two filled names leaves
  // two blanks inside.
  return TrimSpaces(person.FJMENO + " " + person.FPRIJMENI + " " + person.FNAZEV);
}

// Street, house number, part of municipality, municipality, city district.
std::string personAddress(const Tgis_Person& person) {
  std::string address = person.FNAZEV_ULICE;
  // House number 12 with CISLO_ORIENTACNI 3 gives 12/3; either one alone stands without the slash.
  // Without a street the address begins with a blank, as each later part brings its own.
  std::string number = person.FCISLO_DOMOVNI;
  if (!person.FCISLO_ORIENTACNI.empty())
    number = number.empty() ? person.FCISLO_ORIENTACNI : number + "/" + person.FCISLO_ORIENTACNI;
  // The cast gives the braces one element type: number is not const but the person's fields are,
  // and the list's type could not be deduced from the mix.
  for (const std::string* part : {static_cast<const std::string*>(&number), &person.FCAST_OBCE,
                                  &person.FOBEC, &person.FMESTSKA_CAST})
    if (!part->empty()) address += " " + *part;
  return address;
}

} // namespace

// --- persons ------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(Tgis_Person, TOwnerEntity, "gis_Owners") {
  using T = Tgis_Person;
  b.FieldString<&T::FaID>("aID");
  b.FieldString<&T::FID_JE_1_PARTNER_BSM>("ID_JE_1_PARTNER_BSM");
  b.FieldString<&T::FID_JE_2_PARTNER_BSM>("ID_JE_2_PARTNER_BSM");
  // Computed from the ids and the owners on reading, so it has no setter and is marked as not
  // stored, like the full name and address below.
  b.Object<Tgis_Person, &T::GetPartner1, nullptr>("Partner1").Stored(false);
  b.Object<Tgis_Person, &T::GetPartner2, nullptr>("Partner2").Stored(false);
  b.FieldString<&T::FOPSUB_TYPE>("OPSUB_TYPE");
  b.FieldInteger<&T::FCHAROS_KOD>("CHAROS_KOD");
  b.FieldInteger<&T::FICO>("ICO");
  b.FieldInteger<&T::FDOPLNEK_ICO>("DOPLNEK_ICO");
  b.FieldString<&T::FNAZEV>("NAZEV");
  b.FieldString<&T::FNAZEV_U>("NAZEV_U");
  b.FieldString<&T::FRODNE_CISLO>("RODNE_CISLO");
  b.FieldString<&T::FTITUL_PRED_JMENEM>("TITUL_PRED_JMENEM");
  b.FieldString<&T::FTITUL_ZA_JMENEM>("TITUL_ZA_JMENEM");
  b.FieldString<&T::FJMENO>("JMENO");
  b.FieldString<&T::FJMENO_U>("JMENO_U");
  b.FieldString<&T::FPRIJMENI>("PRIJMENI");
  b.FieldString<&T::FPRIJMENI_U>("PRIJMENI_U");
  b.FieldString<&T::FCISLO_DOMOVNI>("CISLO_DOMOVNI");
  b.FieldString<&T::FCISLO_ORIENTACNI>("CISLO_ORIENTACNI");
  b.FieldString<&T::FNAZEV_ULICE>("NAZEV_ULICE");
  b.FieldString<&T::FCAST_OBCE>("CAST_OBCE");
  b.FieldString<&T::FOBEC>("OBEC");
  b.FieldString<&T::FMESTSKA_CAST>("MESTSKA_CAST");
  b.FieldString<&T::FOKRES>("OKRES");
  b.FieldString<&T::FSTAT>("STAT");
  b.FieldString<&T::FPSC>("PSC");
  b.FieldInteger<&T::FCP_CE>("CP_CE");
  b.String<&T::GetJmeno_Full, nullptr>("Jmeno_Full").Stored(false);
  b.String<&T::GetAdresa_Full, nullptr>("Adresa_Full").Stored(false);
  b.FieldBoolean<&T::FAutoName>("AutoName");
}

std::string Tgis_Person::GetName() const { return FAutoName ? personFullName(*this) : FaID; }

void Tgis_Person::SetName(const std::string& name) {
  if (!FAutoName) FaID = name;
}

std::string Tgis_Person::GetJmeno_Full() const { return personFullName(*this); }
std::string Tgis_Person::GetAdresa_Full() const { return personAddress(*this); }

// Only a BSM person has partners. They are matched by aID, not by GetName, which gives the full
// name when AutoName is on; an id that no owner has gives null.
Tgis_Person* Tgis_Person::partner(const std::string& id) {
  if (FOPSUB_TYPE != "BSM") return nullptr;
  for (int i = 0; i < GetOwnersCount(); ++i)
    if (auto* person = As<Tgis_Person>(GetOwnerEntity(i)); person && person->FaID == id)
      return person;
  return nullptr;
}

KUV_IMPLEMENT_CLASS(Tgis_People, TOwnerEntity, "gis_Owners") {}

// --- ownership records and title deeds ----------------------------------------------

KUV_IMPLEMENT_CLASS(Tgis_Vlastnictvi, TOwnerEntity, "gis_Owners") {
  using T = Tgis_Vlastnictvi;
  b.FieldInteger<&T::FPODIL_CITATEL>("PODIL_CITATEL");
  b.FieldInteger<&T::FPODIL_JMENOVATEL>("PODIL_JMENOVATEL");
  b.FieldInteger<&T::FTYPRAV_KOD>("TYPRAV_KOD");
  b.FieldString<&T::FTEL_ID>("TEL_ID");
  b.FieldString<&T::FOPSUB_ID>("OPSUB_ID");
  b.FieldBoolean<&T::FAutoName>("AutoName");
}

// A share of 1/2 with TYPRAV_KOD 1 reads 1-1/2. The name is put together on each call and so
// follows the fields, which is why SetName drops its value while AutoName is on.
std::string Tgis_Vlastnictvi::GetName() const {
  if (!FAutoName) return TOwnerEntity::GetName();
  return std::to_string(FTYPRAV_KOD) + "-" + std::to_string(FPODIL_CITATEL) + "/" +
         std::to_string(FPODIL_JMENOVATEL);
}

void Tgis_Vlastnictvi::SetName(const std::string& name) {
  if (!FAutoName) TOwnerEntity::SetName(name);
}

KUV_IMPLEMENT_CLASS(tgis_Tel, TOwnerEntity, "gis_Owners") {
  using T = tgis_Tel;
  b.FieldInteger<&T::FKATUZE_KOD>("KATUZE_KOD");
  b.FieldInteger<&T::FCISLO_TEL>("CISLO_TEL");
  b.FieldBoolean<&T::FAutoName>("AutoName");
}

std::string tgis_Tel::GetName() const {
  if (!FAutoName) return TOwnerEntity::GetName();
  return std::to_string(FKATUZE_KOD) + "-" + std::to_string(FCISLO_TEL);
}

void tgis_Tel::SetName(const std::string& name) {
  if (!FAutoName) TOwnerEntity::SetName(name);
}

// --- owners -------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(Tgis_Majitel, TOwnerEntity, "gis_Owners") {
  using T = Tgis_Majitel;
  b.String<&T::GetCislo, &T::SetCislo>("Cislo");
  b.Integer<&T::GetMAJ_DRUH, &T::SetMAJ_DRUH>("MAJ_DRUH");
  b.String<&T::GetMAJ_KOD, &T::SetMAJ_KOD>("MAJ_KOD");
  b.FieldString<&T::FJmeno>("Jmeno");
  b.FieldString<&T::FPrijmeni>("Prijmeni");
  b.FieldString<&T::FAdresa>("Adresa");
  b.FieldString<&T::FComment>("Comment");
  b.FieldBoolean<&T::FSwapJmeno>("SwapJmeno");
  b.FieldBoolean<&T::FFullNameToName>("FullNameToName");
  b.FieldBoolean<&T::FAdresaToName>("AdresaToName");
  b.FieldBoolean<&T::FFixMaj>("FixMaj");
  b.String<&T::GetFullName, nullptr>("FullName").Stored(false);
  b.Object<tgis_Tel, &T::GetTel, nullptr>("Tel").Stored(false);
  b.Boolean<&T::GetMultimajitel, nullptr>("Multimajitel").Stored(false);
  b.Object<TElement, nullptr, &T::SetBy>("SetBy").Stored(false);
}

// An owner can be in several lists, each with an index keyed by Cislo. They are told after the
// value is set; otherwise a look-up by the old number could still give this owner. An equal value
// returns early and keeps the indexes.
void Tgis_Majitel::SetCislo(const std::string& value) {
  if (value == FCislo) return;
  FCislo = value;
  for (int i = 0; i < GetOwnersCount(); ++i)
    if (auto* list = As<Tgis_Majitele>(GetOwnerEntity(i))) list->CisloChanged();
}

std::string Tgis_Majitel::GetName() const {
  if (!FFullNameToName) return FCislo;
  std::string name = GetFullName();
  if (FAdresaToName) name += " " + FAdresa;
  return name;
}

// Cislo 3045 gives 3; an empty number or one that begins with another character than a digit gives
// 0.
int32_t Tgis_Majitel::GetMAJ_DRUH() const {
  if (FFixMaj) return FMAJ_DRUH;
  return !FCislo.empty() && FCislo[0] >= '0' && FCislo[0] <= '9' ? FCislo[0] - '0' : 0;
}

// Stays text so that leading zeros survive: 3045 gives 045. A number of one character or none
// gives 0.
std::string Tgis_Majitel::GetMAJ_KOD() const {
  if (FFixMaj) return FMAJ_KOD;
  return FCislo.size() > 1 ? FCislo.substr(1) : "0";
}

std::string Tgis_Majitel::GetFullName() const {
  return FSwapJmeno ? FPrijmeni + " " + FJmeno : FJmeno + " " + FPrijmeni;
}

tgis_Tel* Tgis_Majitel::GetTel() { return FindOwner<tgis_Tel>(); }

// Counts the owners of the title deed, not those of this object. A Tgis_Vlastnictvi holds its deed
// as a child, so two shares in one deed give true; without a deed the answer is false.
bool Tgis_Majitel::GetMultimajitel() {
  tgis_Tel* tel = GetTel();
  return tel && tel->GetOwnersCount() > 1;
}

void Tgis_Majitel::SetBy(TElement* value) {
  Tgis_Person* person = As<Tgis_Person>(value);
  // An ownership record stands for the person that holds it; if none does, person is null and
  // nothing changes.
  if (auto* share = As<Tgis_Vlastnictvi>(value)) person = share->FindOwner<Tgis_Person>();
  if (!person) return;
  // Goes through SetCislo so that lists already holding this owner drop their index.
  SetCislo(person->GetName());
  FJmeno = person->FJMENO;
  FPrijmeni = person->FPRIJMENI;
  // A filled NAZEV takes the place of the first name, while FPrijmeni keeps the person's value.
  if (!person->FNAZEV.empty()) FJmeno = person->FNAZEV;
  FAdresa = personAddress(*person);
}

KUV_IMPLEMENT_CLASS(Tgis_Majitele, TOwnerEntity, "gis_Owners") {
  using T = Tgis_Majitele;
  b.Object<Tgis_Majitel, &T::GetActualMajitel, &T::SetActualMajitel>("ActualMajitel").Stored(false);
  b.String<nullptr, &T::SetFindMajitelCislo>("FindMajitelCislo").Stored(false);
  b.Boolean<nullptr, &T::SetSortByCislo>("SortByCislo").Stored(false);
}

// --- the index of a list by a key of its children ---

void TChildKeyIndex::build(TEntity* list) {
  // First is the earliest child with the key in list order, and Children counts the duplicates.
  // FCount takes in children without a key too, because it is compared with the list's whole
  // count.
  FEntries.clear();
  for (TElement* child : list->Elements())
    if (const std::string* key = child ? FKeyOf(child) : nullptr) {
      TEntry& entry = FEntries[*key];
      if (entry.Children++ == 0) entry.First = child;
    }
  FCount = list->Count();
}

TElement* TChildKeyIndex::Find(TEntity* list, const std::string& key) {
  // A differing count shows a change the index was not told of, such as a removal.
  if (FCount != list->Count()) build(list);
  const auto found = FEntries.find(key);
  if (found == FEntries.end()) return nullptr;
  // An empty reference falls through to the walk below, as does a key with several children.
  if (found->second.Children == 1)
    if (TElement* child = found->second.First) return child;
  for (TElement* child : list->Elements())
    if (const std::string* own = child ? FKeyOf(child) : nullptr; own && *own == key) return child;
  return nullptr;
}

void TChildKeyIndex::Added(TEntity* list, TElement* child) {
  // The child must already be in the list: an index kept at 5 is extended when the list now counts
  // 6. If a child was removed unnoticed before, the list counts 5 and the index is dropped, as it
  // may still refer to the removed one.
  if (FCount < 0 || FCount + 1 != list->Count()) {
    Invalidate();
    return;
  }
  FCount = list->Count();
  if (const std::string* key = child ? FKeyOf(child) : nullptr) {
    TEntry& entry = FEntries[*key];
    if (entry.Children++ == 0) entry.First = child;
  }
}

void TChildKeyIndex::Invalidate() {
  FEntries.clear();
  FCount = -1;
}

namespace {

// A child that is not a Tgis_Majitel gives null and gets no index entry; the static_cast in
// GetMajitelCislo relies on this.
const std::string* cisloOf(TElement* child) {
  auto* owner = As<Tgis_Majitel>(child);
  return owner ? &owner->GetCislo() : nullptr;
}

} // namespace

Tgis_Majitele::Tgis_Majitele() : FByCislo(cisloOf) {}

void Tgis_Majitele::AddElement(TElement* element) {
  // The base call comes first, since Added expects the count to include the new element.
  TOwnerEntity::AddElement(element);
  FByCislo.Added(this, element);
}

void Tgis_Majitele::InsertElement(int index, TElement* element) {
  TOwnerEntity::InsertElement(index, element);
  FByCislo.Invalidate();
}

void Tgis_Majitele::Put(int index, TElement* element) {
  TOwnerEntity::Put(index, element);
  // Replacing a child leaves the count as it was, so Find could not notice the change by itself.
  FByCislo.Invalidate();
}

// Also moves ActualMajitel to the result, which clears it when nothing is found.
Tgis_Majitel* Tgis_Majitele::GetMajitelCislo(const std::string& value) {
  auto* found = static_cast<Tgis_Majitel*>(FByCislo.Find(this, value));
  FActual = found;
  return found;
}

Tgis_Majitel* Tgis_Majitele::CreateMajitelCislo(const std::string& value) {
  if (Tgis_Majitel* found = GetMajitelCislo(value)) return found;
  auto* owner = new Tgis_Majitel;
  // Set before the owner is added, so that the index takes it in under its final key; set
  // afterwards, the change would drop the index again.
  owner->SetCislo(value);
  AddElement(owner);
  FActual = owner;
  return owner;
}

// A member comes back as it is, and so does null. Otherwise an owner with the same Cislo is
// returned without taking over the names or address of value; only when there is none is a copy
// made.
Tgis_Majitel* Tgis_Majitele::CreateMajitelByMajitel(Tgis_Majitel* value) {
  if (!value || value->IsMyOwner(this)) return value;
  if (Tgis_Majitel* found = GetMajitelCislo(value->GetCislo())) return found;
  auto* owner = new Tgis_Majitel;
  owner->SetCislo(value->GetCislo());
  owner->FJmeno = value->FJmeno;
  owner->FPrijmeni = value->FPrijmeni;
  owner->FAdresa = value->FAdresa;
  owner->FComment = value->FComment;
  // The getters give the values in effect, derived from Cislo when FixMaj is off, so the copy has
  // them stored should FixMaj be turned on later.
  owner->FMAJ_DRUH = value->GetMAJ_DRUH();
  owner->FMAJ_KOD = value->GetMAJ_KOD();
  owner->FSwapJmeno = value->FSwapJmeno;
  owner->FFullNameToName = value->FFullNameToName;
  owner->FAdresaToName = value->FAdresaToName;
  owner->FFixMaj = value->FFixMaj;
  AddElement(owner);
  FActual = owner;
  return owner;
}

// Acts as a command: true sorts once and false does nothing. Owners added later go to the end,
// whatever their number.
void Tgis_Majitele::SetSortByCislo(bool value) {
  if (!value) return;
  TSortElementsByString sort;
  sort.SetPropertyName("Cislo");
  sort.SetInput(this);
  sort.DoIt();
  sort.SetInput(nullptr);
}

// --- forest managers ----------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TGis_OLH, TOwnerEntity, "gis_Owners") {
  using T = TGis_OLH;
  b.FieldString<&T::FOLH_ID>("OLH_ID");
  b.FieldString<&T::FOLH_PR_TIT>("OLH_PR_TIT");
  b.FieldString<&T::FJmeno>("Jmeno");
  b.FieldString<&T::FPrijmeni>("Prijmeni");
  b.FieldString<&T::FAdresa>("Adresa");
  b.FieldString<&T::FComment>("Comment");
  b.String<&T::GetFullName, nullptr>("FullName").Stored(false);
}

KUV_IMPLEMENT_CLASS(TGis_OLHs, TOwnerEntity, "gis_Owners") {
  using T = TGis_OLHs;
  b.Object<TGis_OLH, &T::GetActualOLH, &T::SetActualOLH>("ActualOLH");
  b.String<nullptr, &T::SetFindOLH_ID>("FindOLH_ID").Stored(false);
}

// Walks the list, without an index like that of the owner list, and stops at the first match.
// ActualOLH follows the result, null included.
TGis_OLH* TGis_OLHs::GetOLH_ID(const std::string& value) {
  TGis_OLH* found = nullptr;
  for (int i = 0; i < Count() && !found; ++i)
    if (auto* olh = As<TGis_OLH>(At(i)); olh && olh->FOLH_ID == value) found = olh;
  FActual = found;
  return found;
}

TGis_OLH* TGis_OLHs::CreateOLH_ID(const std::string& value) {
  if (TGis_OLH* found = GetOLH_ID(value)) return found;
  auto* olh = new TGis_OLH;
  olh->FOLH_ID = value;
  AddElement(olh);
  FActual = olh;
  return olh;
}

// Follows the rule of CreateMajitelByMajitel: null and members come back unchanged, and a manager
// already listed under the same OLH_ID is returned with its own fields untouched.
TGis_OLH* TGis_OLHs::CreateOLHByOLH(TGis_OLH* value) {
  if (!value || value->IsMyOwner(this)) return value;
  if (TGis_OLH* found = GetOLH_ID(value->FOLH_ID)) return found;
  auto* olh = new TGis_OLH;
  olh->FOLH_ID = value->FOLH_ID;
  olh->FOLH_PR_TIT = value->FOLH_PR_TIT;
  olh->FJmeno = value->FJmeno;
  olh->FPrijmeni = value->FPrijmeni;
  olh->FAdresa = value->FAdresa;
  olh->FComment = value->FComment;
  AddElement(olh);
  FActual = olh;
  return olh;
}

// A second call returns at once, so each class is handed to RegisterElementClass from here only
// once.
void RegisterOwnerClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const TClass* cls :
       {&Tgis_Person::StaticClass(), &Tgis_People::StaticClass(), &Tgis_Vlastnictvi::StaticClass(),
        &tgis_Tel::StaticClass(), &Tgis_Majitel::StaticClass(), &Tgis_Majitele::StaticClass(),
        &TGis_OLH::StaticClass(), &TGis_OLHs::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
