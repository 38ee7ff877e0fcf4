// The land-use change lists of the parcel list: three sheets of parcels whose land kind in the
// cadastre disagrees with the forest drawn on them, with the proposed land kind.
#include "cadastre/parcel_list.h"

#include "cadastre/cadastre_elements.h"
#include "cadastre/parcel_model.h"
#include "geometry/composite_geometries.h"
#include "geometry/geometry_elements.h"
#include "model/typed_values.h"
#include "platform/application.h"
#include "platform/locale_text.h"
#include "platform/number_text.h"
#include "platform/workbook.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace kuv {

namespace {

// Looks only at direct children and takes the first with the name. A null parent gives null, so
// callers need no check of their own.
TElement* kulturyChild(TEntity* parent, const std::string& name) {
  if (!parent) return nullptr;
  for (int i = 0; i < parent->Count(); ++i)
    if (TElement* child = parent->At(i); child && child->GetName() == name) return child;
  return nullptr;
}

std::string valueText(TElement* element) {
  auto* value = As<TTypeElement>(element);
  return value ? value->GetAsString() : std::string();
}

// The characters a cell shows (a vertical text is about two wide).
size_t shownWidth(const TWorkbookCell& cell) {
  if (cell.Rotation == 90 || cell.Rotation == kWorkbookStackedText) return 2;
  std::string text = cell.Text;
  if (cell.Kind == TWorkbookValueKind::Number) {
    char buffer[64];
    // The decimals come from the format's length: "0.0000" has 6 characters, less 2 for "0."
    // leaves 4, so 1.5 is measured as 1.5000. Any format not beginning with "0." is measured with
    // %g.
    const int decimals =
        cell.NumberFormat.rfind("0.", 0) == 0 ? static_cast<int>(cell.NumberFormat.size()) - 2 : -1;
    if (decimals >= 0)
      std::snprintf(buffer, sizeof buffer, "%.*f", decimals, cell.Number);
    else
      std::snprintf(buffer, sizeof buffer, "%g", cell.Number);
    text = buffer;
  }
  size_t width = 0;
  // Bytes of the form 10xxxxxx continue a character and are skipped, so "č." counts as 2 though it
  // takes 3 bytes.
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++width; // code points of UTF-8
  return width;
}

} // namespace

// Sets each column to its widest cell plus one. Rows count from one in top and FLastRow but from
// zero in the cell keys, hence the minus one. Callers pass 2 to keep the title in row 1 from
// widening column B; a column without cells in the range is left alone.
void TSoupisParcel::autoFitColumns(const std::string& first, const std::string& last, int32_t top) {
  TWorksheetData* s = sheet();
  int32_t r = 0, c1 = 0, c2 = 0;
  if (!s || !ParseCellName(first + "1", r, c1) || !ParseCellName(last + "1", r, c2)) return;
  std::map<int32_t, size_t> widest;
  for (const auto& [at, cell] : s->Cells)
    if (at.first >= top - 1 && at.first <= FLastRow - 1 && at.second >= c1 && at.second <= c2)
      widest[at.second] = std::max(widest[at.second], shownWidth(cell));
  for (const auto& [column, width] : widest)
    s->ColumnWidths[column] = static_cast<double>(width) + 1;
}

// Finds the named list among the children or creates it there, so the list ProcessKultury fills is
// the one ProcessK_z_10 and ProcessK_do_10 fetch again by name.
TOwnerEntity* TSoupisParcel::kulturyList(const char* name) {
  for (int i = 0; i < Count(); ++i)
    if (auto* list = As<TOwnerEntity>(At(i)); list && list->GetName() == name) return list;
  auto* list = new TOwnerEntity;
  list->SetName(name);
  AddElement(list);
  return list;
}

// Distributes the qualifying parcels to K10 or K11 by the land kind of the part, and to KPUPFL
// independently of it, then writes the three sheets. The steps share K10 and FLastRow, so their
// order matters.
void TSoupisParcel::ProcessKultury() {
  TOwnerEntity* k10 = kulturyList("K10");
  TOwnerEntity* k11 = kulturyList("K11");
  TOwnerEntity* pupfl = kulturyList("KPUPFL");
  // Every run starts from empty lists.
  for (TOwnerEntity* list : {k10, k11, pupfl})
    while (list->Count() > 0) list->RemoveElementIndex(list->Count() - 1);
  Tgis_ParcelModel* model = FParcelModel.Get();
  TEntity* valid = FValidSKP.Get();
  for (int i = 0; model && i < model->Count(); ++i) {
    auto* area = As<Tgis_Katastr>(model->At(i));
    if (!area || area->GetNoParcela()) continue;
    Tgis_KParcely* parcels = area->GetParcely();
    for (int j = 0; j < parcels->Count(); ++j) {
      auto* parcel = As<Tgis_Parcela>(parcels->At(j));
      if (!parcel) continue;
      for (int k = 0; k < parcel->Count(); ++k) {
        auto* part = As<Tgis_ParcelaCast>(parcel->At(k));
        Tgis_SkupinaParcel* group = part ? part->GetSkupinaParcel() : nullptr;
        if (!group) continue;
        // With FFilterSKP on, only groups in FValidSKP count, and a null list lets none through.
        const bool qualifies =
            FFilterSKP ? valid && valid->IndexOf(group) >= 0
                       : part->FParZar && group->GetCislo() != 0 && group->GetForestConnected();
        if (!qualifies) continue;
        (part->GetKultura() == 10 ? k10 : k11)->AddElement(parcel);
        if (part->GetPUPFL()) pupfl->AddElement(parcel);
        // The first qualifying part decides for the whole parcel; going on would add the parcel
        // again for each further part and repeat its rows.
        break;
      }
    }
  }
  if (FPoznamkaPropertyName.empty()) FPoznamkaPropertyName = "Poznamka";
  if (FDruh_BzlPropertyName.empty()) FDruh_BzlPropertyName = "DRUH_BZL";
  ProcessKultury_z_10();
  ProcessKultury_do_10();
  while (k10->Count() > 0) k10->RemoveElementIndex(k10->Count() - 1);
  // ProcessK_z_10 reads K10 whatever number it is given, so the KPUPFL parcels are copied there
  // for the last sheet. This must wait until ProcessKultury_z_10 has used the first content.
  for (int i = 0; i < pupfl->Count(); ++i) k10->AddElement(pupfl->At(i));
  ProcessKultury_OP();
}

void TSoupisParcel::ProcessHeaderForKultury() {
  const int32_t row = FLastRow;
  const char* headings[][2] = {{"A", "KÓD KATASTRU"},   {"B", "KATASTRÁLNÍ ÚZEMÍ"},
                               {"C", "PARCELA"},        {"D", "PODLOMENÍ"},
                               {"E", "ČÁST"},           {"F", "VÝMĚRA / PLOCHA"},
                               {"G", "KULTURA DLE KN"}, {"H", "NÁVRH KULTURY"},
                               {"I", "JED.ROZ.LESA"}};
  for (const auto& heading : headings) cellText(heading[0], row, heading[1]);
  // The 6 characters are VÝMĚRA. The rows match this: kulturyRows sets a registered area in bold
  // and a drawn one in plain type.
  if (TWorkbookCell* c = cell("F", row)) c->BoldChars = 6;
  columnWidth("I", 16);
}

// Leaves FLastRow on the first data row: title in row 1, headings in row 2, data from row 3. A
// null columnJ leaves out the headings of J and K.
void TSoupisParcel::startKulturySheet(const std::string& name, const std::string& title,
                                      const char* columnJ) {
  if (!FBookOpen) return;
  if (!FBook->Sheets.empty() && FBook->Sheets[0].Name == "Kultury" &&
      FBook->Sheets[0].Cells.empty()) {
    FBook->Sheets[0].Name = name; // the sheet the output opened
  } else {
    // New sheets go to the front, so the sheets end up in the reverse of the order in which they
    // were started.
    FBook->Sheets.insert(FBook->Sheets.begin(), TWorksheetData{});
    FBook->Sheets[0].Name = name;
  }
  FLastRow = 1;
  cellText("B", FLastRow, title);
  if (TWorkbookCell* c = cell("B", FLastRow)) {
    c->FontSize = 10;
    c->Bold = true;
  }
  const int32_t row = ++FLastRow;
  ProcessHeaderForKultury();
  if (columnJ) {
    cellText("J", row, columnJ);
    cellText("K", row, "POZNÁMKA");
  }
  for (char c = 'A'; c <= 'K'; ++c)
    if (TWorkbookCell* heading = cell(std::string(1, c), row)) {
      heading->Rotation = 90;
      heading->Centered = true;
    }
  ++FLastRow;
}

void TSoupisParcel::ProcessKultury_z_10() {
  startKulturySheet("Převod z kultury 10", "Převod z kultury 10", "JINÝ POZEMEK");
  ProcessK_z_10(500);
}

void TSoupisParcel::ProcessKultury_do_10() {
  startKulturySheet("Převod do kultury 10", "Převod do kultury 10", nullptr);
  ProcessK_do_10();
}

void TSoupisParcel::ProcessKultury_OP() {
  startKulturySheet("Ostatní pozemky", "Nesoulad PUPFL - ostatní pozemky", "OSTATNÍ POZEMEK");
  ProcessK_z_10(900);
}

// Writes one parcel from FLastRow on and leaves FLastRow below its last line. T carries the drawn
// areas in a child MARE and the forest units in a child PRL; without MARE the covered area counts
// as 0.
void TSoupisParcel::kulturyRows(Tgis_Parcela* P, TEntity* T, int32_t proposal) {
  double covered = 0;
  if (auto* areas = As<TMultiAreaElement>(kulturyChild(T, "MARE"))) covered = areas->GetArea();
  const double plocha = P->GetPlocha();
  // With GetPlocha 12500 and 10000 covered the difference is 0.25; a tolerance below that makes
  // the parcel partial. A partial parcel shows the covered area, since the registered one is for
  // the whole parcel.
  const bool partial = std::fabs(plocha - covered) / 10000 > FTolerance;
  const bool registered = !partial && P->GetVymera() > 0;
  const double value = registered ? P->GetVymera() : RoundToDigit(covered / 10000, -4);
  const int32_t row = FLastRow;
  cellNumber("A", row, P->GetKU_KOD());
  cellText("B", row, P->GetKU_Nazev());
  cellNumber("C", row, P->GetCislo());
  if (P->GetPARPOD() > 0) cellNumber("D", row, P->GetPARPOD());
  if (partial) cellText("E", row, "č.");
  cellNumber("F", row, value);
  cellFormat("F", row, "0.0000");
  if (registered) cellBold("F", row);
  cellNumber("G", row, P->FKultura);
  if (proposal >= 0) cellNumber("H", row, proposal);
  for (const char* column : {"E", "G", "H"}) cellCentered(column, column, row);
  for (const std::string& line : GetPRLStringKultury(As<TEntity>(kulturyChild(T, "PRL")))) {
    cellText("I", FLastRow, line);
    cellCentered("I", "I", FLastRow);
    ++FLastRow;
  }
  // Three lines from row 3 end with FLastRow 6. Without any line the row must still be closed, or
  // the next parcel would overwrite it.
  if (FLastRow == row) ++FLastRow;
}

void TSoupisParcel::ProcessK_do_10() {
  TOwnerEntity* list = kulturyList("K11");
  SetProgress(0);
  for (int i = 0; i < list->Count(); ++i) {
    auto* parcel = As<Tgis_Parcela>(list->At(i));
    if (!parcel) continue;
    SetProgressText("Les do kultury 10 - parcela " + parcel->GetName());
    SetProgress(i);
    ProcessMessages();
    TOwnerEntity* tree = FindForestUnitsForKultury(parcel, 0, 499, false);
    // Here the tree itself carries MARE and PRL, so a parcel gets one entry; in ProcessK_z_10 each
    // child of the tree carries its own and gets its own entry.
    if (tree->Count() > 0) kulturyRows(parcel, tree, 10);
    DestroyElement(tree);
  }
  autoFitColumns("A", "I", 2);
}

void TSoupisParcel::ProcessK_z_10(int32_t PSKNumber) {
  // The 500 run asks for 500 to 899 and the 900 run for 900 to 1000, so the two do not overlap.
  const int32_t upper = PSKNumber == 500 ? 899 : 1000;
  TOwnerEntity* list = kulturyList("K10");
  SetProgress(0);
  for (int i = 0; i < list->Count(); ++i) {
    auto* parcel = As<Tgis_Parcela>(list->At(i));
    if (!parcel) continue;
    SetProgressText(std::to_string(PSKNumber) + " z kultury 10 - parcela " + parcel->GetName());
    SetProgress(i);
    ProcessMessages();
    TOwnerEntity* tree = FindForestUnitsForKultury(parcel, PSKNumber, upper, true);
    sortNodes(tree, true);
    for (int g = 0; g < tree->Count(); ++g) {
      auto* node = As<TEntity>(tree->At(g));
      if (!node) continue;
      int32_t proposal = 14;
      if (TElement* kind = kulturyChild(node, FDruh_BzlPropertyName)) {
        const std::string text = valueText(kind);
        if (LocaleSameText(text, "VP"))
          proposal = 11;
        else if (LocaleSameText(text, "ST"))
          proposal = 13;
      }
      // Kept because kulturyRows moves FLastRow on, while J and K belong beside the parcel's first
      // line.
      const int32_t row = FLastRow;
      kulturyRows(parcel, node, proposal);
      cellText("J", row, node->GetName());
      if (TElement* note = kulturyChild(node, FPoznamkaPropertyName))
        cellText("K", row, valueText(note));
    }
    DestroyElement(tree);
  }
  autoFitColumns("A", "K", 2);
}

// Makes one segment for each compartment: its name, a blank and its children's names run together,
// with FLHO also the grandchildren's. Sorting reorders the passed PRL itself.
std::vector<std::string> TSoupisParcel::GetPRLStringKultury(TEntity* PRL) {
  std::vector<std::string> lines;
  if (!PRL) return lines;
  sortNodes(PRL, true);
  for (int i = 0; i < PRL->Count(); ++i) {
    auto* compartment = As<TEntity>(PRL->At(i));
    if (!compartment) continue;
    sortNodes(compartment, false);
    std::string segment = compartment->GetName() + " ";
    for (int j = 0; j < compartment->Count(); ++j) {
      TElement* child = compartment->At(j);
      segment += child->GetName();
      if (auto* stands = As<TEntity>(child); FLHO && stands) {
        sortNodes(stands, false);
        for (int k = 0; k < stands->Count(); ++k) segment += stands->At(k)->GetName();
      }
    }
    // With a limit of 12, "101 A1" and "102 B2" need 6 + 6 + 1 = 13 and go to two lines; a limit
    // of 13 joins them with a comma. A segment longer than the limit is not split. Sizes are in
    // bytes.
    if (lines.empty() ||
        static_cast<size_t>(FMaxPRLRowChars) < lines.back().size() + segment.size() + 1)
      lines.push_back(segment);
    else
      lines.back() += "," + segment;
  }
  // The lines go into text cells, which keep them as written (no number or
  // date is read into them).
  return lines;
}

} // namespace kuv
