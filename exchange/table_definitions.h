// Field definitions of dBase tables: the definition element, the .CRT text definitions and the
// creation of tables from definitions.
#pragma once

#include "model/elements.h"

#include <cstdint>
#include <string>

namespace kuv {

// The field types of the table layer, numbered as the definitions read
// them (DB_DBType).
enum TDbfFieldType : uint8_t {
  dftUnknown = 0,
  dftString = 1,
  dftSmallint = 2,
  dftInteger = 3,
  dftWord = 4,
  dftBoolean = 5,
  dftFloat = 6,
  dftCurrency = 7,
  dftBCD = 8,
  dftDate = 9,
};

// One field of a table definition: its Name is the field name. Created by
// the readers below (owned by the definition list they answer) or by
// scripts; freed by its owners.
class TFieldDefElement : public TOwnerElement {
  KUV_CLASS(TFieldDefElement)
public:
  void SetField(const std::string& aName, char aType, uint16_t aSize, uint16_t aDecimal);
  // C: string, D: date, L: boolean, N: float with decimals, else integer;
  // any other letter: unknown.
  TDbfFieldType GetDB_DBType() const;
  // "char(w)", "date", "boolean", "decimal(w,d)"; empty for other letters.
  std::string GetSQLType() const;

  char FdbType = 0;
  uint16_t FdbSize = 0;
  uint16_t FdbDecimal = 0;
  bool FSel = false;
};

// Each path below is a path as scripts write it (resolved with ResolvePath).

// Creates an empty dBase III table (level 3, Windows-1250 names) whose
// fields are the TFieldDefElement children of the list, in order; an
// existing file of that path is replaced whole once the new one is written.
// A failure to write, or a field the table cannot hold, raises EDbfError and
// leaves an existing file as it was.
void CreateDBFFromFieldDefs(const std::string& tableName, TEntity* fieldDefs);

// A new definition list (a TOwnerEntity, the caller's to free) read from a
// ".DBF" table header or a ".CRT" text definition, by the extension in upper
// case; nil for any other extension. A text definition without CISLO gets
// CISLO (N, 8, 0) appended. A failing text reader shows "Error reading
// fields def. by: " + path and answers what it read.
TEntity* LoadFieldDefsFromFile(const std::string& fileName);

// By the definition's extension, exactly ".DBF" or ".CRT" (case-sensitive);
// any other does nothing and leaves ok false.
void CreateDBFFromDefinitionFile(const std::string& definitionFile, const std::string& tableName,
                                 bool& ok);

// Creates the table from a text definition (CISLO N 6 appended when
// missing) when it yields at least two fields; ok tells that a field line
// was accepted. Failures show "Problém s vytvořením DBF dle " + path.
void CreateDBFFromCRT(const std::string& crtFile, const std::string& tableName, bool& ok);

// Creates the table (replacing an existing one whole) with the fields of the
// source table when there are at least two; ok tells that a descriptor was
// read. Without a new table an existing one stays as it was.
void CreateDBFFromDBFStructure(const std::string& sourceTable, const std::string& tableName,
                               bool& ok);

// Registers TFieldDefElement (idempotent).
void RegisterTableDefinitionClasses();

} // namespace kuv
