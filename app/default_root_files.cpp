// The program's default root: the files a fresh root folder receives.
#include "app/default_root_files.h"

#include "exchange/dired_kinds.h"
#include "model/store_tools.h"

namespace kuv {

namespace {

// One kind of the catalogue.
struct TKind {
  char Type; // L line, B point, P area
  int32_t Code;
  int32_t Colour;
  int32_t Symbol;
  const char* Name;
};

// The kinds of the default catalogue: the lines, points and areas of the forest plan and the
// cadastre drawn with the root's colour codes (13 black, 6 brown, 8 blue, 11 red, 9 green,
// 10 cyan, 14 yellow) and line symbols (linzn.txt); the first line kind is the one new lines
// take until the user chooses another.
const TKind kKinds[] = {
    {'L', 1, 13, 1007, "Hranice porostní skupiny"},
    {'L', 2, 13, 10602, "Hranice dílce"},
    {'L', 3, 13, 10592, "Hranice oddělení"},
    {'L', 4, 13, 1001, "Hranice lesa"},
    {'L', 5, 13, 1006, "Hranice LHC"},
    {'L', 6, 6, 1003, "Lesní cesta"},
    {'L', 7, 13, 1002, "Silnice"},
    {'L', 8, 13, 1004, "Pěšina"},
    {'L', 9, 8, 1005, "Vodní tok"},
    {'L', 10, 11, 17350, "Hranice parcely"},
    {'L', 11, 13, 15640, "Hranice katastrálního území"},
    {'L', 12, 13, 1008, "Hranice vlastnictví"},
    {'B', 101, 13, 1022, "Bod"},
    {'B', 102, 11, 1022, "Lomový bod hranice"},
    {'P', 201, 9, 0, "Porostní skupina"},
    {'P', 202, 14, 0, "Parcela"},
    {'P', 203, 10, 0, "Vodní plocha"},
};

// The symbol kinds "Znacky_DBF": the catalogue of kinds that the line and point dialogs of the
// editors offer, and whose colour and symbol new lines and points take.
bool writeSymbolKinds(const std::string& path) {
  auto* kinds = new TDiredDruhy;
  kinds->SetName("Znacky_DBF");
  for (const TKind& k : kKinds) {
    auto* kind = new TDiredDruh;
    kind->SetName(k.Name);
    kind->FKOD = k.Code;
    kind->FBarva = k.Colour;
    kind->FZnacka = k.Symbol;
    kind->FTyp = k.Type;
    TDiredDruhCollection* list = k.Type == 'L'   ? kinds->GetL()
                                 : k.Type == 'B' ? kinds->GetB()
                                                 : kinds->GetP();
    list->AddElement(kind);
  }
  TSave* saver = TSave::CreateAll(path);
  saver->SetInput(kinds);
  bool written = true;
  try {
    saver->DoIt();
  } catch (...) {
    written = false;
  }
  delete saver;
  DestroyElement(kinds);
  return written;
}

} // namespace

const std::vector<TDefaultFile>& DefaultRootFiles() {
  static const std::vector<TDefaultFile> files = [] {
    std::vector<TDefaultFile> all = EmbeddedDefaultRootFiles();
    all.push_back({"KUV/Zn.nel", {}, &writeSymbolKinds});
    return all;
  }();
  return files;
}

} // namespace kuv
