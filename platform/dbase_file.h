// dBase table files: the header and the field descriptors of level 3 tables.
#pragma once

#include "platform/exceptions.h"

#include <cstdint>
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

} // namespace kuv
