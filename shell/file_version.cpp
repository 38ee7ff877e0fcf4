// Reading the version record out of an ELF file's section table, without loading the file.
#include "shell/file_version.h"

#include "platform/paths.h"

#include <charconv>
#include <cstring>
#include <fstream>
#include <vector>

namespace kuv {

namespace {

// Where the record lies in the file; size 0 when the file has none.
struct TSectionPlace {
  uint64_t offset = 0;
  uint64_t size = 0;
};

// Clears the stream first because an earlier short read leaves the fail bit set, and the seek
// would then do nothing. False means fewer bytes than T needs were there, with value partly filled
// at most.
template <class T> bool readAt(std::ifstream& in, uint64_t offset, T& value) {
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(reinterpret_cast<char*>(&value), sizeof value);
  return static_cast<size_t>(in.gcount()) == sizeof value;
}

// The place of the version section of a 64-bit little-endian ELF file.
TSectionPlace findSection(std::ifstream& in) {
  // Mirrors the ELF64 header byte for byte. Natural alignment leaves no padding (24 + 24 + 16 =
  // 64), and the assertion below catches a change that breaks this. Fields are read in the host's
  // byte order.
  struct {
    unsigned char ident[16];
    uint16_t type, machine;
    uint32_t version;
    uint64_t entry, phoff, shoff;
    uint32_t flags;
    uint16_t ehsize, phentsize, phnum, shentsize, shnum, shstrndx;
  } header;
  struct TSection {
    uint32_t name, type;
    uint64_t flags, addr, offset, size;
    uint32_t link, info;
    uint64_t addralign, entsize;
  };
  static_assert(sizeof header == 64 && sizeof(TSection) == 64);
  // The magic is split into two literals because the E of ELF would otherwise be taken as a
  // further digit of the hex escape. Class 2 is 64-bit and data 1 is little-endian. The last test
  // also refuses a file with no sections, since no index is below 0.
  if (!readAt(in, 0, header) ||
      std::memcmp(header.ident,
                  "\x7f"
                  "ELF",
                  4) != 0 ||
      header.ident[4] != 2 || header.ident[5] != 1 || header.shentsize != sizeof(TSection) ||
      header.shstrndx >= header.shnum)
    return {};
  TSection names;
  if (!readAt(in, header.shoff + uint64_t(header.shstrndx) * sizeof(TSection), names)) return {};
  // The count includes the terminating NUL, so 13 bytes are compared for a 12-character name and a
  // longer name that merely starts the same does not match.
  const size_t wanted = std::strlen(kVersionSectionName) + 1;
  for (uint16_t i = 0; i < header.shnum; ++i) {
    TSection section;
    if (!readAt(in, header.shoff + uint64_t(i) * sizeof(TSection), section)) return {};
    // A section's name is an offset into the string table; one that points past the table is
    // skipped, not treated as a broken file.
    if (section.name >= names.size) continue;
    std::string name(wanted, '\0');
    in.clear();
    in.seekg(static_cast<std::streamoff>(names.offset + section.name));
    in.read(name.data(), static_cast<std::streamsize>(wanted));
    // A name too close to the end of the file to be this one gives a short read; the search goes
    // on with the next section.
    if (in.gcount() != static_cast<std::streamsize>(wanted)) continue;
    if (std::memcmp(name.data(), kVersionSectionName, wanted) == 0)
      return {section.offset, section.size};
  }
  return {};
}

// The whole text must be digits of the base: "12a", " 12", "-1", an empty text and a value over 32
// bits are refused.
bool parseNumber(std::string_view text, uint32_t& value, int base) {
  if (text.empty()) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end == text.data() + text.size();
}

// Strips spaces at both ends and a carriage return at the end, so records with CRLF line ends read
// the same.
std::string trimmed(std::string_view text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return std::string(text);
}

struct TLanguageName {
  uint16_t id;
  const char* name;
};
constexpr TLanguageName kLanguages[] = {
    {0x0000, "Language Neutral"},
    {0x0405, "Czech"},
    {0x0407, "German (Germany)"},
    {0x0409, "English (United States)"},
    {0x0809, "English (United Kingdom)"},
    {0x041B, "Slovak"},
    {0x0415, "Polish"},
};

} // namespace

// A new object counts as failed, so the getters return 0 or empty until a file has been read.
TFileVersion::TFileVersion() { FError = "Empty FileName"; }

// Drops the data but leaves FError and FFileName alone, so a caller may set the error before or
// after it.
void TFileVersion::release() {
  FInfo.clear();
  FInfoSize = 0;
  for (uint16_t& part : FVersion) part = 0;
  FFlagsMask = FFlags = 0;
  FLanguage = FCharSet = 0;
}

void TFileVersion::SetFileName(const std::string& value) {
  FFileName = value;
  release();
  std::ifstream in(ResolvePath(value), std::ios::binary);
  // A file that cannot be opened ends like one without a record: size 0.
  TSectionPlace place = in ? findSection(in) : TSectionPlace{};
  if (place.size == 0) {
    FError = "InfoSize=0";
    return;
  }
  // A section that claims more bytes than the file holds is no record: it is
  // refused before anything is allocated for it.
  in.clear();
  in.seekg(0, std::ios::end);
  const uint64_t fileSize = static_cast<uint64_t>(std::max<std::streamoff>(in.tellg(), 0));
  // Compares by subtraction so that a huge offset plus size cannot wrap around; the first test
  // keeps the subtraction from going below 0. With 1000 bytes, offset 900 and size 200, 200 > 100
  // refuses the section.
  if (place.offset > fileSize || place.size > fileSize - place.offset) {
    FError = "No FileVersionInfo";
    return;
  }
  FInfoSize = static_cast<int32_t>(std::min<uint64_t>(place.size, INT32_MAX));
  std::string record(static_cast<size_t>(FInfoSize), '\0');
  in.clear();
  in.seekg(static_cast<std::streamoff>(place.offset));
  in.read(record.data(), FInfoSize);
  if (in.gcount() != FInfoSize) {
    FError = "No FileVersionInfo";
    release();
    return;
  }
  std::string_view rest(record);
  while (!rest.empty()) {
    size_t end = rest.find_first_of("\n");
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // A string literal in the section ends with a NUL, which would otherwise become part of the
    // last value.
    if (size_t nul = line.find('\0'); nul != std::string_view::npos) line = line.substr(0, nul);
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    // Splits at the first '=', so a value may itself contain one. For a repeated key the first
    // line wins.
    FInfo.emplace(trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1)));
  }
  auto fixed = FInfo.find("FixedFileVersion");
  if (fixed == FInfo.end() || fixed->second.empty()) {
    FError = "No FixedInfo";
    release();
    return;
  }
  std::string_view parts(fixed->second);
  int count = 0;
  bool good = true;
  while (good && count < 4) {
    size_t dot = parts.find('.');
    uint32_t number = 0;
    good = parseNumber(parts.substr(0, dot), number, 10) && number <= 0xFFFF;
    FVersion[count++] = static_cast<uint16_t>(number);
    parts = dot == std::string_view::npos ? std::string_view() : parts.substr(dot + 1);
    if (dot == std::string_view::npos) break;
  }
  uint32_t mask = 0, flags = 0;
  // An absent key is fine and leaves the value 0; a key that is present must hold a decimal
  // number.
  auto number = [&](const char* key, uint32_t& value) {
    auto it = FInfo.find(key);
    return it == FInfo.end() || parseNumber(it->second, value, 10);
  };
  if (!good || count != 4 || !parts.empty() || !number("FileFlagsMask", mask) ||
      !number("FileFlags", flags)) {
    FError = "Bad size of FixedInfo";
    release();
    return;
  }
  FFlagsMask = mask;
  FFlags = flags;
  // The fixed part is good, but the record counts as read only if the translation below parses
  // too.
  FError.clear();
  auto translation = FInfo.find("Translation");
  uint32_t language = 0, charSet = 0;
  const std::string& text = translation == FInfo.end() ? std::string() : translation->second;
  // The form is four hex digits, a space and four more, 9 characters in all; "0405" as the first
  // group gives Czech. The length test comes first so that text[4] exists.
  if (text.size() != 9 || text[4] != ' ' ||
      !parseNumber(std::string_view(text).substr(0, 4), language, 16) ||
      !parseNumber(std::string_view(text).substr(5), charSet, 16)) {
    FError = "No Language Info";
    release();
    return;
  }
  FLanguage = static_cast<uint16_t>(language);
  FCharSet = static_cast<uint16_t>(charSet);
}

uint16_t TFileVersion::GetMajorVersion() const { return FError.empty() ? FVersion[0] : 0; }
uint16_t TFileVersion::GetMinorVersion() const { return FError.empty() ? FVersion[1] : 0; }
uint16_t TFileVersion::GetRelease() const { return FError.empty() ? FVersion[2] : 0; }
uint16_t TFileVersion::GetBuild() const { return FError.empty() ? FVersion[3] : 0; }
uint32_t TFileVersion::GetFileFlagsMask() const { return FError.empty() ? FFlagsMask : 0; }
uint32_t TFileVersion::GetFileFlags() const { return FError.empty() ? FFlags : 0; }

// The id must match a table row exactly; there is no fallback to a related language.
std::string TFileVersion::GetLanguage() const {
  if (!FError.empty()) return {};
  for (const TLanguageName& language : kLanguages)
    if (language.id == FLanguage) return language.name;
  return "Unknown language";
}

std::string TFileVersion::InfoString(const std::string& Item) const {
  if (!FError.empty()) return {};
  auto it = FInfo.find(Item);
  if (it == FInfo.end()) return {};
  return it->second.empty() ? "No " + Item : it->second;
}

} // namespace kuv
