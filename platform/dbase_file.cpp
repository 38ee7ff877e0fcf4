// dBase table files: the header and the field descriptors of level 3 tables.
#include "platform/dbase_file.h"

#include "platform/code_pages.h"
#include "platform/file_io.h"

#include <cstring>
#include <ctime>
#include <fstream>

namespace kuv {

namespace {

void put16(unsigned char* at, uint32_t value) {
  at[0] = static_cast<unsigned char>(value & 0xFF);
  at[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

// The field as the format stores it; raises EDbfError when it cannot.
TDbfField checked(const TDbfField& field) {
  TDbfField f = field;
  const std::string where = "Field \"" + field.Name + "\": ";
  if (f.Name.empty()) throw EDbfError("A field without a name");
  if (EncodeAnsiText(f.Name).size() > 10) throw EDbfError(where + "the name is longer than 10");
  switch (f.Type) {
  case 'C':
    if (f.Width < 1 || f.Width > 254) throw EDbfError(where + "width out of range 1 to 254");
    f.Decimals = 0;
    break;
  case 'N':
  case 'F':
    if (f.Width < 1 || f.Width > 20) throw EDbfError(where + "width out of range 1 to 20");
    if (f.Decimals > 0 && f.Decimals >= f.Width)
      throw EDbfError(where + "decimals not below the width");
    break;
  case 'D':
    f.Width = 8;
    f.Decimals = 0;
    break;
  case 'L':
    f.Width = 1;
    f.Decimals = 0;
    break;
  default:
    throw EDbfError(where + "unknown type");
  }
  return f;
}

} // namespace

void WriteEmptyDbfTable(const std::string& path, const std::vector<TDbfField>& fields) {
  if (fields.empty()) throw EDbfError("A table without fields: " + path);
  std::vector<TDbfField> stored;
  uint32_t recordLength = 1; // the deletion flag
  for (const TDbfField& field : fields) {
    stored.push_back(checked(field));
    recordLength += stored.back().Width;
  }
  const uint32_t headerLength = 32 + 32 * static_cast<uint32_t>(stored.size()) + 1;
  if (headerLength > 0xFFFF || recordLength > 0xFFFF) throw EDbfError("Too many fields: " + path);
  std::string bytes(headerLength + 1, '\0');
  auto* header = reinterpret_cast<unsigned char*>(bytes.data());
  header[0] = 3;
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  header[1] = static_cast<unsigned char>(today.tm_year % 256);
  header[2] = static_cast<unsigned char>(today.tm_mon + 1);
  header[3] = static_cast<unsigned char>(today.tm_mday);
  put16(header + 8, headerLength);
  put16(header + 10, recordLength);
  header[29] = kDbfLanguageWin1250;
  for (size_t i = 0; i < stored.size(); ++i) {
    unsigned char* d = header + 32 * (i + 1);
    const std::string name = EncodeAnsiText(stored[i].Name);
    std::memcpy(d, name.data(), name.size());
    d[11] = static_cast<unsigned char>(stored[i].Type);
    d[16] = static_cast<unsigned char>(stored[i].Width);
    d[17] = static_cast<unsigned char>(stored[i].Decimals);
  }
  header[headerLength - 1] = 0x0D;
  header[headerLength] = 0x1A;
  try {
    WriteWholeFile(path, bytes);
  } catch (const ENelpa& e) {
    throw EDbfError(e.what());
  }
}

bool ReadDbfFields(const std::string& path, std::vector<TDbfField>& fields) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  unsigned char block[32];
  if (!in.read(reinterpret_cast<char*>(block), 32)) return true;
  const uint32_t headerLength = block[8] | (static_cast<uint32_t>(block[9]) << 8);
  if (headerLength < 64) return true;
  const uint32_t count = headerLength / 32 - 1;
  for (uint32_t i = 0; i < count; ++i) {
    if (!in.read(reinterpret_cast<char*>(block), 32)) break;
    TDbfField field;
    size_t length = 0;
    while (length < 32 && block[length] != 0) ++length;
    if (length > 11) length = 11;
    field.Name = CodePageToUtf8(std::string_view(reinterpret_cast<const char*>(block), length),
                                TCodePage::cpWindows);
    field.Type = static_cast<char>(block[11]);
    field.Width = block[16];
    field.Decimals = block[17];
    fields.push_back(std::move(field));
  }
  return true;
}

} // namespace kuv
