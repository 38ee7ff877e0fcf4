// dBase table files: the header and the field descriptors of level 3 tables,
// and the record engine that reads and edits their rows.
#pragma once

#include "platform/exceptions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kuv {

// A table that cannot be written or a field that the format does not hold.
class EDbfError : public ENelpa {
public:
  using ENelpa::ENelpa;
};

// One field: its name (UTF-8; stored in Windows-1250, at most 10 bytes),
// type letter (C, N, F, D or L), width and decimals.
struct TDbfField {
  std::string Name;
  char Type = 'C';
  uint16_t Width = 0;
  uint16_t Decimals = 0;
};

// The language driver byte that marks a table whose texts are Windows-1250.
inline constexpr uint8_t kDbfLanguageWin1250 = 0xC8;

// Writes an empty dBase III table (version byte 3, no records) at path (a
// path of this system): the 32-byte header with today's date, the header and
// record lengths and the language driver byte 0xC8, one 32-byte descriptor
// per field, the terminator 0x0D and the end-of-file mark 0x1A. A date field
// is 8 wide and a logical one 1; a character field takes 1 to 254, a
// numeric 1 to 20 with fewer decimals than its width. The file is written
// whole or not at all. Raises EDbfError for no fields, an empty name, an
// unknown type, a width out of range or a file that cannot be written.
void WriteEmptyDbfTable(const std::string& path, const std::vector<TDbfField>& fields);

// The fields that the header of the table at path (a path of this system)
// describes, read in blocks of 32 bytes: bytes 8 and 9 of block 0 give the
// header length H, blocks 1 to H div 32 - 1 are descriptors (name up to the
// first zero byte, type at 11, width at 16, decimals at 17). A header length
// below 64 gives none, and reading stops at the end of the file. False when
// the file cannot be opened.
bool ReadDbfFields(const std::string& path, std::vector<TDbfField>& fields);

// A field name that the open table does not have: "Field 'NAME' not found".
class EDbfFieldNotFound : public EDbfError {
public:
  using EDbfError::EDbfError;
};

enum class TCodePage : uint8_t;

// The code page that a language driver byte names: 0x01 DOS 437, 0x64 852,
// 0x68 Kamenický, 0xC8 Windows-1250; nothing for 0 and the bytes of other
// pages.
std::optional<TCodePage> DbfLanguageDriverCodePage(uint8_t driver);
// The language driver byte of a page (0 for ISO 8859-2, which has none).
uint8_t DbfLanguageDriverByte(TCodePage cp);

// value as a numeric field of that width and number of decimals stores it:
// fixed notation with a "." and exactly `decimals` decimals, rounded, aligned
// right with blanks. Nothing when it does not fit the width (or the value is
// not finite).
std::optional<std::string> FormatDbfNumber(double value, unsigned width, unsigned decimals);

// The states of a table as the record operations see it.
enum class TDbfState { dsInactive, dsBrowse, dsEdit, dsInsert };

// A dBase III table opened for reading and editing its rows (the record
// engine). Paths are paths of this system (callers resolve script paths).
// Rows are counted from 1 (RecNo) in the order of the file; a row marked
// deleted is skipped by First, Next and MoveBy unless ShowDeleted is set,
// and is still reached by SetRecNo. Texts are UTF-8: character fields are
// converted from and to the table's code page (see SetTransliterate).
//
// Errors (a file that is not a level 3 table, a header or field that does
// not fit the file, an operation in the wrong state, a value that does not
// fit its field) raise EDbfError naming the file and, for rows, the record;
// an unknown field name raises EDbfFieldNotFound. Nothing is read outside
// the file: a header that announces more rows than the file holds gives the
// rows the file holds.
class TDbfTable {
public:
  TDbfTable();
  ~TDbfTable();
  TDbfTable(const TDbfTable&) = delete;
  TDbfTable& operator=(const TDbfTable&) = delete;

  // The file of the table; setting it closes an open table first.
  const std::string& TableName() const { return FTableName; }
  void SetTableName(const std::string& path);
  // Open for reading only; takes effect at the next Open.
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool readOnly);
  // Rows marked deleted are visited by First, Next and MoveBy.
  bool ShowDeleted() const { return FShowDeleted; }
  void SetShowDeleted(bool show) { FShowDeleted = show; }
  // The code page of the texts: the caller's when set, else the one that
  // the header's language driver byte names, else Windows-1250. Setting it
  // while open takes effect at once.
  void SetCodePage(std::optional<TCodePage> cp);
  TCodePage CodePage() const;
  uint8_t LanguageDriver() const { return FLanguageDriver; }
  // Character fields that convert hold UTF-8 (a table whose side file names
  // that encoding) instead of an 8-bit page: read as they are (a malformed
  // byte reads as U+FFFD) and written cut to the width on a character
  // boundary.
  void SetUtf8Texts(bool utf8) { FUtf8Texts = utf8; }
  bool Utf8Texts() const { return FUtf8Texts; }

  // Opens the table and stands on its first row (EOF when it has none).
  // Raises EDbfError for a missing or unreadable file or a bad header.
  void Open();
  // Posts a pending edit or append, then closes. Never raises for a table
  // that is not open.
  void Close();
  bool Active() const { return FState != TDbfState::dsInactive; }
  TDbfState State() const { return FState; }

  // The fields of the open table, in order.
  const std::vector<TDbfField>& Fields() const { return FFields; }
  int FieldCount() const { return static_cast<int>(FFields.size()); }
  // Position of the field with that name (ignoring case), or -1.
  int FindField(const std::string& name) const;
  // As FindField, raising EDbfFieldNotFound for an unknown name.
  int FieldByName(const std::string& name) const;
  // Forgets the fields of a closed table (they are read again by Open).
  void ClearFieldDefs();
  // Whether a character field's text is converted between the table's code
  // page and UTF-8 (the default); a field that does not convert reads and
  // writes its bytes as Windows-1250, the system's own page.
  void SetTransliterate(int field, bool transliterate);
  bool Transliterate(int field) const;

  // Rows.
  void First();
  void Next();
  void Prior();
  // Moves by that many visible rows forward (negative: backward); answers
  // how many it moved. Stops at either end, setting EOF or BOF.
  int MoveBy(int distance);
  bool Eof() const { return FEof; }
  bool Bof() const { return FBof; }
  // The current row (1-based); 0 when the table has none or is not open.
  int RecNo() const;
  // Stands on row recNo (deleted or not); raises EDbfError for a number
  // outside 1 .. RecordCount.
  void SetRecNo(int recNo);
  // Rows of the open table (those the file holds; deleted rows included).
  int RecordCount() const;
  // The row count that the header states, whatever the file holds.
  uint32_t HeaderRecordCount() const { return FHeaderCount; }
  // Reads the current row again from the file.
  void Resync();
  // Whether the current row is marked deleted.
  bool Deleted() const;
  // Marks the current row deleted (written at once).
  void Delete();
  // Clears the deleted mark of the current row (written at once).
  void Undelete();

  // Editing: Edit changes the current row, Append starts a new empty row
  // at the end; Post writes it (the new row becomes the current one),
  // Cancel drops it. Moving to another row or closing posts first. Raise
  // EDbfError for a read-only table or no current row.
  void Edit();
  void Append();
  void Post();
  void Cancel();
  // Removes every row (the file keeps its header).
  void Empty();

  // Values of the current row (of the row being edited). Empty values read
  // as an empty text and as 0.
  // Character fields without trailing blanks, numeric ones without leading
  // and trailing blanks, dates as their eight digits YYYYMMDD, logical ones
  // as their letter.
  std::string FieldAsString(int field) const;
  // The field's integer: a numeric value with decimals is rounded; raises
  // EDbfError when the text is no number.
  int64_t FieldAsInteger(int field) const;
  double FieldAsFloat(int field) const;
  bool FieldIsNull(int field) const;
  // Writing needs Edit or Append. A text too long for a character field is
  // cut; a numeric field takes the text of a number (empty: no value) and
  // stores it by FormatDbfNumber; a date takes eight digits or nothing; a
  // logical field one of T, F, Y, N, ? (either case) or nothing. Anything
  // else raises EDbfError and leaves the field as it was.
  void SetFieldAsString(int field, const std::string& value);
  void SetFieldAsInteger(int field, int64_t value);
  void SetFieldAsFloat(int field, double value);
  void SetFieldNull(int field);

  // By name (FieldByName).
  std::string FieldAsString(const std::string& name) const {
    return FieldAsString(FieldByName(name));
  }
  int64_t FieldAsInteger(const std::string& name) const {
    return FieldAsInteger(FieldByName(name));
  }
  void SetFieldAsString(const std::string& name, const std::string& value) {
    SetFieldAsString(FieldByName(name), value);
  }

private:
  [[noreturn]] void fail(const std::string& what) const;
  [[noreturn]] void failRecord(const std::string& what) const;
  void checkActive() const;
  void checkEditing() const;
  void checkField(int field) const;
  void readRecord(uint32_t recNo);
  void writeRecord(uint32_t recNo);
  void writeHeaderCount();
  bool visible(uint32_t recNo);
  void checkBrowse();
  std::string rawField(int field) const;
  void putRawField(int field, const std::string& bytes);

  std::string FTableName;
  bool FReadOnly = false;
  bool FShowDeleted = false;
  std::optional<TCodePage> FCallerCodePage;
  bool FUtf8Texts = false;
  uint8_t FLanguageDriver = 0;
  TDbfState FState = TDbfState::dsInactive;
  int FFd = -1;
  uint32_t FHeaderLength = 0;
  uint32_t FRecordLength = 0;
  uint32_t FHeaderCount = 0;
  uint32_t FCount = 0;
  std::vector<TDbfField> FFields;
  std::vector<uint32_t> FOffsets;
  std::vector<bool> FTransliterate;
  std::string FRecord;
  uint32_t FRecNo = 0;
  bool FEof = true;
  bool FBof = true;
};

} // namespace kuv
