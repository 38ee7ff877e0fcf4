// 8-bit code pages, text-file encodings (BOM) and the splitting of text into lines.
#include "platform/code_pages.h"

#include <algorithm>
#include <array>

#include "platform/utf8.h"

namespace kuv {

namespace {

// The code points of bytes 0x80..0xFF. Made from the public charmaps CP1250,
// IBM852, ISO-8859-2 and IBM437; bytes a charmap leaves out stand for
// themselves (U+0080..U+00FF).
using TUpperHalf = std::array<char16_t, 128>;

// The position in the array is the byte minus 0x80, so the order of the entries is the mapping
// itself. Byte 0x8A is entry 10 and gives 0x0160. The gaps at 0x81, 0x83, 0x88, 0x90 and 0x98 hold
// their own value, which lets those bytes come back unchanged from UTF-8.
constexpr TUpperHalf kWindows1250 = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179, // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9, // F8
};

constexpr TUpperHalf kCP852 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7, // 80
    0x0142, 0x00EB, 0x0150, 0x0151, 0x00EE, 0x0179, 0x00C4, 0x0106, // 88
    0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A, // 90
    0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D, // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0104, 0x0105, 0x017D, 0x017E, // A0
    0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB, // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A, // B0
    0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510, // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103, // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, // C8
    0x0111, 0x0110, 0x010E, 0x00CB, 0x010F, 0x0147, 0x00CD, 0x00CE, // D0
    0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580, // D8
    0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161, // E0
    0x0154, 0x00DA, 0x0155, 0x0170, 0x00FD, 0x00DD, 0x0163, 0x00B4, // E8
    0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8, // F0
    0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0, // F8
};

// The first 32 entries equal their byte, so 0x80..0x9F pass straight through as control codes. The
// letters start with byte 0xA1.
constexpr TUpperHalf kISO8859_2 = {
    0x0080, 0x0081, 0x0082, 0x0083, 0x0084, 0x0085, 0x0086, 0x0087, // 80
    0x0088, 0x0089, 0x008A, 0x008B, 0x008C, 0x008D, 0x008E, 0x008F, // 88
    0x0090, 0x0091, 0x0092, 0x0093, 0x0094, 0x0095, 0x0096, 0x0097, // 90
    0x0098, 0x0099, 0x009A, 0x009B, 0x009C, 0x009D, 0x009E, 0x009F, // 98
    0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7, // A0
    0x00A8, 0x0160, 0x015E, 0x0164, 0x0179, 0x00AD, 0x017D, 0x017B, // A8
    0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7, // B0
    0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C, // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9, // F8
};

constexpr TUpperHalf kCP437 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0, // F8
};
// Each page's upper half in UTF-8 and sorted by code point for the way back,
// both made at compile time.
struct TEncoded {
  // Two or three bytes: a char16_t from 0x80 up needs no more, and ASCII is not in these tables.
  // The bytes have no terminating zero, so readers must go by this length.
  unsigned char length;
  char bytes[3];
};

struct TReverse {
  // The sort key of the reverse table, which byteOf searches by halving.
  char16_t codePoint;
  unsigned char byte;
};

struct TPageTables {
  // Indexed by the byte minus 0x80, in page order, unlike the reverse table, which is in code
  // point order.
  std::array<TEncoded, 128> utf8;
  std::array<TReverse, 128> reverse;
};

constexpr TPageTables makeTables(const TUpperHalf& half) {
  TPageTables t{};
  for (size_t i = 0; i < 128; ++i) {
    char32_t cp = half[i];
    TEncoded& e = t.utf8[i];
    // Below 0x800 a code point fits the 5 + 6 payload bits of two bytes: 0x0160 gives C5 A0. A
    // one-byte case is not needed, since each entry of a half is 0x80 or more.
    if (cp < 0x800) {
      e.length = 2;
      e.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
      e.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      e.length = 3;
      // Three bytes carry 4 + 6 + 6 bits, enough for any char16_t: 0x20AC gives E2 82 AC.
      e.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
      e.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      e.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
    }
    // The original byte is kept beside the code point, because the sort below destroys the link
    // between position and byte.
    t.reverse[i] = {half[i], static_cast<unsigned char>(0x80 + i)};
  }
  // byteOf relies on this ascending order; with an unsorted table its binary search would miss
  // characters the page has.
  std::sort(t.reverse.begin(), t.reverse.end(),
            [](const TReverse& a, const TReverse& b) { return a.codePoint < b.codePoint; });
  return t;
}

constexpr const TUpperHalf* kHalves[] = {&kWindows1250, &kCP852, &kISO8859_2, &kCP437};
constexpr TPageTables kTables[] = {makeTables(kWindows1250), makeTables(kCP852),
                                   makeTables(kISO8859_2), makeTables(kCP437)};

const TPageTables& tablesOf(TCodePage cp) { return kTables[static_cast<size_t>(cp)]; }

// The byte that stands for cp in the page, or -1.
int byteOf(char32_t cp, const TPageTables& t) {
  // ASCII is the same in each page and is absent from the reverse table, so it has to be answered
  // before the search.
  if (cp < 0x80) return static_cast<int>(cp);
  // The comparison is made in char32_t, so a code point above 0xFFFF is not cut down to a 16-bit
  // value that happens to be in the page.
  auto it = std::lower_bound(t.reverse.begin(), t.reverse.end(), cp,
                             [](const TReverse& r, char32_t c) { return r.codePoint < c; });
  // The search gives the first entry not below cp, which may be a different character or, for a cp
  // above all entries, the end. The end has to be tested first, before the entry is read.
  if (it == t.reverse.end() || it->codePoint != cp) return -1;
  return it->byte;
}

void appendUtf16Bytes(std::string& out, char16_t unit, bool bigEndian) {
  // The unit 0x010C splits into 01 and 0C. Little-endian output is then 0C 01, big-endian 01 0C.
  char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
  out.push_back(bigEndian ? high : low);
  out.push_back(bigEndian ? low : high);
}

} // namespace

char32_t CodePageCharacter(unsigned char b, TCodePage cp) {
  // The table starts at 0x80, so a lower byte must return here, or the subtraction below would
  // give a negative index.
  if (b < 0x80) return b;
  return (*kHalves[static_cast<size_t>(cp)])[b - 0x80];
}

std::string CodePageToUtf8(std::string_view bytes, TCodePage cp) {
  const TPageTables& t = tablesOf(cp);
  std::string out;
  // A guess for text that is mostly ASCII. Text with more accented letters just makes the string
  // grow.
  out.reserve(bytes.size() + bytes.size() / 4);
  size_t i = 0;
  while (i < bytes.size()) {
    // Copy a run of ASCII bytes at once.
    size_t runEnd = i;
    while (runEnd < bytes.size() && static_cast<unsigned char>(bytes[runEnd]) < 0x80) ++runEnd;
    // The run is empty when two bytes of the upper half follow each other, and then nothing is
    // appended.
    out.append(bytes.data() + i, runEnd - i);
    i = runEnd;
    // Text that ends in ASCII leaves i at the end here, where reading bytes[i] would be out of
    // range.
    if (i == bytes.size()) break;
    // The run stopped at a byte of 0x80 or more, so the index lies in 0..127.
    const TEncoded& e = t.utf8[static_cast<unsigned char>(bytes[i]) - 0x80];
    out.append(e.bytes, e.length);
    ++i;
  }
  return out;
}

std::string Utf8ToCodePage(std::string_view utf8, TCodePage cp, char replacement) {
  const TPageTables& t = tablesOf(cp);
  std::string out;
  // Each character takes at least one byte of UTF-8 and gives exactly one byte, so the output
  // cannot outgrow this reservation.
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    // A malformed byte decodes as U+FFFD, which no page has.
    int b = byteOf(Utf8Next(utf8, pos), t);
    out.push_back(b < 0 ? replacement : static_cast<char>(b));
  }
  return out;
}

TTextEncoding DetectBom(std::string_view bytes, size_t* bomLength) {
  // The result when no mark matches, which includes an empty file and one too short to hold a
  // mark.
  TTextEncoding encoding = TTextEncoding::Ansi;
  size_t length = 0;
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    encoding = TTextEncoding::Utf8;
    length = 3;
  } else if (bytes.starts_with("\xFF\xFE")) {
    encoding = TTextEncoding::Utf16LE;
    length = 2;
  } else if (bytes.starts_with("\xFE\xFF")) {
    encoding = TTextEncoding::Utf16BE;
    length = 2;
  }
  if (bomLength) *bomLength = length;
  return encoding;
}

std::string DecodeTextFileBytes(std::string_view bytes) {
  size_t bom;
  TTextEncoding encoding = DetectBom(bytes, &bom);
  // The mark goes before the bytes are decoded, otherwise it would appear in the text as U+FEFF.
  // For Ansi the length is 0 and nothing is removed.
  bytes.remove_prefix(bom);
  switch (encoding) {
  case TTextEncoding::Ansi:
    return CodePageToUtf8(bytes, TCodePage::Windows1250);
  case TTextEncoding::Utf8:
    // The bytes are copied as they are, so malformed UTF-8 in the file reaches the caller.
    return std::string(bytes);
  case TTextEncoding::Utf16LE:
  case TTextEncoding::Utf16BE: {
    bool bigEndian = encoding == TTextEncoding::Utf16BE;
    // All units are collected before the conversion, because a character above U+FFFF is spread
    // over two of them and can be put together only when both are at hand.
    std::u16string units;
    units.reserve(bytes.size() / 2 + 1);
    // Testing i + 1 keeps the pair inside the data and leaves an odd last byte over for the check
    // after the loop.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      auto first = static_cast<unsigned char>(bytes[i]);
      auto second = static_cast<unsigned char>(bytes[i + 1]);
      // The bytes 0C 01 give 0x010C when little-endian and 0x0C01 when big-endian.
      units.push_back(
          static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first));
    }
    if (bytes.size() % 2) units.push_back(static_cast<char16_t>(kReplacementCharacter));
    return Utf16ToUtf8(units);
  }
  }
  return {};
}

std::string EncodeTextFileBytes(std::string_view utf8, TTextEncoding encoding) {
  switch (encoding) {
  case TTextEncoding::Ansi:
    return Utf8ToCodePage(utf8, TCodePage::Windows1250);
  case TTextEncoding::Utf8:
    // The mark is put in front without a look at the text, so the caller passes text that does not
    // start with one.
    return "\xEF\xBB\xBF" + std::string(utf8);
  case TTextEncoding::Utf16LE:
  case TTextEncoding::Utf16BE: {
    bool bigEndian = encoding == TTextEncoding::Utf16BE;
    std::string out;
    // Two bytes for the mark and at most two per UTF-8 byte: one byte gives at most one unit, and
    // the four bytes of a character above U+FFFF give two.
    out.reserve(2 + utf8.size() * 2);
    // Writing U+FEFF in the chosen byte order yields FF FE or FE FF, the very marks that DetectBom
    // looks for.
    appendUtf16Bytes(out, 0xFEFF, bigEndian);
    for (char16_t unit : Utf8ToUtf16(utf8)) appendUtf16Bytes(out, unit, bigEndian);
    return out;
  }
  }
  return {};
}

std::string EncodeAnsiText(std::string_view utf8) {
  return Utf8ToCodePage(utf8, TCodePage::Windows1250);
}

std::vector<std::string> SplitTextLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    // Without a further break the rest of the text is the last line.
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(pos, end - pos));
    pos = end;
    // CR and then LF are each skipped once, in this order, so CR LF counts as one break.
    // "a\r\n\nb" gives "a", "" and "b", while LF followed by CR is two breaks.
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
  }
  return lines;
}

// --- the Czech and Slovak letters --------------------------------------------------------------

namespace {

// Must equal the number of enumerators in TCzechLetterColumn, as their values index the rows
// directly.
constexpr int kColumns = 5;

// The 38 accented letters, one row each, in the columns of TCzechLetterColumn.
constexpr unsigned char kCzechLetters[38][kColumns] = {
    {0xC1, 0xC1, 0x8F, 0xB5, 'A'}, {0xC9, 0xC9, 0x90, 0x90, 'E'}, {0xCD, 0xCD, 0x8B, 0xD6, 'I'},
    {0xC5, 0xC5, 0x8A, 0x91, 'L'}, {0xD3, 0xD3, 0x95, 0xE0, 'O'}, {0xC0, 0xC0, 0xAB, 0xE8, 'R'},
    {0xDA, 0xDA, 0x97, 0xE9, 'U'}, {0xDD, 0xDD, 0x9D, 0xED, 'Y'}, {0xE1, 0xE1, 0xA0, 0xA0, 'a'},
    {0xE9, 0xE9, 0x82, 0x82, 'e'}, {0xED, 0xED, 0xA1, 0xA1, 'i'}, {0xE5, 0xE5, 0x8D, 0x92, 'l'},
    {0xF3, 0xF3, 0xA2, 0xA2, 'o'}, {0xE0, 0xE0, 0xAA, 0xEA, 'r'}, {0xFA, 0xFA, 0xA3, 0xA3, 'u'},
    {0xFD, 0xFD, 0x98, 0xEC, 'y'}, {0xC8, 0xC8, 0x80, 0xAC, 'C'}, {0xCF, 0xCF, 0x85, 0xD2, 'D'},
    {0xCC, 0xCC, 0x89, 0xB7, 'E'}, {0xBC, 0xA5, 0x9C, 0x95, 'L'}, {0xD2, 0xD2, 0xA5, 0xD5, 'N'},
    {0xD6, 0xD6, 0x99, 0x99, 'O'}, {0xD8, 0xD8, 0x9E, 0xFC, 'R'}, {0x8A, 0xA9, 0x9B, 0xE6, 'S'},
    {0x8D, 0xAB, 0x86, 0x9B, 'T'}, {0xD9, 0xD9, 0xA6, 0xDE, 'U'}, {0x8E, 0xAE, 0x92, 0xA6, 'Z'},
    {0xE8, 0xE8, 0x87, 0x9F, 'c'}, {0xEF, 0xEF, 0x83, 0xD4, 'd'}, {0xEC, 0xEC, 0x88, 0xD8, 'e'},
    {0xF2, 0xF2, 0xA4, 0xE5, 'n'}, {0xF6, 0xF6, 0x94, 0x94, 'o'}, {0xF8, 0xF8, 0xA9, 0xFD, 'r'},
    {0x9A, 0xB9, 0xA8, 0xE7, 's'}, {0x9D, 0xBB, 0x9F, 0x9C, 't'}, {0xF9, 0xF9, 0x96, 0x85, 'u'},
    {0x9E, 0xBE, 0x91, 0xA7, 'z'}, {0xBE, 0xB5, 0x8C, 0x96, 'l'},
};

// Per column: which bytes occur in it.
struct TLetterMembership {
  std::array<std::array<bool, 256>, kColumns> in{};
  // Runs at compile time and marks each byte of the letter table under its column, so
  // IsCzechLetterByte is one lookup instead of a walk over 38 rows. In the Ascii column 'E' is
  // marked and 'B' is not.
  constexpr TLetterMembership() {
    for (const auto& row : kCzechLetters)
      for (int c = 0; c < kColumns; ++c) in[c][row[c]] = true;
  }
};
constexpr TLetterMembership kLetterMembership;

} // namespace

bool IsCzechLetterByte(unsigned char b, TCzechLetterColumn column) {
  return kLetterMembership.in[static_cast<int>(column)][b];
}

std::string ConvertCzechLetters(std::string_view bytes, TCzechLetterColumn from,
                                TCzechLetterColumn to) {
  const int f = static_cast<int>(from), t = static_cast<int>(to);
  std::array<unsigned char, 256> map{};
  std::array<bool, 256> mapped{};
  for (const auto& row : kCzechLetters)
    if (!mapped[row[f]]) {
      // The first row with a given source byte wins. This matters from Ascii, where 'E' stands in
      // two rows: to Win1250 it becomes 0xC9 from the earlier row and not 0xCC.
      mapped[row[f]] = true;
      map[row[f]] = row[t];
    }
  std::string out(bytes);
  for (char& c : out) {
    auto b = static_cast<unsigned char>(c);
    // Each byte is looked up once, so results are not converted again. From Kamenicky to CP852,
    // 0x8A becomes 0x91 and stays so, although 0x91 is itself a Kamenicky letter that maps to
    // 0xA7.
    if (mapped[b]) c = static_cast<char>(map[b]);
  }
  return out;
}

} // namespace kuv
