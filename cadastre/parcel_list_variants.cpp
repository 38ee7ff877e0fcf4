// The parcel list by parcel group and by compartment.
#include "cadastre/parcel_list.h"

#include "cadastre/cadastre_elements.h"
#include "cadastre/parcel_model.h"
#include "forest/forest_model.h"
#include "forest/forest_units.h"
#include "forest/unit_geometry.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/property_sets.h"
#include "platform/application.h"
#include "platform/number_text.h"
#include "platform/workbook.h"
#include "shell/czech_code_pages.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_set>

namespace kuv {

namespace {

// The child entity of that name, made when missing.
TEntity* nodeNamed(TEntity* parent, const std::string& name) {
  // The search stops at the first child with that name, so repeated calls with one name return one
  // node, and units of one compartment gather under it. A new node goes to the end, so the order
  // is that of first meeting until sortDivision runs.
  for (int i = 0; i < parent->Count(); ++i)
    if (auto* child = As<TEntity>(parent->At(i)); child && child->GetName() == name) return child;
  auto* child = new TOwnerEntity;
  child->SetName(name);
  parent->AddElement(child);
  return child;
}

// Compartments by number, their children by text, the level below by number.
void sortDivision(TEntity* division) {
  TSoupisParcel::sortNodes(division, true);
  for (int i = 0; i < division->Count(); ++i)
    if (auto* compartment = As<TEntity>(division->At(i))) {
      // This level can hold letters, which sortNodes would all read as 0 in number order and leave
      // as they arrived, so it is ordered by text.
      TSoupisParcel::sortNodes(compartment, false);
      for (int j = 0; j < compartment->Count(); ++j)
        if (auto* child = As<TEntity>(compartment->At(j))) TSoupisParcel::sortNodes(child, true);
    }
}

// "d" followed by "(" the names of its children joined by blanks ")" when it has any.
std::string childSegment(TElement* child) {
  // A child "B" holding 101 and 205 gives "B(101 205)", and one without children gives plain "B".
  // No blank or comma follows, so the caller decides what separates two segments.
  std::string text = child->GetName();
  auto* entity = As<TEntity>(child);
  if (entity && entity->Count() > 0) {
    text += "(";
    for (int k = 0; k < entity->Count(); ++k) text += (k ? " " : "") + entity->At(k)->GetName();
    text += ")";
  }
  return text;
}

void dropChildren(TEntity* entity) {
  while (entity->Count() > 0) entity->FreeElementIndex(entity->Count() - 1);
}

// Collects the parts in child order and skips children of other kinds. The result is empty for a
// parcel without parts, which callers have to allow for.
std::vector<Tgis_ParcelaCast*> partsOfParcel(Tgis_Parcela* parcel) {
  std::vector<Tgis_ParcelaCast*> parts;
  for (int i = 0; i < parcel->Count(); ++i)
    if (auto* part = As<Tgis_ParcelaCast>(parcel->At(i))) parts.push_back(part);
  return parts;
}

// Orders by number first and by subdivision within it, so 12/1 comes before 12/3 and both before
// 13/0. Both pointers must be set.
bool byParcelNumbers(Tgis_Parcela* a, Tgis_Parcela* b) {
  if (a->GetCislo() != b->GetCislo()) return a->GetCislo() < b->GetCislo();
  return a->GetPARPOD() < b->GetPARPOD();
}

} // namespace

// Sorts a copy of the child pointers and then refills the entity in that order. In number order a
// name that is not a number counts as 0, so "7", "x", "3" become "x", "3", "7". The sort is
// stable, so equal keys keep their former order.
void TSoupisParcel::sortNodes(TEntity* entity, bool byNumber) {
  auto number = [](TElement* element) {
    int32_t value = 0;
    return TryStrToInt32Text(element->GetName(), value) ? value : 0;
  };
  std::vector<TElement*> children;
  for (int i = 0; i < entity->Count(); ++i) children.push_back(entity->At(i));
  std::stable_sort(children.begin(), children.end(), [&](TElement* a, TElement* b) {
    return byNumber ? number(a) < number(b) : a->GetName() < b->GetName();
  });
  // Removing a child never frees it: they are taken out and added back.
  while (entity->Count() > 0) entity->RemoveElementIndex(entity->Count() - 1);
  for (TElement* child : children) entity->AddElement(child);
}

// --- By parcel group ---------------------------------------------------------------------------

void TSoupisParcel::processKatastrBySKP(Tgis_Katastr* K) {
  Tgis_SkupinyParcel* groups = K->GetSkupinyParcel();
  if (!groups || groups->Count() == 0) return;
  const std::string title = "Katastr: " + K->GetName() + "  ";
  SetProgressText(title);
  ProcessMessages();
  // The entity serves as a set of chosen groups. If it is missing, isValid is false for every
  // group.
  TEntity* valid = FValidSKP.Get();
  auto isValid = [&](TElement* group) { return valid && valid->IndexOf(group) >= 0; };
  // This check comes before the header is written, so an area with no chosen group leaves no rows
  // at all.
  if (FFilterSKP) {
    bool any = false;
    for (int i = 0; i < groups->Count() && !any; ++i) any = isValid(groups->At(i));
    if (!any) return;
  }
  ProcessKatastrHeaderBySKP(K);
  double sumV = 0, sumVz = 0, sumP = 0, sum = 0;
  if (FSKPComment) {
    // The groups in the order of their comments read as parcel numbers.
    std::vector<std::pair<TElement*, std::pair<int32_t, int32_t>>> keyed;
    for (int i = 0; i < groups->Count(); ++i) {
      TElement* group = groups->At(i);
      auto* skp = As<Tgis_SkupinaParcel>(group);
      // A temporary parcel does the parsing: its name is set to the comment and the two numbers
      // are read back from it. An element that is not a parcel group is keyed by an empty name.
      Tgis_Parcela wrapper;
      wrapper.SetName(skp ? skp->FComment : std::string());
      keyed.push_back({group, {wrapper.GetCislo(), wrapper.GetPARPOD()}});
    }
    // Pairs compare by first and then second number, so (12, 1) precedes (12, 3) and (13, 0). The
    // refill below reorders the area's own collection, not a copy, so the new order outlasts the
    // list.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    while (groups->Count() > 0) groups->RemoveElementIndex(groups->Count() - 1);
    for (const auto& entry : keyed) groups->AddElement(entry.first);
  }
  Tgis_SkupinaParcel* zero = nullptr;
  for (int i = 0; i < groups->Count(); ++i) {
    auto* group = As<Tgis_SkupinaParcel>(groups->At(i));
    if (!group) continue;
    // ProcessSkupinaParcel returns at once for number 0, so the group is remembered here for the
    // section of small parcels at the end. It is remembered even when the filter leaves it out.
    if (group->GetCislo() == 0) zero = group;
    SetProgressText(title + "skp:" + (FSKPComment ? group->FComment : group->GetName()));
    ProcessMessages();
    if (!FFilterSKP || isValid(group)) ProcessSkupinaParcel(group, sumV, sumVz, sumP, sum);
  }
  // ProcessSkupinaParcel moves FLastRow on, so the row is read only after the loop. The four sums
  // have by then been built up through its reference parameters.
  int32_t row = FLastRow;
  cellText("A", row, "SOUČET:");
  cellNumber("E", row, sumV);
  cellFormat("E", row, "0.0000");
  cellNumber("F", row, sumVz);
  cellFormat("F", row, "0.00");
  if (FObce) {
    cellBold("E", row);
    cellBold("F", row);
  } else {
    cellNumber("G", row, sumP);
    cellFormat("G", row, "0.00");
    // Moves both the shared row and the local one. With the first total on row 40, the second goes
    // to row 42, and the step after this block leaves FLastRow at 44.
    row = FLastRow += 2;
    cellText("A", row, "SOUČET UŽITÝCH PLOCH A VÝMĚR:");
    cellNumber("F", row, sum);
    cellBold("F", row);
    cellFormat("F", row, "0.00");
  }
  FLastRow += 2;
  if (!zero) return;

  // The small parcels of the group numbered 0.
  auto* filter = As<TGeometryElement>(FFilterElementForPARZARne.Get());
  // A part is tested by its single point GetX, GetY, not by its outline. Without a filter element
  // every part counts as hit.
  auto hit = [&](Tgis_ParcelaCast* part) {
    return !filter || filter->IsHitByXY(part->GetX(), part->GetY(), 0);
  };
  std::vector<Tgis_Parcela*> small;
  std::unordered_set<Tgis_Parcela*> listed;
  // A parcel can be reached both from the group's parcels and through one of its parts, so the set
  // lets it into the list once, at its first meeting.
  auto take = [&](Tgis_Parcela* parcel) {
    if (parcel && listed.insert(parcel).second) small.push_back(parcel);
  };
  if (Tgis_Parcely* parcels = zero->GetParcely())
    for (int i = 0; i < parcels->Count(); ++i)
      if (auto* parcel = As<Tgis_Parcela>(parcels->At(i))) {
        // Without a filter a parcel is taken even if it has no parts. With one, at least a single
        // part must be hit.
        const std::vector<Tgis_ParcelaCast*> parts = partsOfParcel(parcel);
        if (!filter || std::any_of(parts.begin(), parts.end(), hit)) take(parcel);
      }
  if (Tgis_ParCasti* parts = zero->GetParCasti())
    for (int i = 0; i < parts->Count(); ++i)
      if (auto* part = As<Tgis_ParcelaCast>(parts->At(i)); part && hit(part))
        take(part->GetParcela());
  if (small.empty()) return;
  cellText("A", FLastRow, "Parcely s výměrou pod 0,0050 ha:");
  ++FLastRow;
  for (Tgis_Parcela* parcel : small) {
    double area = 0;
    // This value stays if no part of the parcel is hit. Otherwise the last hit part supplies the
    // code, while the areas of all hit parts are added up.
    int32_t code = 11;
    for (Tgis_ParcelaCast* part : partsOfParcel(parcel))
      if (hit(part)) {
        area += part->GetVymera();
        code = part->FKATPAR_KOD;
      }
    row = FLastRow;
    cellNumber("C", row, parcel->GetPARCISAbs());
    if (parcel->GetPARPOD() > 0) cellNumber("D", row, parcel->GetPARPOD());
    cellNumber("E", row, area);
    cellFormat("E", row, "0.0000");
    if (!FObce) cellNumber("I", row, code);
    ++FLastRow;
  }
  FLastRow += 2;
}

void TSoupisParcel::ProcessKatastrHeaderBySKP(Tgis_Katastr* K) {
  int32_t row = FLastRow;
  cellText("A", row, "Katastr: " + K->GetName() + " " + K->FNazev);
  if (TWorkbookCell* c = cell("A", row)) {
    c->FontSize = 10;
    c->Bold = true;
  }
  // The title and the headings take two rows, and the later step by 2 leaves one blank row: a
  // title on row 1 puts the headings on row 2 and the first group on row 4.
  row = ++FLastRow;
  cellText("A", row, "SK.PARC.");
  cellText("B", row, FObce ? "KN/PK" : "ČÁST");
  cellText("C", row, "PARCELA");
  cellText("D", row, "PODL.");
  cellText("E", row, "VÝMĚRA");
  cellText("F", row, "ZAOK.VÝM.");
  columnWidth("F", 10);
  if (FObce) {
    cellText("G", row, "JED.ROZ.LESA");
    columnWidth("G", 16);
  } else {
    cellText("G", row, "PLOCHA");
    cellText("I", row, "KÓD LHP");
    cellText("J", row, "JED.ROZ.LESA");
    columnWidth("J", 16);
  }
  columnWidth("H", 1);
  cellCentered("A", "J", row);
  FLastRow += 2;
  // The counter runs on across both name lists, so the second list starts in the column after the
  // last name of the first.
  int32_t n = 0;
  for (const auto& names : {dynamicNames(), parDynamicNames()})
    for (const std::string& name : names) cellText(extraColumn(n++), row, name);
}

// Writes one group in three steps: it gathers the parcels, has processParcelaBySKP write a row for
// each, then writes the sums and, with FPRLBySKP, the forest division of the whole group. SumV,
// SumVz, SumP and Sum are added to and not reset, so the caller must start them at zero.
void TSoupisParcel::ProcessSkupinaParcel(Tgis_SkupinaParcel* SKP, double& SumV, double& SumVz,
                                         double& SumP, double& Sum) {
  if (SKP->GetCislo() == 0 || (SKP->GetNoParcela() && SKP->GetNoParcast())) return;
  std::vector<Tgis_Parcela*> parcels;
  std::unordered_set<Tgis_Parcela*> met;
  // Parcels come from the group directly and through its parts. Null is dropped here, so the
  // filter and the sort below may use each pointer unchecked, and a parcel with several parts in
  // the group is listed once.
  auto take = [&](Tgis_Parcela* parcel) {
    if (parcel && met.insert(parcel).second) parcels.push_back(parcel);
  };
  if (Tgis_Parcely* own = SKP->GetParcely())
    for (int i = 0; i < own->Count(); ++i) take(As<Tgis_Parcela>(own->At(i)));
  if (Tgis_ParCasti* parts = SKP->GetParCasti())
    for (int i = 0; i < parts->Count(); ++i)
      if (auto* part = As<Tgis_ParcelaCast>(parts->At(i))) take(part->GetParcela());
  if (FPUPFLne)
    parcels.erase(
        std::remove_if(parcels.begin(), parcels.end(), [](Tgis_Parcela* p) { return !p->FPUPFL; }),
        parcels.end());
  if (parcels.empty()) return;
  if (FObce) {
    cellText("A", FLastRow, FSKPComment ? SKP->FComment : SKP->GetName());
    if (FSKPComment) cellFormat("A", FLastRow, "@");
  }
  std::stable_sort(parcels.begin(), parcels.end(), byParcelNumbers);
  // The division is a tree of compartment, child and numbered unit, built by nodeNamed while the
  // parcels are processed. The second list is flat and holds each forest unit once for the whole
  // group.
  auto* division = new TOwnerEntity;    // EPRL
  auto* standGroups = new TOwnerEntity; // ListPRL
  // Releases both lists on every return below. The nodes of the tree were made for this group and
  // are freed with it, whereas the second list holds units it did not create, so its elements are
  // not dropped here.
  struct Free {
    TOwnerEntity* a;
    TOwnerEntity* b;
    ~Free() {
      dropChildren(a);
      DestroyElement(a);
      DestroyElement(b);
    }
  } freeLists{division, standGroups};
  double sumVym = 0;
  int32_t rows = 0;
  for (Tgis_Parcela* parcel : parcels)
    if (processParcelaBySKP(parcel, SKP, division, standGroups, sumVym)) ++rows;
  if (rows == 0) {
    cellText("A", FLastRow, SKP->GetName() + " ERROR: buď malá plocha nebo lin kresba!");
    if (TWorkbookCell* c = cell("A", FLastRow)) c->Bold = true;
    ++FLastRow;
  } else if (rows == 1) {
    // Puts the sums on the row of the only parcel instead of a row of their own. If that parcel
    // filled row 12, FLastRow is 13 and goes back to 12, where column E is written again with the
    // same figure and F is added.
    --FLastRow;
  }
  double forestArea = 0;
  for (int i = 0; i < standGroups->Count(); ++i)
    if (auto* group = As<Tgis_PorostniSkupina>(standGroups->At(i)))
      forestArea += group->GetPlocha();
  // Each unit is in the list once, so a stand that meets several parcels is counted once. Rounding
  // before the addition keeps the total equal to the sum of the group figures shown.
  forestArea = RoundToDigit(forestArea, -2);
  SumP += forestArea;
  const int32_t row = FLastRow;
  cellNumber("E", row, sumVym);
  cellFormat("E", row, "0.0000");
  // SumV takes the unrounded area and SumVz the rounded one, so the totals may differ by more than
  // one rounding. Two groups of 1.004 give 2.008 in SumV and 2.00 in SumVz.
  SumV += sumVym;
  const double rounded = RoundToDigit(sumVym, -2);
  cellNumber("F", row, rounded);
  cellFormat("F", row, "0.00");
  SumVz += rounded;
  std::string textColumn = "G";
  if (!FObce) {
    cellNumber("G", row, forestArea);
    cellFormat("G", row, "0.00");
    // The flag chooses which area counts for this group in the combined total, the rounded
    // registered one or the forest one. The chosen cell is set in bold, so the bold figures add up
    // to Sum.
    if (SKP->FKVAL_P == 1) {
      cellBold("F", row);
      Sum += rounded;
    } else {
      cellBold("G", row);
      Sum += forestArea;
    }
    textColumn = "J";
  }
  // Here processParcelaBySKP has already written the division beside each parcel, so what is left
  // is the gap before the next group.
  if (!FPRLBySKP) {
    FLastRow += 2;
    return;
  }
  // The default is stored in the field, so it also holds for the groups that follow.
  if (FMaxPRLRowChars == 0) FMaxPRLRowChars = 40;
  std::vector<std::string> lines;
  for (int c = 0; c < division->Count(); ++c) {
    auto* compartment = As<TEntity>(division->At(c));
    if (!compartment) continue;
    // The compartment name goes in front of its first child alone, because the segment is cleared
    // after each child. A wrapped line can therefore start with a child and no compartment name.
    std::string segment = compartment->GetName() + " ";
    for (int d = 0; d < compartment->Count(); ++d) {
      segment += childSegment(compartment->At(d));
      if (lines.empty()) {
        lines.push_back(segment);
      } else if (static_cast<size_t>(FMaxPRLRowChars) < lines.back().size() + segment.size() + 2) {
        lines.push_back(segment);
      } else {
        // The separator stands between compartments, not between children. Compartment 12 with
        // A(101) and B, followed by 14 with A, gives "12 A(101)B, 14 A".
        lines.back() += (d == 0 ? ", " : "") + segment;
      }
      segment.clear();
    }
  }
  // The first line shares the row of the group sums, and the others continue below it.
  for (const std::string& line : lines) {
    cellText(textColumn, FLastRow, line);
    ++FLastRow;
  }
  ++FLastRow;
}

// Writes the parcel's row and adds its units to the two lists of the caller. It returns false,
// with no row written and SumVym unchanged, if the parcel has no parts or no forest units; the
// caller counts the true results.
bool TSoupisParcel::processParcelaBySKP(Tgis_Parcela* P, Tgis_SkupinaParcel* SKP, TEntity* EPRL,
                                        TEntity* ListPRL, double& SumVym) {
  const std::vector<Tgis_ParcelaCast*> parts = partsOfParcel(P);
  if (parts.empty()) return false;
  // A parcel may be split between groups, so only the parts that belong to this one are added.
  double registered = 0;
  for (Tgis_ParcelaCast* part : parts)
    if (part->GetSkupinaParcel() == SKP) registered += part->GetVymera();
  Tgis_PorostniSkupina* psk = nullptr;
  bool castP = false;
  double difP = 0;
  TOwnerEntity* units = FindForestUnits(P, psk, SKP, castP, difP);
  // The list is destroyed on return, but its elements stay in ListPRL and are read afterwards by
  // ProcessSkupinaParcel. Destroying the list must therefore leave the elements alive.
  struct Free {
    TOwnerEntity* units;
    ~Free() { DestroyElement(units); }
  } freeUnits{units};
  if (units->Count() == 0) return false;
  // A parcel without a drawn area keeps its registered area.
  if (castP && P->GetPlocha() > 0)
    registered = RoundToDigit(P->GetMultiVymera() / P->GetPlocha() * (P->GetPlocha() - difP), -4);
  SumVym += registered;

  const int32_t row = FLastRow;
  // With FObce the caller has put the group's name or comment in column A, so the number must not
  // overwrite it.
  if (!FObce) cellNumber("A", row, SKP->GetCislo());
  // The order of the tests matters: castP wins over a parcel that is also a multiparcel, and FObce
  // replaces both marks.
  const char* mark = FObce                  ? (P->FPK ? "PK" : "KN")
                     : castP                ? "čp."
                     : P->GetMultiparcela() ? "č."
                                            : "";
  if (*mark) cellText("B", row, mark);
  cellNumber("C", row, P->GetPARCISAbs());
  if (P->GetPARPOD() > 0) cellNumber("D", row, P->GetPARPOD());
  cellNumber("E", row, registered);
  cellFormat("E", row, "0.0000");
  if (!FObce) {
    cellNumber("I", row, SKP->FKATPAR_KOD);
    if (FTest && castP) {
      cellNumber("G", row, RoundToDigit(difP, -2));
      cellFormat("G", row, "0.0000");
    }
  }

  // The forest division: per parcel, or with PRLBySKP of the whole group.
  if (!FPRLBySKP) dropChildren(EPRL);
  for (int i = 0; i < units->Count(); ++i) {
    TElement* unit = units->At(i);
    // The membership test keeps a unit that meets several parcels from being added twice, which
    // would count its area twice in the forest sum.
    if (ListPRL->IndexOf(unit) < 0) ListPRL->AddElement(unit);
    TEntity* compartment = nodeNamed(EPRL, unit->GetPropertyStringByName("Oddeleni"));
    nodeNamed(compartment, unit->GetPropertyStringByName(FPRLPorost ? "Porost" : "Dilec"));
  }
  {
    // The first pass has made the compartment and child nodes for every unit. This second pass
    // adds names below them just for the units the tool selects, so the others still show their
    // compartment and child, but nothing in brackets.
    auto* select = new TSelectPorostniSkupinaNumber;
    select->SetMin(100);
    select->SetMax(1000);
    select->SetInput(units);
    select->DoIt();
    if (auto* numbered = As<TEntity>(select->GetOutput())) {
      for (int i = 0; i < numbered->Count(); ++i) {
        TElement* unit = numbered->At(i);
        TEntity* compartment = nodeNamed(EPRL, unit->GetPropertyStringByName("Oddeleni"));
        TEntity* child =
            nodeNamed(compartment, unit->GetPropertyStringByName(FPRLPorost ? "Porost" : "Dilec"));
        nodeNamed(child, unit->GetName());
      }
      DestroyElement(numbered);
    }
    DestroyElement(select);
  }
  // nodeNamed appends in order of meeting, so the sort has to wait until both passes are done.
  sortDivision(EPRL);
  // The tree keeps growing over the parcels of the group and the caller prints it once at the end,
  // so just the row is moved on here.
  if (FPRLBySKP) {
    ++FLastRow;
    return true;
  }
  std::string text;
  int32_t inText = 0;
  for (int c = 0; c < EPRL->Count(); ++c) {
    auto* compartment = As<TEntity>(EPRL->At(c));
    if (!compartment) continue;
    if (inText > 0) text += ",";
    text += compartment->GetName() + " ";
    for (int d = 0; d < compartment->Count(); ++d) text += childSegment(compartment->At(d));
    // Five compartments go into one cell. Seven give two rows, with five and two; exactly five
    // leave the text empty, and the block after the loop then writes nothing. The first cell is on
    // the parcel's own row.
    if (++inText == 5) {
      cellText("J", FLastRow, text);
      ++FLastRow;
      text.clear();
      inText = 0;
    }
  }
  if (!text.empty()) {
    cellText("J", FLastRow, text);
    ++FLastRow;
  }
  return true;
}

// --- By compartment ----------------------------------------------------------------------------

void TSoupisParcel::ProcessOddsHeader() {
  const int32_t row = FLastRow;
  const char* headings[][2] = {
      {"A", "ODDĚLENÍ"}, {"B", "DÍLEC"},  {"C", "POROST"}, {"E", "KATASTR"}, {"F", "NAZEV KU"},
      {"G", "PARCIS"},   {"H", "PARPOD"}, {"I", "PARVYM"}, {"J", "PLOCHA"},  {"K", "Cela"}};
  for (const auto& heading : headings) cellText(heading[0], row, heading[1]);
  if (FByPSK) cellText("D", row, "SKUPINA");
  ++FLastRow;
  // The extra columns start at index 1, as they do in ProcessPorost, and the two must agree for
  // headings to stand above their values.
  int32_t n = 0;
  for (const auto& names : {dynamicNames(), parDynamicNames()})
    for (const std::string& name : names) cellText(extraColumn(1 + n++), row, name);
}

void TSoupisParcel::ProcessOddeleni(Tgis_Oddeleni* O) {
  if (!O || O->GetNoItems()) return;
  SetProgressText("Oddělení: " + O->GetName() + "  ");
  // The walk goes from compartment to ProcessDIlec to ProcessPorost, and rows are written at the
  // last step. Items of another kind are skipped at each level.
  Tgis_ForestModelCollection* items = O->GetItems();
  for (int i = 0; i < items->Count(); ++i)
    if (auto* sub = As<Tgis_Dilec>(items->At(i))) ProcessDIlec(sub);
}

void TSoupisParcel::ProcessDIlec(Tgis_Dilec* D) {
  if (!D || D->GetNoItems()) return;
  Tgis_ForestModelCollection* items = D->GetItems();
  for (int i = 0; i < items->Count(); ++i)
    if (auto* stand = As<Tgis_Porost>(items->At(i))) ProcessPorost(stand);
}

void TSoupisParcel::ProcessPorost(Tgis_Porost* P) {
  const std::vector<std::string> names = dynamicNames();
  const std::vector<std::string> parNames = parDynamicNames();
  TOwnerEntity* nodes = FindParcely(P);
  struct Free {
    TOwnerEntity* nodes;
    ~Free() { DestroyElement(nodes); }
  } freeNodes{nodes};

  auto rows = [&](TEntity* list, const std::string& groupName) {
    // Nodes whose properties are not a parcel are left out here, so the comparison and the row
    // code below can use the parcel without a check.
    std::vector<Tgis_ForestUnit*> parcelNodes;
    for (int i = 0; i < list->Count(); ++i)
      if (auto* node = As<Tgis_ForestUnit>(list->At(i));
          node && As<Tgis_Parcela>(node->GetProperties()))
        parcelNodes.push_back(node);
    std::stable_sort(parcelNodes.begin(), parcelNodes.end(), [](auto* a, auto* b) {
      return byParcelNumbers(As<Tgis_Parcela>(a->GetProperties()),
                             As<Tgis_Parcela>(b->GetProperties()));
    });
    for (Tgis_ForestUnit* node : parcelNodes) {
      auto* parcel = As<Tgis_Parcela>(node->GetProperties());
      // A piece is either a multiple area or a single one; any other geometry leaves the area at
      // 0.
      double pieceArea = 0;
      if (auto* multi = As<TMultiAreaElement>(node->GetGeometry()))
        pieceArea = multi->GetArea();
      else if (auto* area = As<TAreaElement>(node->GetGeometry()))
        pieceArea = area->GetArea();
      // Square metres become hectares, so 2500 gives 0.25.
      const double hectares = pieceArea / 10000;
      // Drops slivers below the tolerance. A tolerance of 0 drops nothing, not even a piece with
      // no area.
      if (FTolerance > 0 && hectares < FTolerance) continue;
      const int32_t row = FLastRow;
      cellNumber("A", row, P->GetOddeleni());
      cellText("B", row, std::string(1, P->GetDilec()));
      cellText("C", row, P->GetName());
      if (FByPSK) cellText("D", row, "'" + groupName);
      cellNumber("E", row, parcel->GetKU_KOD());
      // The model holds the area's name as the system's text already.
      if (parcel->GetKatastr()) cellText("F", row, parcel->GetKU_Nazev());
      cellNumber("G", row, parcel->GetPARCISAbs());
      cellNumber("H", row, parcel->GetPARPOD());
      cellNumber("I", row, parcel->GetVymera());
      cellNumber("J", row, hectares);
      // Marks with 1 a piece that covers the whole parcel within the tolerance. A parcel of 0.52
      // ha and a piece of 0.515 ha give 1 at a tolerance of 0.01; at 0 the two areas must be
      // equal.
      cellNumber("K", row, std::fabs(parcel->GetPlocha_ha() - hectares) <= FTolerance ? 1 : 0);
      ++FLastRow;
      int32_t n = 1;
      TElement* properties = nullptr;
      Tgis_ParcelaCast* part = nullptr;
      // The first child of each kind is used and later ones are ignored.
      for (int i = 0; i < node->Count(); ++i) {
        if (!properties) properties = As<TDynamicProperties>(node->At(i));
        if (!part) part = As<Tgis_ParcelaCast>(node->At(i));
      }
      // Values of the dynamic properties are converted from code page 852, while those of the
      // parcel part further down are written as they come.
      if (!names.empty() && properties)
        for (const std::string& name : names)
          cellText(extraColumn(n++), row, fromCP852(properties->GetPropertyStringByName(name)));
      if (part)
        for (const std::string& name : parNames)
          cellText(extraColumn(n++), row, part->GetPropertyStringByName(name));
      ProcessMessages();
    }
  };
  // The shape of the result depends on this flag: without it the parcel nodes lie directly in the
  // list, with it they lie one level down, under the stand group whose name goes into column D.
  if (!FByPSK) {
    rows(nodes, std::string());
    return;
  }
  for (int i = 0; i < nodes->Count(); ++i)
    if (auto* group = As<TEntity>(nodes->At(i))) rows(group, group->GetName());
}

} // namespace kuv
