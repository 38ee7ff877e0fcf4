// TCteniParametru: reads a keyword definition file as a stream of comment, section and
// parameter lines.
#include "symbology/parameter_file.h"

#include "model/text_line_reader.h"
#include "platform/code_pages.h"
#include "platform/exceptions.h"
#include "platform/file_io.h"
#include "platform/paths.h"

namespace kuv {

namespace {

// Only the blank and NUL count as blanks here; a tab stays.
std::string trimBlanks(const std::string& text) {
  size_t from = 0, to = text.size();
  while (from < to && (text[from] == ' ' || text[from] == '\0')) ++from;
  while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\0')) --to;
  return text.substr(from, to - from);
}

std::string upperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// DejRadek cuts the value to this length before trimming it, so blanks right after "=" use up part
// of the 250.
constexpr int32_t kMaxValueLength = 250;

} // namespace

TCteniParametru::TCteniParametru(const std::string& JmSouboru, bool& OKej) {
  OKej = false;
  if (JmSouboru.empty()) return;
  std::string bytes;
  try {
    OKej = ReadWholeFile(ResolvePath(JmSouboru), bytes);
  } catch (const ENelpa&) {
    OKej = false;
  }
  if (OKej) {
    FOpen = true;
    CisloRadku = 1;
    FLines = SplitTextLines(CodePageToUtf8(bytes, TCodePage::cpWindows));
    // A file without lines counts as a failure for OKej, but FOpen stays true, so DejRadek on it
    // does not raise; it reports an empty last line.
    if (FLines.empty()) {
      OKej = false;
    } else {
      Radek = FLines[0];
      FNext = 1;
    }
  }
  SouborOK = OKej;
  ChybaParametru = false;
}

void TCteniParametru::DejRadek(bool& JeToParametr, bool& JeToInfo, bool& PosledniRadek,
                               std::string& NazevParametru, std::string& HodnotaParametru) {
  if (!FOpen) throw ENelpa("File not open");
  // The count moves on before the held line is classified: after the first call it is 2, the
  // number of the line then held ahead.
  ++CisloRadku;
  // Tested before FNext moves on at the end. With three lines FNext is 1, 2 and 3 on the three
  // calls, so only the third meets 3 >= 3.
  PosledniRadek = FNext >= FLines.size();
  JeToParametr = false;
  JeToInfo = false;
  NazevParametru.clear();
  HodnotaParametru.clear();
  const std::string line = trimBlanks(Radek);
  if (!line.empty() && line[0] != ';') {
    TCtiRadekClass r(line);
    if (line[0] == '[') {
      JeToInfo = true;
      r.StepVp();
      std::string name = trimBlanks(upperAscii(r.DejStringPoZnak(U']')));
      // A name may hold a bracketed part of its own: "[a[1]]" is first read up to the inner "]" as
      // "A[1", then the step over it and the second read give "A[1]".
      if (name.find('[') != std::string::npos) {
        r.StepVp();
        name += "]" + trimBlanks(upperAscii(r.DejStringPoZnak(U']')));
      }
      HodnotaParametru = name;
    } else {
      JeToParametr = true;
      NazevParametru = trimBlanks(upperAscii(r.DejStringPoZnak(U'=')));
      // Without "=" the line is still a parameter, with an empty value.
      if (r.AktualniZnak() == U'=') {
        r.StepVp();
        HodnotaParametru = trimBlanks(r.DejString(kMaxValueLength));
      }
    }
    // Comment and empty lines skip this, so the typed readers go on answering for the last section
    // or parameter line.
    Hodnota = HodnotaParametru;
  }
  if (FNext < FLines.size())
    Radek = FLines[FNext++];
  else
    Radek.clear();
}

bool TCteniParametru::DejBooleanParametr() const {
  if (Hodnota.empty()) return false;
  switch (Hodnota[0]) {
  case '1':
  case 'A':
  case 'a':
  case 'J':
  case 'j':
  case 'T':
  case 't':
  case 'Y':
  case 'y':
    return true;
  default:
    return false;
  }
}

// Each numeric read sets the error flag anew, so the flag tells of the latest read alone. It also
// sets a failed read apart from a real 0.
int32_t TCteniParametru::DejLongIntParametr() {
  TCtiRadekClass r(Hodnota);
  const int32_t value = r.DejLongInt();
  ChybaParametru = r.ChybaCteni;
  return ChybaParametru ? 0 : value;
}

double TCteniParametru::dejCislo(bool real48) {
  TCtiRadekClass r(Hodnota);
  double value = 0;
  try {
    value = real48 ? r.DejReal() : r.DejExtended();
    ChybaParametru = r.ChybaCteni;
  } catch (const EOverflow&) {
    // A number beyond the real's range is as unreadable as any other.
    ChybaParametru = true;
  }
  return ChybaParametru ? 0 : value;
}

double TCteniParametru::DejRealParametr() { return dejCislo(true); }
double TCteniParametru::DejExtendedParametr() { return dejCislo(false); }

} // namespace kuv
