// The scriptable dBase table: a table element that scripts open, walk and edit through property
// assignments, with the current row's values as typed value elements under "FIELDS" and the
// table definition under "FIELDDEFS".
#pragma once

#include "model/file_system_elements.h"

#include <cstdint>
#include <string>

namespace kuv {

class TDbfTable;
struct TDbfField;
class TDBFieldsCollection;
class TDBFieldDefsCollection;

// A field as a table presents it whatever the file format behind it: its
// name, its type as the table layer names it (TDbfFieldType), size and
// precision.
struct TTableFieldDef {
  std::string Name;
  int32_t DataType = 0;
  int32_t Size = 0;
  int32_t Precision = 0;
};

// The table (Tab) is made on first use and freed, closed first, with the
// element. Opening builds the two collections anew; the values of FIELDS
// are matched to the table's fields by position, so scripts change the
// values and keep their order. A row written outside edit or append state,
// or a row number outside the table, raises the table's error into the
// script. Texts are decoded as for shapefile tables: the ".cpg" beside the
// table, else its language driver byte, else the code page option.
class TDBTableElement : public TFileBasedEntity {
  KUV_CLASS(TDBTableElement)
public:
  ~TDBTableElement() override;

  void LoadFromFile(const std::string& aFileName) override;
  TDbfTable* GetTab();

  bool GetActive();
  void SetActive(bool value);
  bool GetEOF();
  int32_t GetRecordCount();
  int32_t GetRecNo();
  void SetRecNo(int32_t value);
  void SetNext(bool value);
  bool GetEdit();
  void SetEdit(bool value);
  void SetAppend(bool value);
  void SetStoreFields(bool value);
  void SetPost(bool value);
  bool GetEmptyTable();
  void SetEmptyTable(bool value);
  TDBFieldsCollection* GetFields();
  TDBFieldDefsCollection* GetFieldDefs();

  // The current row's values into FIELDS, by position.
  void RestoreFields();
  // Every value of FIELDS back to 0, false or empty.
  void ClearFields();
  // FIELDS into the current row, by position.
  void StoreFields();

private:
  int fieldForText(int field);
  TDbfTable* FTab = nullptr;
};

// "FIELDS": one typed value element a field, named after it.
class TDBFieldsCollection : public TOwnerEntity {
  KUV_CLASS(TDBFieldsCollection)
public:
  std::string GetName() const override { return "FIELDS"; }
  void SetName(const std::string&) override {}
};

// "FIELDDEFS": one TDBFieldDefElement a field.
class TDBFieldDefsCollection : public TOwnerEntity {
  KUV_CLASS(TDBFieldDefsCollection)
public:
  std::string GetName() const override { return "FIELDDEFS"; }
  void SetName(const std::string&) override {}
};

// One field of the table definition; Name is the field's name.
class TDBFieldDefElement : public TOwnerElement {
  KUV_CLASS(TDBFieldDefElement)
public:
  void SetByDbfFieldDef(const TDbfField& def);
  // Type, precision, size and name; the dBase type letter stays as it was.
  void SetByFieldDef(const TTableFieldDef& def);

  int32_t FField_DataType = 0; // the table layer's field type (TDbfFieldType)
  char FField_NativeDataType = 0;
  int32_t FField_Size = 0;
  int32_t FField_Precision = 0;
};

void RegisterDBTableElementClasses();

} // namespace kuv
