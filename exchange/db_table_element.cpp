// The scriptable dBase table.
#include "exchange/db_table_element.h"

#include "exchange/shape_table.h"
#include "exchange/table_definitions.h"
#include "model/class_registry.h"
#include "model/typed_values.h"
#include "platform/dbase_file.h"
#include "platform/paths.h"
#include "platform/process_switches.h"
#include "platform/ui_service.h"

namespace kuv {

namespace {

// The type the table layer reports for a field.
TDbfFieldType fieldType(const TDbfField& f) {
  // Letters without a case, such as a memo's, become dftUnknown and are carried as text by
  // valueElementFor, RestoreFields and StoreFields. For numbers the width decides: nine digits
  // reach at most 999999999, which fits 32 bits, while ten could pass 2147483647 and so become a
  // float.
  switch (f.Type) {
  case 'C':
    return dftString;
  case 'D':
    return dftDate;
  case 'L':
    return dftBoolean;
  case 'N':
  case 'F':
    // Whole numbers that an Integer holds; wider ones and decimals as float.
    return f.Decimals == 0 && f.Width < 10 ? dftInteger : dftFloat;
  default:
    return dftUnknown;
  }
}

// The choice has to agree with the switches in RestoreFields and StoreFields, which go by the same
// fieldType. Dates and unknown types fall to the default and are held as strings. The caller owns
// the new element until it is added to FIELDS.
TElement* valueElementFor(TDbfFieldType type) {
  switch (type) {
  case dftSmallint:
  case dftInteger:
  case dftWord:
    return new TIntegerElement;
  case dftBoolean:
    return new TBooleanElement;
  case dftFloat:
    return new TFloatElement;
  default:
    return new TStringElement;
  }
}

} // namespace

// Properties without a getter act as commands: the assignment itself does the work. StoreFields
// and Post ignore the assigned value, so False runs them too, whereas Append, Edit and EmptyTable
// do nothing on False.
KUV_IMPLEMENT_CLASS(TDBTableElement, TFileBasedEntity, "T_NDBTable") {
  using T = TDBTableElement;
  b.Boolean<&T::GetActive, &T::SetActive>("Active").Stored(false);
  b.Boolean<&T::GetEOF, nullptr>("EOF").Stored(false);
  b.Integer<&T::GetRecordCount, nullptr>("RecordCount").Stored(false);
  b.Integer<&T::GetRecNo, &T::SetRecNo>("RecNo").Stored(false);
  b.Boolean<nullptr, &T::SetNext>("Next").Stored(false);
  b.Boolean<&T::GetEdit, &T::SetEdit>("Edit").Stored(false);
  b.Boolean<nullptr, &T::SetAppend>("Append").Stored(false);
  b.Boolean<nullptr, &T::SetStoreFields>("StoreFields").Stored(false);
  b.Boolean<nullptr, &T::SetPost>("Post").Stored(false);
  b.Boolean<&T::GetEmptyTable, &T::SetEmptyTable>("EmptyTable").Stored(false);
  b.Object<TDBFieldsCollection, &T::GetFields, nullptr>("Fields").Stored(false);
  b.Object<TDBFieldDefsCollection, &T::GetFieldDefs, nullptr>("FieldDefs").Stored(false);
}

KUV_IMPLEMENT_CLASS(TDBFieldsCollection, TOwnerEntity, "T_NDBTable") {}
KUV_IMPLEMENT_CLASS(TDBFieldDefsCollection, TOwnerEntity, "T_NDBTable") {}

KUV_IMPLEMENT_CLASS(TDBFieldDefElement, TOwnerElement, "T_NDBTable") {
  using T = TDBFieldDefElement;
  b.FieldInteger<&T::FField_DataType>("Field_DataType");
  b.FieldChar<&T::FField_NativeDataType>("Field_NativeDataType");
  b.FieldInteger<&T::FField_Size>("Field_Size");
  b.FieldInteger<&T::FField_Precision>("Field_Precision");
}

// The type comes from the same fieldType that picks the value element, so a field's entries in
// FIELDDEFS and FIELDS agree.
void TDBFieldDefElement::SetByDbfFieldDef(const TDbfField& def) {
  FField_DataType = fieldType(def);
  FField_NativeDataType = def.Type;
  FField_Precision = def.Decimals;
  FField_Size = def.Width;
  SetName(def.Name);
}

void TDBFieldDefElement::SetByFieldDef(const TTableFieldDef& def) {
  FField_DataType = def.DataType;
  FField_Precision = def.Precision;
  FField_Size = def.Size;
  SetName(def.Name);
}

TDBTableElement::~TDBTableElement() {
  if (FTab) FTab->Close();
  delete FTab;
}

TDbfTable* TDBTableElement::GetTab() {
  if (!FTab) FTab = new TDbfTable;
  return FTab;
}

// Names the table without opening it. SetActive does the opening and resolves the path again from
// FFileName.
void TDBTableElement::LoadFromFile(const std::string& aFileName) {
  GetTab()->SetTableName(ResolvePath(aFileName));
  SetName(aFileName);
}

bool TDBTableElement::GetActive() { return FTab && FTab->Active(); }

// Found by type among the children and made again when missing, so callers get a collection even
// if a script has removed the earlier one.
TDBFieldsCollection* TDBTableElement::GetFields() {
  for (int i = 0; i < Count(); ++i)
    if (auto* fields = As<TDBFieldsCollection>(At(i))) return fields;
  auto* fields = new TDBFieldsCollection;
  AddElement(fields);
  return fields;
}

TDBFieldDefsCollection* TDBTableElement::GetFieldDefs() {
  for (int i = 0; i < Count(); ++i)
    if (auto* defs = As<TDBFieldDefsCollection>(At(i))) return defs;
  auto* defs = new TDBFieldDefsCollection;
  AddElement(defs);
  return defs;
}

// Setting True on an open table closes and reopens it and builds both collections again, so value
// elements kept from before must not be used afterwards.
void TDBTableElement::SetActive(bool value) {
  TDbfTable* tab = GetTab();
  if (!value) {
    tab->Close();
    return;
  }
  FError = 0;
  // Emptied before the open is tried: a failed open leaves nothing of the earlier table, and a
  // reopen does not add a second set of fields.
  GetFields()->FreeAll();
  GetFieldDefs()->FreeAll();
  try {
    tab->Close();
    tab->SetTableName(ResolvePath(FFileName));
    OpenTableWithTextEncoding(*tab, FFileName);
  } catch (const ENelpa& e) {
    // The message is shown but does not end the method. Whether the open worked is judged by
    // Active() below, so a failure without an exception also sets Error to 1.
    UI().ShowMessage(std::string("DB: ") + e.what());
  }
  if (!tab->Active()) {
    FError = 1;
    return;
  }
  TDBFieldDefsCollection* defs = GetFieldDefs();
  TDBFieldsCollection* fields = GetFields();
  // Definition and value are added in one pass in table order. That makes child i of FIELDS belong
  // to table field i, the match RestoreFields and StoreFields depend on.
  for (const TDbfField& f : tab->Fields()) {
    auto* def = new TDBFieldDefElement;
    def->SetByDbfFieldDef(f);
    defs->AddElement(def);
    TElement* value = valueElementFor(fieldType(f));
    value->SetName(f.Name);
    fields->AddElement(value);
  }
  RestoreFields();
}

// A table that is closed or was not made yet counts as at its end, so a script loop that runs
// until EOF stops.
bool TDBTableElement::GetEOF() { return !FTab || !FTab->Active() || FTab->Eof(); }

int32_t TDBTableElement::GetRecordCount() {
  return FTab && FTab->Active() ? FTab->RecordCount() : 0;
}

int32_t TDBTableElement::GetRecNo() { return FTab && FTab->Active() ? FTab->RecNo() : 0; }

void TDBTableElement::SetRecNo(int32_t value) { GetTab()->SetRecNo(value); }

// False does not move; it only reads the current row into FIELDS again, which drops values changed
// but not stored.
void TDBTableElement::SetNext(bool value) {
  if (value) GetTab()->Next();
  RestoreFields();
}

bool TDBTableElement::GetEdit() { return FTab && FTab->State() == TDbfState::dsEdit; }

void TDBTableElement::SetEdit(bool value) {
  if (value) GetTab()->Edit();
}

void TDBTableElement::SetAppend(bool value) {
  if (!value) return;
  GetTab()->Append();
  RestoreFields();
}

void TDBTableElement::SetStoreFields(bool) { StoreFields(); }

void TDBTableElement::SetPost(bool) { GetTab()->Post(); }

// Also true for a table that has rows once it stands past the last of them, as Eof alone is
// enough.
bool TDBTableElement::GetEmptyTable() {
  return !FTab || !FTab->Active() || FTab->RecordCount() == 0 || FTab->Eof();
}

void TDBTableElement::SetEmptyTable(bool value) {
  if (value) GetTab()->Empty();
}

// Called inside the argument list of a text read or write, so the switch is applied to the field
// just before each access and the index is passed through. Both callers have checked that the
// index is in range. Dates and unknown types also come here but are left alone.
int TDBTableElement::fieldForText(int field) {
  if (FTab->Fields()[static_cast<size_t>(field)].Type == 'C')
    FTab->SetTransliterate(field, BDETransLiterateSwitch());
  return field;
}

void TDBTableElement::RestoreFields() {
  if (!FTab || !FTab->Active()) return;
  TDBFieldsCollection* fields = GetFields();
  // Only browse state is tested for a missing row. In any other state the fields are read whatever
  // RecNo says.
  if (FTab->State() == TDbfState::dsBrowse && (FTab->RecNo() <= 0 || FTab->Eof())) {
    ClearFields();
    return;
  }
  // Bounded by both counts, so values a script added or removed cannot lead outside the table. A
  // child that is no TTypeElement is skipped but still uses up its position.
  for (int i = 0; i < FTab->FieldCount() && i < fields->Count(); ++i) {
    auto* value = As<TTypeElement>(fields->At(i));
    if (!value) continue;
    switch (fieldType(FTab->Fields()[static_cast<size_t>(i)])) {
    case dftInteger:
      value->SetAsInteger(static_cast<int32_t>(FTab->FieldAsInteger(i)));
      break;
    case dftBoolean: {
      // An empty text, a blank or any other letter than T or Y in either case gives false.
      const std::string text = FTab->FieldAsString(i);
      value->SetAsBoolean(!text.empty() &&
                          (text[0] == 'T' || text[0] == 't' || text[0] == 'Y' || text[0] == 'y'));
      break;
    }
    case dftFloat:
      value->SetAsFloat(FTab->FieldAsFloat(i));
      break;
    default:
      value->SetAsString(FTab->FieldAsString(fieldForText(i)));
    }
  }
}

// Goes by each element's own type instead of the table's fields, so it needs no current row.
void TDBTableElement::ClearFields() {
  TDBFieldsCollection* fields = GetFields();
  for (int i = 0; i < fields->Count(); ++i) {
    TElement* e = fields->At(i);
    if (auto* v = As<TIntegerElement>(e))
      v->SetAsInteger(0);
    else if (auto* b = As<TBooleanElement>(e))
      b->SetAsBoolean(false);
    else if (auto* f = As<TFloatElement>(e))
      f->SetAsFloat(0);
    else if (auto* s = As<TStringElement>(e))
      s->SetAsString("");
  }
}

// Fills the fields of the current row only; SetPost is the separate step that posts them.
void TDBTableElement::StoreFields() {
  TDbfTable* tab = GetTab();
  TDBFieldsCollection* fields = GetFields();
  for (int i = 0; i < tab->FieldCount() && i < fields->Count(); ++i) {
    auto* value = As<TTypeElement>(fields->At(i));
    if (!value) continue;
    switch (fieldType(tab->Fields()[static_cast<size_t>(i)])) {
    case dftInteger:
      tab->SetFieldAsInteger(i, value->GetAsInteger());
      break;
    case dftBoolean:
      // Written as the letters that RestoreFields reads back.
      tab->SetFieldAsString(i, value->GetAsBoolean() ? "T" : "F");
      break;
    case dftFloat:
      tab->SetFieldAsFloat(i, value->GetAsFloat());
      break;
    default:
      tab->SetFieldAsString(fieldForText(i), value->GetAsString());
    }
  }
}

void RegisterDBTableElementClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const TClass* cls :
       {&TDBTableElement::StaticClass(), &TDBFieldsCollection::StaticClass(),
        &TDBFieldDefsCollection::StaticClass(), &TDBFieldDefElement::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
