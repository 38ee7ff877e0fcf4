// dBase table files: the header and the field descriptors of level 3 tables.
#include "platform/dbase_file.h"

#include "platform/code_pages.h"
#include "platform/file_io.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kuv {

namespace {

// Low byte first, as get16 reads it: 353 is stored as 61 01. Higher bits are dropped, so the
// caller checks the range beforehand.
void put16(unsigned char* at, uint32_t value) {
  at[0] = static_cast<unsigned char>(value & 0xFF);
  at[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

// The field as the format stores it; raises EDbfError when it cannot.
TDbfField checked(const TDbfField& field) {
  TDbfField f = field;
  const std::string where = "Field \"" + field.Name + "\": ";
  if (f.Name.empty()) throw EDbfError("A field without a name");
  // The length is counted in Windows-1250 bytes, the form that is stored, not in UTF-8 bytes. An
  // accented letter counts once.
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
    // Whatever width the caller gave is replaced, because the date is stored as the eight digits
    // YYYYMMDD.
    f.Width = 8;
    f.Decimals = 0;
    break;
  case 'L':
    f.Width = 1;
    f.Decimals = 0;
    break;
  default:
    // Type 'M' ends up here too: the record engine can read and set such a field, but new tables
    // are not created with one.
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
    // Each field is checked before the file is written, so a bad definition leaves an existing
    // file at the path untouched.
    stored.push_back(checked(field));
    recordLength += stored.back().Width;
  }
  // 32 bytes of fixed header, 32 for each field and the closing 0x0D: two fields give 97.
  const uint32_t headerLength = 32 + 32 * static_cast<uint32_t>(stored.size()) + 1;
  // Both lengths are stored in 16 bits. For the header that allows at most 2046 fields.
  if (headerLength > 0xFFFF || recordLength > 0xFFFF) throw EDbfError("Too many fields: " + path);
  // One byte more than the header, for the end-of-file mark. The zero fill also supplies the
  // record count of 0 and the padding of the names.
  std::string bytes(headerLength + 1, '\0');
  auto* header = reinterpret_cast<unsigned char*>(bytes.data());
  header[0] = 3;
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  // The year is stored as years since 1900 in one byte, so 2024 becomes 124.
  header[1] = static_cast<unsigned char>(today.tm_year % 256);
  header[2] = static_cast<unsigned char>(today.tm_mon + 1);
  header[3] = static_cast<unsigned char>(today.tm_mday);
  put16(header + 8, headerLength);
  put16(header + 10, recordLength);
  header[29] = kDbfLanguageWin1250;
  for (size_t i = 0; i < stored.size(); ++i) {
    unsigned char* d = header + 32 * (i + 1);
    const std::string name = EncodeAnsiText(stored[i].Name);
    // checked() has limited the name to 10 bytes, so at least one zero remains before the type at
    // offset 11 and ends the name.
    std::memcpy(d, name.data(), name.size());
    d[11] = static_cast<unsigned char>(stored[i].Type);
    d[16] = static_cast<unsigned char>(stored[i].Width);
    d[17] = static_cast<unsigned char>(stored[i].Decimals);
  }
  header[headerLength - 1] = 0x0D;
  // The end-of-file mark stands where the first record will start; the first Post writes over it.
  header[headerLength] = 0x1A;
  try {
    WriteWholeFile(path, bytes);
  } catch (const ENelpa& e) {
    // The file error is rethrown as EDbfError, so a caller can handle bad fields and write
    // failures through one type.
    throw EDbfError(e.what());
  }
}

bool ReadDbfFields(const std::string& path, std::vector<TDbfField>& fields) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  unsigned char block[32];
  // A file shorter than the header still counts as read: the result is true and no field is added.
  // False means that the file could not be opened.
  if (!in.read(reinterpret_cast<char*>(block), 32)) return true;
  const uint32_t headerLength = block[8] | (static_cast<uint32_t>(block[9]) << 8);
  // Without room for one descriptor there is nothing to read. The check also keeps the unsigned
  // subtraction below from wrapping.
  if (headerLength < 64) return true;
  // The division discards the closing byte: a header of 97 bytes gives 3 - 1 = 2 fields.
  const uint32_t count = headerLength / 32 - 1;
  for (uint32_t i = 0; i < count; ++i) {
    // A file cut off among the descriptors keeps the fields read so far.
    if (!in.read(reinterpret_cast<char*>(block), 32)) break;
    TDbfField field;
    size_t length = 0;
    while (length < 32 && block[length] != 0) ++length;
    // The name has 11 bytes in the descriptor. When it fills them all, the search for a zero runs
    // on into the type and the bytes behind it.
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

// ---------------------------------------------------------------------------
// The record engine.

namespace kuv {

namespace {

// The text with each malformed byte replaced by U+FFFD.
std::string wellFormedUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // There is no step in the loop head, because Utf8Next moves pos past what it has read.
  for (size_t pos = 0; pos < text.size();) Utf8Append(out, Utf8Next(text, pos));
  return out;
}

// The longest start of a well-formed UTF-8 text that fits `width` bytes.
std::string utf8CutTo(const std::string& text, size_t width) {
  if (text.size() <= width) return text;
  size_t end = 0;
  for (size_t pos = 0; pos < text.size();) {
    Utf8Next(text, pos);
    // Only ends of whole characters become the cut, so no character is split: "aé" has 3 bytes and
    // is cut to "a" for a width of 2.
    if (pos > width) break;
    end = pos;
  }
  return text.substr(0, end);
}

} // namespace

namespace {

uint32_t get16(const unsigned char* at) { return at[0] | (static_cast<uint32_t>(at[1]) << 8); }

uint32_t get32(const unsigned char* at) {
  return at[0] | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
         (static_cast<uint32_t>(at[3]) << 24);
}

void put32(unsigned char* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
}

// Changes ASCII letters alone and leaves the bytes of accented letters as they are, so FindField
// ignores case for a to z but not for accented letters.
std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Removes blanks and zero bytes at both ends, as either may pad a field. Those inside the text
// stay.
std::string trimmed(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\0')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\0')) --e;
  return std::string(text.substr(b, e - b));
}

bool readAt(int fd, uint64_t offset, char* data, size_t size) {
  while (size > 0) {
    const ssize_t got = ::pread(fd, data, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    // Zero means the end of the file, so a partly available record counts as a failure and not as
    // a short read.
    if (got <= 0) return false;
    // pread may deliver less than was asked for, so the loop goes on behind the part already
    // received.
    data += got;
    size -= static_cast<size_t>(got);
    offset += static_cast<uint64_t>(got);
  }
  return true;
}

bool writeAt(int fd, uint64_t offset, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t put = ::pwrite(fd, data, size, static_cast<off_t>(offset));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    size -= static_cast<size_t>(put);
    offset += static_cast<uint64_t>(put);
  }
  return true;
}

// The number a numeric field's text holds; nothing for an empty or broken text.
std::optional<double> parseNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  double value = 0;
  const char* begin = text.data();
  if (*begin == '+') ++begin;
  const auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
  // The whole text must be used up, so "12x" is refused. The finiteness test is needed because
  // from_chars also accepts "inf" and "nan".
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

} // namespace

std::optional<TCodePage> DbfLanguageDriverCodePage(uint8_t driver) {
  switch (driver) {
  case 0x01:
    return TCodePage::cpIBM;
  case 0x64:
    return TCodePage::cpLatin2;
  case 0x68:
    return TCodePage::cpKamenickych;
  case 0xC8:
    return TCodePage::cpWindows;
  default:
    // An unknown byte gives nothing rather than a guess, and CodePage() then falls back to
    // Windows.
    return std::nullopt;
  }
}

uint8_t DbfLanguageDriverByte(TCodePage cp) {
  switch (cp) {
  case TCodePage::cpIBM:
    return 0x01;
  case TCodePage::cpLatin2:
    return 0x64;
  case TCodePage::cpKamenickych:
    return 0x68;
  case TCodePage::cpWindows:
    return 0xC8;
  case TCodePage::cpISO8859_2:
    break;
  }
  // Zero stands for a page without a driver byte. Read back through DbfLanguageDriverCodePage it
  // gives no page.
  return 0;
}

std::optional<std::string> FormatDbfNumber(double value, unsigned width, unsigned decimals) {
  if (!std::isfinite(value) || width == 0 || width > 254 || decimals >= width) return std::nullopt;
  // The shortest decimal text that reads back as value, rounded half away
  // from zero to the decimals (so 2.5 gives 3 and 1.005 gives 1.01).
  char buffer[400];
  // The sign is left off until the end, so the rounding works on the magnitude. The buffer holds
  // any finite double in fixed notation, whose longest forms have well under 400 characters.
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed);
  if (ec != std::errc()) return std::nullopt;
  std::string text(buffer, end);
  size_t point = text.find('.');
  if (point == std::string::npos) {
    point = text.size();
    text += '.';
  }
  std::string digits = text.substr(0, point) + text.substr(point + 1);
  // Pads with zeros or cuts, so that exactly one digit remains behind the kept ones to decide the
  // rounding. For 1.005 with 2 decimals the digits are 1005 and the last 5 rounds up.
  digits.resize(point + decimals + 1, '0'); // one digit past the last kept
  const bool up = digits.back() >= '5';
  digits.pop_back();
  if (up) {
    size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    // All digits were nines, so the number gains a place: 9.96 with 1 decimal goes from 99 to 00
    // and then 100, and with the point moved one to the right it reads 10.0.
    if (i == 0) {
      digits.insert(digits.begin(), '1');
      ++point;
    } else {
      ++digits[i - 1];
    }
  }
  std::string out = digits.substr(0, point);
  if (decimals > 0) out += "." + digits.substr(point);
  // The sign is added only if a nonzero digit is left, so -0.04 with 1 decimal gives 0.0 and not
  // -0.0.
  if (value < 0 && out.find_first_not_of("0.") != std::string::npos) out.insert(out.begin(), '-');
  if (out.size() > width) return std::nullopt;
  // Numbers are aligned to the right, so the result has exactly width characters.
  return std::string(width - out.size(), ' ') + out;
}

TDbfTable::TDbfTable() = default;

TDbfTable::~TDbfTable() {
  try {
    // Close may post a pending row and throw. An exception must not leave a destructor, hence the
    // catch around it.
    Close();
  } catch (...) {
    // a row that cannot be written while the table goes away is lost with it
  }
  if (FFd >= 0) ::close(FFd);
}

void TDbfTable::fail(const std::string& what) const { throw EDbfError(FTableName + ": " + what); }

void TDbfTable::failRecord(const std::string& what) const {
  throw EDbfError(FTableName + ", záznam " + std::to_string(FRecNo) + ": " + what);
}

void TDbfTable::SetTableName(const std::string& path) {
  // Closes first, since the open descriptor belongs to the old path. If posting a pending row
  // throws, the old name stays.
  Close();
  FTableName = path;
}

void TDbfTable::SetReadOnly(bool readOnly) { FReadOnly = readOnly; }

void TDbfTable::SetCodePage(std::optional<TCodePage> cp) { FCallerCodePage = cp; }

TCodePage TDbfTable::CodePage() const {
  // The page set by the caller wins over the one named in the file, and it also stays in force for
  // tables opened later.
  if (FCallerCodePage) return *FCallerCodePage;
  return DbfLanguageDriverCodePage(FLanguageDriver).value_or(TCodePage::cpWindows);
}

void TDbfTable::Open() {
  if (Active()) return;
  const int fd = ::open(FTableName.c_str(), (FReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd < 0) fail(std::string("tabulku nelze otevřít (") + std::strerror(errno) + ")");
  // Each fail() below throws, and this guard then closes the descriptor. Once keep is set, the
  // table owns it.
  struct Closer {
    int fd;
    bool keep = false;
    ~Closer() {
      if (!keep) ::close(fd);
    }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) fail("není to obyčejný soubor");
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  unsigned char header[32];
  if (size < 32 || !readAt(fd, 0, reinterpret_cast<char*>(header), 32))
    fail("soubor je kratší než hlavička tabulky");
  // Only the low three bits must be 3, so a version byte with higher bits set, such as 0x83, is
  // accepted as well.
  if ((header[0] & 0x07) != 3)
    fail("není to tabulka dBase III (bajt verze " + std::to_string(header[0]) + ")");
  const uint32_t headerLength = get16(header + 8);
  const uint32_t recordLength = get16(header + 10);
  if (headerLength < 33 || headerLength > size) fail("chybná délka hlavičky");
  // The record count below divides by this length, so zero has to be refused here.
  if (recordLength < 1) fail("chybná délka záznamu");
  std::string descriptors(headerLength - 32, '\0');
  if (!readAt(fd, 32, descriptors.data(), descriptors.size())) fail("hlavičku nelze přečíst");
  std::vector<TDbfField> fields;
  std::vector<uint32_t> offsets;
  // Byte 0 of a record is the deletion flag, so the first field starts at 1. Widths of 10 and 5
  // give the offsets 1 and 11.
  uint32_t offset = 1;
  for (size_t at = 0; at + 32 <= descriptors.size() && descriptors[at] != '\x0D'; at += 32) {
    const auto* d = reinterpret_cast<const unsigned char*>(descriptors.data() + at);
    size_t length = 0;
    while (length < 11 && d[length] != 0) ++length;
    TDbfField field;
    field.Name = CodePageToUtf8(std::string_view(reinterpret_cast<const char*>(d), length),
                                TCodePage::cpWindows);
    field.Type = static_cast<char>(d[11]);
    field.Width = d[16];
    field.Decimals = d[17];
    if (field.Type == 'C') field.Decimals = 0;
    if (field.Width == 0) fail("pole \"" + field.Name + "\" nemá šířku");
    offsets.push_back(offset);
    offset += field.Width;
    fields.push_back(std::move(field));
  }
  if (fields.empty()) fail("tabulka nemá žádné pole");
  // After the loop, offset is the end of the last field. With this check the fields lie within
  // FRecord, which rawField and putRawField count on. A longer record is allowed.
  if (offset > recordLength) fail("pole jsou delší než záznam");
  // The members change only from here on, after the last check, so a failed Open leaves the field
  // list of the earlier table in place.
  FFd = fd;
  closer.keep = true;
  FHeaderLength = headerLength;
  FRecordLength = recordLength;
  FHeaderCount = get32(header + 4);
  // The count in the header is limited to the whole records the file has room for: a header that
  // says 10 in a file holding 7 gives 7, so reads stay within the file.
  FCount =
      static_cast<uint32_t>(std::min<uint64_t>(FHeaderCount, (size - headerLength) / recordLength));
  FLanguageDriver = header[29];
  FFields = std::move(fields);
  FOffsets = std::move(offsets);
  // The settings per field survive reopening when the number of fields is the same; otherwise each
  // field starts out transliterated.
  if (FTransliterate.size() != FFields.size()) FTransliterate.assign(FFields.size(), true);
  FRecord.assign(FRecordLength, ' ');
  // The state has to be set before First(), which refuses to work on an inactive table.
  FState = TDbfState::dsBrowse;
  First();
}

void TDbfTable::Close() {
  if (FFd < 0) {
    FState = TDbfState::dsInactive;
    return;
  }
  if (FState == TDbfState::dsEdit || FState == TDbfState::dsInsert) {
    try {
      // A pending edit or append is saved, not dropped. A caller that wants to drop it calls
      // Cancel first.
      Post();
    } catch (...) {
      FState = TDbfState::dsBrowse;
      ::close(FFd);
      FFd = -1;
      FState = TDbfState::dsInactive;
      // The file is closed by now, and the exception goes on so that the caller learns that the
      // row was not saved.
      throw;
    }
  }
  ::close(FFd);
  FFd = -1;
  FState = TDbfState::dsInactive;
  FRecNo = 0;
  FEof = FBof = true;
}

int TDbfTable::FindField(const std::string& name) const {
  const std::string wanted = upper(name);
  for (size_t i = 0; i < FFields.size(); ++i)
    if (upper(FFields[i].Name) == wanted) return static_cast<int>(i);
  return -1;
}

int TDbfTable::FieldByName(const std::string& name) const {
  const int index = FindField(name);
  if (index < 0) throw EDbfFieldNotFound("Field '" + name + "' not found");
  return index;
}

void TDbfTable::ClearFieldDefs() {
  // Close keeps the field list, so it can still be read afterwards. This call removes it, together
  // with the transliteration settings that Open would otherwise reuse.
  if (Active()) fail("cannot clear the fields of an open table");
  FFields.clear();
  FOffsets.clear();
  FTransliterate.clear();
}

void TDbfTable::SetTransliterate(int field, bool transliterate) {
  checkField(field);
  FTransliterate[static_cast<size_t>(field)] = transliterate;
}

bool TDbfTable::Transliterate(int field) const {
  checkField(field);
  return FTransliterate[static_cast<size_t>(field)];
}

void TDbfTable::checkActive() const {
  if (!Active()) fail("the table is not open");
}

void TDbfTable::checkEditing() const {
  if (FState != TDbfState::dsEdit && FState != TDbfState::dsInsert)
    fail("the table is not in edit or append mode");
}

void TDbfTable::checkField(int field) const {
  if (field < 0 || static_cast<size_t>(field) >= FFields.size())
    fail("no field at position " + std::to_string(field));
}

void TDbfTable::readRecord(uint32_t recNo) {
  // The number is set before the read so that the error message names the record that failed.
  FRecNo = recNo;
  // Records count from 1, so recNo must not be 0. With a header of 97 bytes and records of 20,
  // record 3 starts at 97 + 2 * 20 = 137.
  if (!readAt(FFd, FHeaderLength + static_cast<uint64_t>(recNo - 1) * FRecordLength, FRecord.data(),
              FRecordLength))
    failRecord("záznam nelze přečíst");
}

void TDbfTable::writeRecord(uint32_t recNo) {
  if (!writeAt(FFd, FHeaderLength + static_cast<uint64_t>(recNo - 1) * FRecordLength,
               FRecord.data(), FRecordLength))
    failRecord(std::string("cannot write the record (") + std::strerror(errno) + ")");
}

void TDbfTable::writeHeaderCount() {
  // The date and the count lie next to each other at offsets 1 to 7, so one write updates both and
  // leaves the version byte alone.
  unsigned char part[7];
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  part[0] = static_cast<unsigned char>(today.tm_year % 256);
  part[1] = static_cast<unsigned char>(today.tm_mon + 1);
  part[2] = static_cast<unsigned char>(today.tm_mday);
  put32(part + 3, FCount);
  if (!writeAt(FFd, 1, reinterpret_cast<const char*>(part), sizeof part))
    fail("cannot write the header");
  FHeaderCount = FCount;
}

bool TDbfTable::visible(uint32_t recNo) {
  // Loads the record as a side effect: when the answer is true, recNo is already the current row.
  // First() depends on this.
  readRecord(recNo);
  return FShowDeleted || FRecord[0] != '*';
}

void TDbfTable::checkBrowse() {
  checkActive();
  // Leaving a row saves its changes: navigation, Edit, Append and Delete all pass through here
  // first.
  if (FState != TDbfState::dsBrowse) Post();
}

void TDbfTable::First() {
  checkBrowse();
  FBof = true;
  FEof = false;
  for (uint32_t r = 1; r <= FCount; ++r)
    if (visible(r)) return;
  // No visible row: both end flags are now set, and record number 0 tells the other methods that
  // there is no current row.
  FEof = true;
  FRecNo = 0;
  FRecord.assign(FRecordLength, ' ');
}

void TDbfTable::Next() { MoveBy(1); }

void TDbfTable::Prior() { MoveBy(-1); }

// Goes over visible rows and returns how many it moved, negative when going back. With row 2 of 3
// deleted and hidden, MoveBy(2) from row 1 stops at row 3, sets FEof and returns 1.
int TDbfTable::MoveBy(int distance) {
  checkBrowse();
  int moved = 0;
  if (FRecNo == 0) { // no row: nothing to move from
    FEof = FBof = true;
    return 0;
  }
  uint32_t at = FRecNo;
  FEof = FBof = false;
  while (moved != distance) {
    const int step = distance > 0 ? 1 : -1;
    uint32_t r = at;
    bool found = false;
    while (step > 0 ? r < FCount : r > 1) {
      r = step > 0 ? r + 1 : r - 1;
      if (visible(r)) {
        found = true;
        break;
      }
    }
    if (!found) {
      (step > 0 ? FEof : FBof) = true;
      break;
    }
    // Only a visible row becomes the new position, so the hidden rows tried on the way to an end
    // do not count.
    at = r;
    moved += step;
  }
  // The search may have loaded hidden rows beyond the last good one, so the buffer and FRecNo are
  // brought back to it.
  readRecord(at);
  return moved;
}

int TDbfTable::RecNo() const { return Active() ? static_cast<int>(FRecNo) : 0; }

void TDbfTable::SetRecNo(int recNo) {
  checkBrowse();
  if (recNo < 1 || static_cast<uint32_t>(recNo) > FCount)
    fail("no record " + std::to_string(recNo) + " (the table has " + std::to_string(FCount) + ")");
  // The row is taken even when it is marked deleted and such rows are hidden, as visible() is not
  // asked.
  readRecord(static_cast<uint32_t>(recNo));
  FEof = FBof = false;
}

int TDbfTable::RecordCount() const {
  checkActive();
  return static_cast<int>(std::min<uint32_t>(FCount, INT32_MAX));
}

void TDbfTable::Resync() {
  checkActive();
  // Rereads only while browsing. In edit or append mode this would overwrite the changes in the
  // buffer.
  if (FState == TDbfState::dsBrowse && FRecNo > 0) readRecord(FRecNo);
}

bool TDbfTable::Deleted() const {
  checkActive();
  return FRecNo > 0 && FRecord[0] == '*';
}

void TDbfTable::Delete() {
  checkBrowse();
  if (FReadOnly) fail("the table is read-only");
  if (FRecNo == 0) fail("no current record");
  // Only the flag byte changes. The row keeps its place and number, stays current, and can be
  // brought back with Undelete.
  FRecord[0] = '*';
  writeRecord(FRecNo);
}

void TDbfTable::Undelete() {
  checkBrowse();
  if (FReadOnly) fail("the table is read-only");
  if (FRecNo == 0) fail("no current record");
  FRecord[0] = ' ';
  writeRecord(FRecNo);
}

void TDbfTable::Edit() {
  checkBrowse();
  if (FReadOnly) fail("the table is read-only");
  if (FRecNo == 0) fail("no current record");
  FState = TDbfState::dsEdit;
}

void TDbfTable::Append() {
  checkBrowse();
  if (FReadOnly) fail("the table is read-only");
  if (FCount == UINT32_MAX) fail("the table is full");
  // The new row exists only in the buffer until Post. FRecNo keeps the old row, so Cancel can go
  // back to it.
  FRecord.assign(FRecordLength, ' ');
  FState = TDbfState::dsInsert;
  FEof = FBof = false;
}

void TDbfTable::Post() {
  checkActive();
  if (FState == TDbfState::dsBrowse) return;
  if (FState == TDbfState::dsEdit) {
    writeRecord(FRecNo);
    FState = TDbfState::dsBrowse;
    return;
  }
  const uint32_t recNo = FCount + 1;
  // The position right behind the last record, where the old end-of-file mark stands. The new row
  // replaces it and brings its own mark.
  const uint64_t end = FHeaderLength + static_cast<uint64_t>(FCount) * FRecordLength;
  std::string bytes = FRecord;
  bytes.push_back('\x1A');
  if (!writeAt(FFd, end, bytes.data(), bytes.size())) {
    // Saved at once, because the repair below makes system calls that may change errno.
    const int error = errno;
    // Cuts off a partly written row and puts the mark back. The state stays dsInsert with the row
    // still in the buffer, so Post can be tried again.
    if (::ftruncate(FFd, static_cast<off_t>(end)) == 0) writeAt(FFd, end, "\x1A", 1);
    fail(std::string("cannot append a record (") + std::strerror(error) + ")");
  }
  FCount = recNo;
  FRecNo = recNo;
  FState = TDbfState::dsBrowse;
  // The header comes last, so it does not count a row that has not been written.
  writeHeaderCount();
}

void TDbfTable::Cancel() {
  checkActive();
  if (FState == TDbfState::dsBrowse) return;
  FState = TDbfState::dsBrowse;
  // After a cancelled append this is the row that was current before it. With no such row the
  // buffer is blanked.
  if (FRecNo > 0)
    readRecord(FRecNo);
  else
    FRecord.assign(FRecordLength, ' ');
}

void TDbfTable::Empty() {
  checkActive();
  if (FReadOnly) fail("the table is read-only");
  // A pending row is dropped without a Post, since the table is about to lose its rows anyway.
  FState = TDbfState::dsBrowse;
  if (::ftruncate(FFd, static_cast<off_t>(FHeaderLength)) != 0 ||
      !writeAt(FFd, FHeaderLength, "\x1A", 1))
    fail(std::string("cannot empty the table (") + std::strerror(errno) + ")");
  FCount = 0;
  writeHeaderCount();
  FRecNo = 0;
  FEof = FBof = true;
  FRecord.assign(FRecordLength, ' ');
}

std::string TDbfTable::rawField(int field) const {
  checkField(field);
  const size_t i = static_cast<size_t>(field);
  return FRecord.substr(FOffsets[i], FFields[i].Width);
}

void TDbfTable::putRawField(int field, const std::string& bytes) {
  const size_t i = static_cast<size_t>(field);
  std::string stored = bytes.substr(0, FFields[i].Width);
  // The stored bytes fill the field exactly, so replacing them does not change the length of the
  // record. An empty value becomes all blanks, which FieldIsNull reports as null.
  stored.resize(FFields[i].Width, ' ');
  FRecord.replace(FOffsets[i], stored.size(), stored);
}

std::string TDbfTable::FieldAsString(int field) const {
  checkActive();
  const std::string raw = rawField(field);
  const TDbfField& f = FFields[static_cast<size_t>(field)];
  // Only the padding at the end is removed from texts, so leading blanks survive. Other types are
  // trimmed at both ends, as numbers are aligned to the right.
  if (f.Type == 'C' || f.Type == 'M') {
    size_t e = raw.size();
    while (e > 0 && (raw[e - 1] == ' ' || raw[e - 1] == '\0')) --e;
    if (FUtf8Texts && Transliterate(field))
      return wellFormedUtf8(std::string_view(raw).substr(0, e));
    return CodePageToUtf8(std::string_view(raw).substr(0, e),
                          Transliterate(field) ? CodePage() : TCodePage::cpWindows);
  }
  return CodePageToUtf8(trimmed(raw), TCodePage::cpWindows);
}

bool TDbfTable::FieldIsNull(int field) const {
  checkActive();
  return trimmed(rawField(field)).empty();
}

int64_t TDbfTable::FieldAsInteger(int field) const {
  const std::string text = FieldAsString(field);
  if (text.empty()) return 0;
  int64_t value = 0;
  const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
  // Whole numbers are parsed as integers first, because a double cannot hold every integer above
  // 2^53.
  const auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
  if (ec == std::errc() && end == text.data() + text.size()) return value;
  const std::optional<double> number = parseNumber(text);
  // The bound lies just below 2^63, about 9.22e18, so the rounding below stays within int64_t.
  if (!number || std::fabs(*number) >= 9.2e18)
    failRecord("\"" + text + "\" v poli \"" + FFields[static_cast<size_t>(field)].Name +
               "\" není celé číslo");
  // A value with decimals is rounded half away from zero: "2.5" gives 3.
  return static_cast<int64_t>(std::llround(*number));
}

double TDbfTable::FieldAsFloat(int field) const {
  const std::string text = FieldAsString(field);
  // An empty field reads as 0, the same as a stored zero; FieldIsNull tells the two apart.
  if (text.empty()) return 0;
  const std::optional<double> number = parseNumber(text);
  if (!number)
    failRecord("\"" + text + "\" v poli \"" + FFields[static_cast<size_t>(field)].Name +
               "\" není číslo");
  return *number;
}

void TDbfTable::SetFieldAsString(int field, const std::string& value) {
  checkActive();
  checkField(field);
  checkEditing();
  const TDbfField& f = FFields[static_cast<size_t>(field)];
  const std::string where = "field \"" + f.Name + "\": ";
  switch (f.Type) {
  case 'C':
  case 'M':
    if (FUtf8Texts && Transliterate(field))
      return putRawField(field, utf8CutTo(wellFormedUtf8(value), f.Width));
    // A character the page lacks is stored as a question mark, and putRawField cuts the text at
    // the width of the field.
    putRawField(field,
                Utf8ToCodePage(value, Transliterate(field) ? CodePage() : TCodePage::cpWindows));
    return;
  case 'N':
  case 'F': {
    const std::string text = trimmed(value);
    if (text.empty()) return putRawField(field, "");
    const std::optional<double> number = parseNumber(text);
    if (!number) failRecord(where + "\"" + value + "\" is not a number");
    const std::optional<std::string> stored = FormatDbfNumber(*number, f.Width, f.Decimals);
    // A number too long for the field is refused, since cutting off digits would store a different
    // number.
    if (!stored) failRecord(where + "\"" + value + "\" does not fit the width");
    return putRawField(field, *stored);
  }
  case 'D': {
    const std::string text = trimmed(value);
    if (!text.empty() &&
        (text.size() != 8 || text.find_first_not_of("0123456789") != std::string::npos))
      failRecord(where + "\"" + value + "\" is not a date YYYYMMDD");
    return putRawField(field, text);
  }
  case 'L': {
    const std::string text = upper(trimmed(value));
    // Accepts one letter in either case and stores it as a capital. Empty text clears the field.
    if (text.size() > 1 ||
        (text.size() == 1 && std::string("TFYN?").find(text[0]) == std::string::npos))
      failRecord(where + "\"" + value + "\" is not a logical value");
    return putRawField(field, text);
  }
  default:
    putRawField(field, Utf8ToCodePage(value, TCodePage::cpWindows));
  }
}

void TDbfTable::SetFieldAsInteger(int field, int64_t value) {
  SetFieldAsString(field, std::to_string(value));
}

void TDbfTable::SetFieldAsFloat(int field, double value) {
  checkActive();
  checkField(field);
  const TDbfField& f = FFields[static_cast<size_t>(field)];
  // Types other than numbers take the shortest text of the value and go through the checks of
  // SetFieldAsString.
  if (f.Type != 'N' && f.Type != 'F') {
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return SetFieldAsString(field, ec == std::errc() ? std::string(buffer, end) : "");
  }
  checkEditing();
  // Formatted straight from the double, so the decimals of the field decide the rounding. NaN and
  // infinity give no text and end in the error below.
  const std::optional<std::string> stored = FormatDbfNumber(value, f.Width, f.Decimals);
  if (!stored) failRecord("field \"" + f.Name + "\": the value does not fit the width");
  putRawField(field, *stored);
}

void TDbfTable::SetFieldNull(int field) {
  checkActive();
  checkField(field);
  checkEditing();
  putRawField(field, "");
}

} // namespace kuv
