// The feature-kind catalogue of DireD data.
#include "exchange/dired_kinds.h"

#include "model/class_registry.h"
#include "model/string_utils.h"
#include "platform/dbase_file.h"
#include "platform/file_system.h"
#include "platform/locale_text.h"
#include "platform/paths.h"
#include "platform/ui_service.h"

namespace kuv {

// Keeps the catalogue of kinds and finds a kind by code or name. SetDBFPath fills a TDiredDruhy
// from znacky.dbf, one TDiredDruh per row, and the type letter sends a row to the sub-collection
// L, P or B or, for other letters, straight into the catalogue. A search only moves a collection's
// current kind, so a lookup takes two steps: set a Find property, then read ActualDruh, its code
// or its name. The current kind is shared state, and the next search replaces it.
KUV_IMPLEMENT_CLASS(TDiredDruh, TOwnerElement, "DiredDruhy") {
  using T = TDiredDruh;
  b.FieldInteger<&T::FKOD>("KOD");
  b.FieldInteger<&T::FBarva>("Barva");
  b.FieldInteger<&T::FZnacka>("Znacka");
  b.FieldChar<&T::FTyp>("Typ");
  b.FieldString<&T::FTrida>("Trida");
  b.FieldInteger<&T::FZaloha>("Zaloha");
}

KUV_IMPLEMENT_CLASS(TDiredDruhCollection, TOwnerEntity, "DiredDruhy") {
  using T = TDiredDruhCollection;
  b.Object<TDiredDruh, &T::GetActualDruh, &T::SetActualDruh>("ActualDruh").Stored(false);
  b.Integer<&T::GetActualDruhKod, nullptr>("ActualDruhKod");
  b.String<&T::GetActualDruhName, nullptr>("ActualDruhName");
  b.Integer<nullptr, &T::SetFindDruhKod>("FindDruhKod");
  b.String<nullptr, &T::SetFindDruhName>("FindDruhName");
}

// The current kind is cleared before the scan, so a miss leaves none rather than the result of an
// earlier search. With duplicate codes the first in list order wins, and elements that are not
// kinds are skipped.
void TDiredDruhCollection::SetFindDruhKod(int32_t value) {
  FActualDruh = nullptr;
  for (int i = 0; i < Count(); ++i)
    if (auto* druh = As<TDiredDruh>(At(i)); druh && druh->FKOD == value) {
      FActualDruh = druh;
      return;
    }
}

void TDiredDruhCollection::SetFindDruhName(const std::string& value) {
  FActualDruh = nullptr;
  for (int i = 0; i < Count(); ++i)
    if (auto* druh = As<TDiredDruh>(At(i)); druh && AsciiSameText(druh->GetName(), value)) {
      FActualDruh = druh;
      return;
    }
}

// A 0 can also be the code of a real kind; only GetActualDruh tells that from no kind at all.
int32_t TDiredDruhCollection::GetActualDruhKod() const {
  TDiredDruh* druh = GetActualDruh();
  return druh ? druh->FKOD : 0;
}

std::string TDiredDruhCollection::GetActualDruhName() const {
  TDiredDruh* druh = GetActualDruh();
  return druh ? druh->GetName() : std::string(" ");
}

KUV_IMPLEMENT_CLASS(TDiredDruhy, TDiredDruhCollection, "DiredDruhy") {
  using T = TDiredDruhy;
  b.String<&T::GetDBFPath, &T::SetDBFPath>("DBFPath").Stored(false);
  b.Object<TDiredDruhCollection, &T::GetL, nullptr>("L");
  b.Object<TDiredDruhCollection, &T::GetP, nullptr>("P");
  b.Object<TDiredDruhCollection, &T::GetB, nullptr>("B");
  b.Integer<nullptr, &T::SetFindLDruhKod>("FindLDruhKod");
  b.Integer<nullptr, &T::SetFindBDruhKod>("FindBDruhKod");
  b.String<nullptr, &T::SetFindLDruhName>("FindLDruhName");
  b.String<nullptr, &T::SetFindBDruhName>("FindBDruhName");
}

void TDiredDruhy::SetFindDruhKod(int32_t) {}

void TDiredDruhy::SetFindDruhName(const std::string&) {}

// The name is compared with case. A miss appends a new empty collection, so even reading L, P or B
// can change the catalogue.
TDiredDruhCollection* TDiredDruhy::Collection(const std::string& name) {
  for (int i = 0; i < Count(); ++i)
    if (auto* collection = As<TDiredDruhCollection>(At(i));
        collection && collection->GetName() == name)
      return collection;
  auto* collection = new TDiredDruhCollection;
  collection->SetName(name);
  AddElement(collection);
  return collection;
}

// The kind found in L becomes the catalogue's own current kind too. After a miss that is null, and
// ActualDruhKod of the catalogue then reads 0.
void TDiredDruhy::SetFindLDruhKod(int32_t value) {
  TDiredDruhCollection* l = GetL();
  l->SetFindDruhKod(value);
  SetActualDruh(l->GetActualDruh());
}

void TDiredDruhy::SetFindLDruhName(const std::string& value) {
  TDiredDruhCollection* l = GetL();
  l->SetFindDruhName(value);
  SetActualDruh(l->GetActualDruh());
}

void TDiredDruhy::SetFindBDruhKod(int32_t value) {
  TDiredDruhCollection* b = GetB();
  b->SetFindDruhKod(value);
  SetActualDruh(b->GetActualDruh());
}

void TDiredDruhy::SetFindBDruhName(const std::string& value) {
  TDiredDruhCollection* b = GetB();
  b->SetFindDruhName(value);
  SetActualDruh(b->GetActualDruh());
}

void TDiredDruhy::SetDBFPath(const std::string& value) {
  FDBFPath = value;
  const std::string file = (value.empty() ? "\\" : IncludePathDelimiter(value)) + "znacky.dbf";
  const std::string path = ResolvePath(file);
  TFileStatus status;
  if (!GetFileStatus(path, status) || !status.IsRegular) {
    UI().ShowMessage("Soubor " + file + " asi neexistuje... nelze načíst druhy z DireDu");
    return;
  }
  // The old kinds go only after the file test above, which is why a missing table keeps the
  // content.
  FreeAll();
  TDbfTable table;
  table.SetTableName(path);
  table.SetReadOnly(true);
  table.Open();
  for (; !table.Eof(); table.Next()) {
    // Until AddElement takes it the kind has no owner, so a column that fails to read must delete
    // it here before the exception goes on.
    auto* druh = new TDiredDruh;
    try {
      druh->SetName(table.FieldAsString("NAZEV"));
      druh->FKOD = static_cast<int32_t>(table.FieldAsInteger("KOD_OBJEKT"));
      druh->FBarva = static_cast<int32_t>(table.FieldAsInteger("DISP_BARVA"));
      druh->FZnacka = static_cast<int32_t>(table.FieldAsInteger("DISP_ZNAC"));
      const std::string typ = table.FieldAsString("TYP_OBJEKT");
      // Only the first character counts; an empty type becomes 0 and falls to the default branch
      // below.
      druh->FTyp = typ.empty() ? '\0' : typ[0];
      druh->FTrida = table.FieldAsString("TRIDA");
      druh->FZaloha = static_cast<int32_t>(table.FieldAsInteger("REZERVA"));
    } catch (...) {
      delete druh;
      throw;
    }
    switch (druh->FTyp) {
    case 'B':
    case 'L':
    case 'P':
      Collection(std::string(1, druh->FTyp))->AddElement(druh);
      break;
    default:
      // Kinds added here lie beside the sub-collections, where the L and B searches do not look.
      AddElement(druh);
    }
  }
}

void RegisterDiredKindClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TDiredDruh::StaticClass());
  RegisterElementClass(&TDiredDruhCollection::StaticClass());
  RegisterElementClass(&TDiredDruhy::StaticClass());
}

} // namespace kuv
