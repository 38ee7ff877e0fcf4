// Map spaces: the common base of the sheet series and the user's sheet.
#include "mapsheets/sheets/map_space.h"

#include "mapsheets/sheets/smo_index.h"
#include "model/class_registry.h"
#include "model/element_store_values.h"
#include "platform/exceptions.h"

namespace kuv {

// Supplies what all map sheets share: published properties, a bounded abbreviation, the page size,
// texts found through the owners, copying and the stored record. Scale and detail are reached
// through virtual methods that a derived sheet can override. Load and Save must keep the same
// order of fields.
KUV_IMPLEMENT_CLASS(TMapSpace, TSpaceTree, "MapSpace") {
  using T = TMapSpace;
  b.String<&T::GetJmeno, &T::SetJmeno>("Jmeno").Stored(false);
  b.String<&T::GetZkratka, &T::SetZkratka>("Zkratka");
  b.String<&T::GetFullName, nullptr>("FullName").Stored(false);
  b.String<&T::GetColRowText, nullptr>("ColRowText").Stored(false);
  b.Integer<&T::GetCislo, &T::SetCislo>("Cislo");
  b.Boolean<&T::GetSelected, &T::SetSelected>("Selected");
  b.Float<&T::GetScale, &T::SetScale>("Scale");
  b.String<&T::GetTopMSName, nullptr>("TopMSName").Stored(false);
  b.String<&T::GetBottomMSName, nullptr>("BottomMSName").Stored(false);
  b.String<&T::GetLeftMSName, nullptr>("LeftMSName").Stored(false);
  b.String<&T::GetRightMSName, nullptr>("RightMSName").Stored(false);
  b.String<&T::GetTopMSFullName, nullptr>("TopMSFullName").Stored(false);
  b.String<&T::GetBottomMSFullName, nullptr>("BottomMSFullName").Stored(false);
  b.String<&T::GetLeftMSFullName, nullptr>("LeftMSFullName").Stored(false);
  b.String<&T::GetRightMSFullName, nullptr>("RightMSFullName").Stored(false);
  b.Float<&T::GetPageWidth, nullptr>("PageWidth").Stored(false);
  b.Float<&T::GetPageHeight, nullptr>("PageHeight").Stored(false);
}

KUV_IMPLEMENT_CLASS(TUserMapSpace, TMapSpace, "MapSpace") {}

namespace {

// The Boolean of an old-format record: the value tags False and True.
constexpr char kFalseTag = 8;
constexpr char kTrueTag = 9;

// The first `count` characters of a UTF-8 text.
std::string firstCharacters(const std::string& text, size_t count) {
  // pos stops at the lead byte of the first character too many, so the cut never splits a
  // multi-byte character. For "Žďár1" and count 4 the loop passes 2+2+2+1 bytes and stops at pos
  // 7, before "1".
  size_t pos = 0;
  for (size_t seen = 0; pos < text.size(); ++pos) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if ((byte & 0xC0) == 0x80) continue; // a continuation byte
    if (seen == count) break;
    ++seen;
  }
  return text.substr(0, pos);
}

} // namespace

void TMapSpace::SetZkratka(const std::string& value) { FZkratka = firstCharacters(value, 4); }

// The model extent divided by the scale number: a sheet 2500 wide at scale 5000 gives 0.5.
double TMapSpace::GetPageWidth() { return GetWidth() / GetScale(); }
double TMapSpace::GetPageHeight() { return GetHeight() / GetScale(); }

TSMO* TMapSpace::GetSMO() { return static_cast<TSMO*>(FindClassInOwners(&TSMO::StaticClass())); }

std::string TMapSpace::GetFullName() {
  TElement* sheet50 = FindClassInOwners(&TSMO_50::StaticClass());
  if (!sheet50) return {};
  return sheet50->GetName() + "  " + GetColRowText();
}

TMapSpace* TMapSpace::copyWithoutDetail() {
  // The instance comes from the runtime class, so a derived sheet is copied as its own class.
  // Name, abbreviation and number are set explicitly after Assign.
  auto* copy = static_cast<TMapSpace*>(ClassType()->CreateInstance());
  copy->Assign(this);
  copy->SetName(GetName());
  copy->FZkratka = FZkratka;
  copy->FCislo = FCislo;
  return copy;
}

TMapSpace* TMapSpace::GetSelfCopyWithDetail() {
  TMapSpace* copy = copyWithoutDetail();
  copy->MakeDetail();
  return copy;
}

void TMapSpace::Load(TValueReader& reader, TEntity* index) {
  TSpaceTree::Load(reader, index);
  FCislo = reader.ReadInteger();
  SetZkratka(reader.ReadString());
  // The flag is one raw tag byte, as Save writes it; a byte that is neither tag is reported
  // through Fail.
  const char tag = reader.ReadRaw(1, "Boolean")[0];
  if (tag != kFalseTag && tag != kTrueTag) reader.Fail("Boolean expected");
  FSelected = tag == kTrueTag;
  // The value is read even where the class ignores SetScale, because Save writes a scale for every
  // sheet and the reader has to move past it.
  SetScale(reader.ReadFloat());
}

void TMapSpace::Save(TValueWriter& writer) {
  TSpaceTree::Save(writer);
  writer.WriteInteger(FCislo);
  writer.WriteString(FZkratka);
  writer.WriteRaw(std::string_view(FSelected ? &kTrueTag : &kFalseTag, 1));
  writer.WriteFloat(GetScale());
}

void RegisterMapSpaceClasses() {
  static bool done = false;
  if (done) return;
  // Set before registering, so a repeated call returns at once.
  done = true;
  RegisterSpaceTreeClasses();
  RegisterElementClass(&TMapSpace::StaticClass());
  RegisterElementClass(&TUserMapSpace::StaticClass());
}

} // namespace kuv
