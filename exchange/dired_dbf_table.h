// Attribute tables of imported and exported features: the element that wraps one dBase table,
// and the DireD table that follows the per-kind tables of a block through their side index.
#pragma once

#include "model/elements.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kuv {

class TDbfTable;
class TMovedItemContainer;
class TGeometryElement;

// One dBase table held by an element for its whole life. Paths are paths as
// scripts write them; the table opens the file that ResolvePath names.
// Created only in code (not creatable by name).
class TDatasetElement : public TOwnerEntity {
  KUV_CLASS(TDatasetElement)
public:
  TDatasetElement();
  ~TDatasetElement() override;

  // The table engine, owned; closed and freed with the element.
  TDbfTable* GetTable() const { return FTable; }
  bool GetNo_BDE() const { return FNo_BDE; }
  // The path of the table as it was given.
  std::string GetTableName() const { return FTableName; }
  // Closes the table and names another file.
  void SetTableName(const std::string& value);
  bool GetReadOnly() const;
  void SetReadOnly(bool value);
  // The current row (1-based); 0 when the table is closed or empty.
  int32_t GetRecNo();
  // Stands on that row; a number outside the table raises EDbfError.
  void SetRecNo(int32_t value);
  // Rows of the open table; 0 when it is closed.
  int32_t GetRecordCount();
  int32_t GetError() const { return FError; }
  void SetError(int32_t value) { FError = value; }

  // Opens the table when it is closed (EDbfError when it cannot be opened).
  void OpenTable();
  void CloseTable();
  // Whether the file named by TableName is there.
  bool TableFileExists() const;

protected:
  TDbfTable* FTable;
  bool FNo_BDE = true;
  int32_t FError = 0;
  std::string FTableName;
};

// The name of a DireD attribute table: the block folder with its separator
// (IncludePathDelimiter; an empty folder gives "\"), the object type letter,
// the kind as four digits and ".DBF" (C:\B, L and 12 give C:\B\L0012.DBF;
// /srv/b gives /srv/b/L0012.DBF).
std::string DiredTableName(const std::string& blockFolder, const std::string& typeLetter,
                           int32_t kind);

// The numbers that a side index holds a slot for.
inline constexpr int32_t kFirstObjectNumber = 1;
inline constexpr int32_t kLastObjectNumber = 500000;

// Builds the side index of an open table: one little-endian 32-bit slot per
// object number from 0 to the highest CISLO, holding the row (1-based) of
// that number or -1 (bytes 0xFF) when no row has it; the last of several
// rows with one number wins. Rows whose CISLO lies outside 1 to 500,000 get
// no slot; *outside (when given) receives how many there were and *firstOutside
// the first such number. Raises EDbfFieldNotFound for a table without CISLO.
std::string BuildSideIndex(TDbfTable& table, int32_t* outside = nullptr,
                           int64_t* firstOutside = nullptr);

// The row that slot `number` of a side index (its bytes) holds; -1 for a gap,
// a number outside 0 to 500,000 or a slot beyond the end.
int32_t SideIndexSlot(const std::string& index, int64_t number);

// value written by a format with one integer argument ("%4.4d", "%-6d",
// "%x"); another format raises EConvertError.
std::string FormatIntegerArgument(const std::string& format, int64_t value);

// Whether the file at path (a path as scripts write it) is a dBase table
// holding at least one row. Table creators leave such a table alone, so an
// export that meets an existing table appends to it.
bool DbfTableHoldsRows(const std::string& path);

// The attribute table of a DireD block: it follows the per-kind tables
// (T<nnnn>.DBF) of the features it is asked about and finds the row of an
// object number through the table's side index (the table path with ".IND").
// Created in code by the object registers and the attribute export.
class TDiredDBFTable : public TDatasetElement {
  KUV_CLASS(TDiredDBFTable)
public:
  ~TDiredDBFTable() override;

  const std::string& GetCreateFileName() const { return FCreateFileName; }
  void SetCreateFileName(const std::string& value) { FCreateFileName = value; }
  // The file name without folder and from its first "." on (L0012).
  std::string GetShortTableName() const;
  // Positions the table on the row of that object number.
  void SetCislo(int32_t value) { LocateCislo(value); }
  int32_t GetAktCislo() const { return FAktCislo; }

  // The transfer list that fills rows (a .TDS file): the same name again
  // changes nothing; another name drops the list held and reads the file
  // when it exists; an empty or missing one leaves no list.
  void SetTransferScript(const std::string& value);
  TMovedItemContainer* GetTransferList() const { return FTransferScript; }
  // Fill the current row (appended or positioned by the caller, who posts
  // it) from the source table's current row, from the element's properties
  // or from supplied values, through the transfer list.
  void TransferFieldsFromDBF(TDatasetElement* aTable);
  void TransferFieldsFromProperties(TElement* anElement);
  void TransferFieldsFromDynamicProperties(TElement* anElement, TEntity* aDynProps);

  // The CISLO of the current row; 0 for a text that is no integer. Raises
  // EDbfFieldNotFound for a table without CISLO.
  int32_t CurrentCislo();

  // Splits "L0012.VYSKA" into table and field: false when the table part is
  // not this table; else whether the table has that field. name is left as
  // the field part.
  bool FieldExists(std::string& name);
  std::string GetFieldAsString(const std::string& name);
  void SetFieldAsString(const std::string& name, const std::string& value);
  void FieldAsStringAndInteger(const std::string& name, std::string& text, int32_t& value,
                               bool& ok);
  // The field's integer written by a format with one integer argument
  // ("%4.4d", "%-6d", "%x"); another format raises EConvertError.
  std::string IntegerFieldAsFormatedString(const std::string& name, const std::string& format);
  void SetObjectNo(int32_t number);

  bool LocateCislo(int32_t number);
  bool OKIndexFile();
  bool OKCreateIndexFile();
  bool SetForName(const std::string& path);
  bool SetForNameCislo(const std::string& path, int32_t number);
  bool SetForDiredObject(const std::string& blockFolder, const std::string& typeLetter,
                         int32_t kind, int32_t number);
  // By the feature's DBFName and Cislo; false for anything but a DireD feature.
  bool SetForDiredEntity(TElement* feature);
  bool AddForDiredObject(const std::string& blockFolder, const std::string& typeLetter,
                         int32_t kind, int32_t number);
  bool AddForDiredEntity(TElement* feature);
  // Makes the table at path current and appends a row: an existing table
  // keeps its rows, a missing one is created from CreateFileName. The core
  // of the two operations above, for exports that fill many tables.
  bool AddForName(const std::string& path);
  bool CreateAndAppend();
  // Creates the table at path from CreateFileName (a ".DBF" table whose
  // structure is copied, else a text definition). A table that is there
  // already and holds rows is kept as it is (true).
  bool OKCreateTableFromCreateFile(const std::string& path);

  // The path of the side index of the current table.
  std::string IndexFileName() const;

  bool FNewIndexFile = false;
  bool FWrongDB = false;

private:
  void dropIndex();
  // The field, with its conversion set by the options, before a character
  // field's text is read or written.
  int fieldForText(const std::string& name);
  bool setForName(const std::string& path, bool testFile, bool withNumber, int32_t number);

  // Holds the index built for the current table when its file cannot be
  // written (a medium that takes no writes) and tells it once per table.
  void holdIndex(const std::string& index, const std::string& failure);

  std::string FCreateFileName;
  // The tables whose numbers outside the range were reported already.
  std::vector<std::string> FRangeReported;
  // The side indexes held here, by table, of the tables whose index file
  // could not be written; the one of the current table (nil: none held).
  std::map<std::string, std::string> FHeldIndexes;
  const std::string* FHeldIndex = nullptr;
  int32_t FAktCislo = 0;
  TMovedItemContainer* FTransferScript = nullptr; // owned
  int FIndexFd = -1;                              // the open side index, -1 when none
  uint64_t FIndexSize = 0;
};

} // namespace kuv
