// The cadastre exchange file (VFK): its lines, blocks and values, decoded to UTF-8.
#include "cadastre/vfk_reader.h"

#include "platform/code_pages.h"
#include "platform/exceptions.h"
#include "platform/file_io.h"
#include "platform/locale_text.h"

#include <charconv>
#include <limits>
#include <utility>

namespace kuv {

namespace {

// The byte 0xA4 is the currency sign in both ISO 8859-2 and Windows-1250, so the mark can be found
// before a line is decoded.
constexpr unsigned char vfkContinuation = 0xA4;
// Past this many problems a file only counts them.
constexpr size_t vfkProblemLimit = 100;

bool vfkIsAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

} // namespace

std::string TVfkProblem::Text() const {
  if (Line > 0) return FileName + ":" + std::to_string(Line) + ": " + Message;
  return FileName + ": " + Message;
}

TVfkReader::TVfkReader(std::string fileName) : FFileName(std::move(fileName)) {}

// Once the list holds 100 entries a problem is only counted, and FinishProblems turns the count
// into one note: 130 problems in a first reading leave 100 messages and a note of 30 more.
void TVfkReader::AddProblem(int64_t line, std::string message) {
  if (FProblems.size() >= vfkProblemLimit) {
    ++FSuppressed;
    return;
  }
  FProblems.push_back({FFileName, line, std::move(message)});
}

void TVfkReader::FinishProblems() {
  // Appended directly, since AddProblem would find the list full and count the note itself as
  // suppressed.
  if (FSuppressed > 0)
    FProblems.push_back(
        {FFileName, 0, std::to_string(FSuppressed) + " dalších problémů se nevypisuje"});
  FSuppressed = 0;
}

bool TVfkReader::ReadFile(const TLineHandler& onLine) {
  std::string bytes;
  bool found = false;
  try {
    found = ReadWholeFile(FFileName, bytes);
  } catch (const ENelpa& e) {
    AddProblem(0, e.what());
    return false;
  }
  if (!found) {
    AddProblem(0, "the file does not exist");
    return false;
  }
  Read(bytes, onLine);
  return true;
}

void TVfkReader::ReadUtf8(std::string_view text, const TLineHandler& onLine) {
  FUtf8 = true;
  Read(text, onLine);
  FUtf8 = false;
}

void TVfkReader::Read(std::string_view bytes, const TLineHandler& onLine) {
  FTaggedLines = 0;
  if (bytes.empty()) {
    AddProblem(0, "soubor je prázdný");
    FinishProblems();
    return;
  }
  std::string joined; // a line continued over several physical lines
  int64_t number = 0;
  int64_t joinedStart = 0;
  size_t pos = 0;
  while (pos < bytes.size()) {
    // CR LF is taken as one line end below, or the line numbers in problems would run ahead; a
    // lone CR or LF also ends a line.
    size_t end = bytes.find_first_of("\r\n", pos);
    const bool lastLine = end == std::string_view::npos;
    if (lastLine) end = bytes.size();
    std::string_view physical = bytes.substr(pos, end - pos);
    ++number;
    pos = end;
    if (pos < bytes.size()) {
      if (bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n')
        pos += 2;
      else
        ++pos;
    }
    // The mark is one byte in the file's page, two in UTF-8 text.
    const size_t mark = FUtf8 ? 2 : 1;
    // In UTF-8 the byte 0xA4 also ends other characters, such as "ä" (C3 A4), so the byte before
    // it must be C2 as well.
    const bool continues =
        physical.size() >= mark && static_cast<unsigned char>(physical.back()) == vfkContinuation &&
        (!FUtf8 || static_cast<unsigned char>(physical[physical.size() - 2]) == 0xC2);
    if (continues) {
      if (joined.empty()) joinedStart = number;
      joined.append(physical.substr(0, physical.size() - mark));
      if (!lastLine && pos < bytes.size()) continue;
      AddProblem(number, "řádek pokračuje za koncem souboru");
      HandleLine(joined, joinedStart, onLine);
      joined.clear();
      continue;
    }
    if (!joined.empty()) {
      joined.append(physical);
      HandleLine(joined, joinedStart, onLine);
      joined.clear();
    } else {
      HandleLine(physical, number, onLine);
    }
  }
  if (FTaggedLines == 0)
    AddProblem(0, "žádný řádek nezačíná značkou (\"&H\", \"&B\" nebo \"&D\"): není to výměnný "
                  "soubor katastru");
  FinishProblems();
}

void TVfkReader::HandleLine(std::string_view raw, int64_t number, const TLineHandler& onLine) {
  if (raw.size() < 2 || raw[0] != '&') return;
  const char kind = raw[1];
  if (kind != 'H' && kind != 'B' && kind != 'D' && kind != 'K') return;
  ++FTaggedLines;
  if (kind == 'K') return; // the end mark
  std::string_view text = raw;
  // Plain ASCII reads the same in ISO 8859-2, so such a line is used without a copy. Otherwise
  // text points into FDecoded, which must stay unchanged until the fields are cut.
  if (!FUtf8 && (FCodePage == TVfkCodePage::Windows1250 || !vfkIsAscii(raw))) {
    FDecoded = CodePageToUtf8(raw, FCodePage == TVfkCodePage::Windows1250 ? TCodePage::cpWindows
                                                                          : TCodePage::cpISO8859_2);
    text = FDecoded;
  }
  // One object serves line after line, so a handler must copy what it wants to keep before it
  // returns.
  TVfkLine& line = FLine;
  line.Number = number;
  line.Kind = kind;
  line.Fields.clear();
  size_t tagEnd = text.find(';');
  if (tagEnd == std::string_view::npos) tagEnd = text.size();
  line.FullTag.assign(text.substr(0, tagEnd));
  line.Tag.assign(text.substr(2, tagEnd - 2));
  if (tagEnd < text.size()) {
    std::string field;
    bool quoted = false;
    for (size_t i = tagEnd + 1; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '"') {
        // Two quotes inside a quoted value give one, while the outer quotes stay: "a""b;c" becomes
        // the single field "a"b;c", from which VfkUnquote makes a"b;c.
        if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
          field.push_back('"');
          ++i;
          continue;
        }
        quoted = !quoted;
        field.push_back('"');
      } else if (c == ';' && !quoted) {
        line.Fields.push_back(std::move(field));
        field.clear();
      } else {
        field.push_back(c);
      }
    }
    if (quoted) AddProblem(number, "hodnota v uvozovkách není na konci řádku uzavřena");
    // No ";" follows the last field, so it is added here, even when empty: "&DPAR;1;" has the
    // fields "1" and "".
    line.Fields.push_back(std::move(field));
  }
  // This line is decoded already, so the page it names applies from the next line on.
  if (kind == 'H' && line.Tag == "CODEPAGE" && !line.Fields.empty()) {
    const std::string_view page = VfkUnquote(line.Fields[0]);
    if (AsciiSameText(page, "EE8MSWIN1250"))
      FCodePage = TVfkCodePage::Windows1250;
    else if (AsciiSameText(page, "WE8ISO8859P2"))
      FCodePage = TVfkCodePage::Iso88592;
    else
      AddProblem(number,
                 "neznámé kódování \"" + std::string(page) +
                     "\" (očekává se WE8ISO8859P2 nebo EE8MSWIN1250); čte se jako ISO 8859-2");
  }
  onLine(line);
}

void TVfkBlock::Define(const TVfkLine& line) {
  FColumns.clear();
  FDefined = true;
  FColumns.reserve(line.Fields.size());
  for (const std::string& field : line.Fields) {
    const size_t blank = field.find(' ');
    FColumns.push_back(field.substr(0, blank));
  }
}

// Of two columns with the same name the first is found. The -1 may go straight to Value, which
// answers it with an empty text.
int TVfkBlock::Column(std::string_view name) const {
  for (size_t i = 0; i < FColumns.size(); ++i)
    if (AsciiSameText(FColumns[i], name)) return static_cast<int>(i);
  return -1;
}

// The view points into the line's own fields; for a line received from TVfkReader it must not be
// kept after the handler returns.
std::string_view TVfkBlock::Value(const TVfkLine& line, int column) {
  if (column < 0 || static_cast<size_t>(column) >= line.Fields.size()) return {};
  return line.Fields[static_cast<size_t>(column)];
}

std::string_view VfkUnquote(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    return value.substr(1, value.size() - 2);
  return value;
}

// Reading stops at the first character that is not a digit, so "12,5" gives 12. Text without
// digits gives 0, which the caller cannot tell from a real zero.
int64_t VfkInteger(std::string_view value) {
  size_t i = 0;
  while (i < value.size() && value[i] == ' ') ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == '-' || value[i] == '+')) {
    negative = value[i] == '-';
    ++i;
  }
  uint64_t result = 0;
  constexpr uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  bool any = false;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    any = true;
    result = result * 10 + static_cast<uint64_t>(value[i] - '0');
    if (result > limit) result = limit;
  }
  if (!any) return 0;
  const auto magnitude = static_cast<int64_t>(result);
  return negative ? -magnitude : magnitude;
}

double VfkFloat(std::string_view value) {
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  if (value.empty() || value.size() > 64) return 0;
  char buffer[64];
  size_t n = 0;
  size_t start = 0;
  // from_chars accepts a leading minus but no plus, so the plus is skipped.
  if (value[0] == '+') start = 1;
  for (size_t i = start; i < value.size(); ++i) buffer[n++] = value[i] == ',' ? '.' : value[i];
  double result = 0;
  const auto [end, error] = std::from_chars(buffer, buffer + n, result);
  // The whole text must be used up: "12,5" is read as 12.5, but "1.234,5" turns into "1.234.5",
  // where parsing stops at the second point and the result is 0.
  if (error != std::errc() || end != buffer + n) return 0;
  return result;
}

} // namespace kuv
