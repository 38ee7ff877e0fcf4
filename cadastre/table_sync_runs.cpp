// The runs of the forest-model and owner-list synchronisation forms.
#include "cadastre/owners.h"
#include "cadastre/table_sync.h"

#include "forest/forest_model.h"
#include "forest/forest_units.h"
#include "model/property_sets.h"
#include "platform/application.h"
#include "platform/locale_text.h"
#include "platform/number_text.h"
#include "platform/process_switches.h"
#include "platform/ui_service.h"
#include "script/selectors.h"

#include <cctype>
#include <set>
#include <unordered_set>

namespace kuv {

namespace {

// Carries out the record-by-record work of the forest-model and owner-list synchronisation. A run
// walks the dBase table from its first record, finds the element a record addresses and writes the
// chosen columns there; the forest run can compare them instead. Sets kept beside the tool's lists
// remember what the records reached, so that a closing pass over the model can report what the
// table lacks. Hobluj calls Check before DoIt, so the column choices are settled by the time a run
// reads them.
TOwnerEntity* newToolList(TTool* tool, const char* name) {
  auto* list = new TOwnerEntity;
  list->SetName(name);
  tool->AddElement(list);
  return list;
}

// The elements of that class anywhere below the root, in walk order; the
// caller frees the list.
TOwnerEntity* selectAll(TElement* root, const char* className) {
  auto* selector = new TAllSelector;
  selector->FCond = std::string("CLASS(") + className + ")";
  selector->SetInput(root);
  selector->DoIt();
  // The result is taken before the selector is destroyed, and callers go on reading the list after
  // that.
  TOwnerEntity* selected = selector->GetSelectedElements();
  DestroyElement(selector);
  return selected;
}

} // namespace

// --- The forest model --------------------------------------------------------------------------

int32_t TSynchronize_TABLE_ForestModel_Form::GroupNumber(const std::string& name) {
  // Skips everything before the first digit and stops at the first character after the digits:
  // "A105b" gives 105, "12/3" gives 12, "abc" gives 0.
  size_t i = 0;
  while (i < name.size() && !std::isdigit(static_cast<unsigned char>(name[i]))) ++i;
  int64_t number = 0;
  for (; i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])); ++i) {
    number = number * 10 + (name[i] - '0');
    if (number > 1000000000) break;
  }
  return static_cast<int32_t>(number);
}

int32_t TSynchronize_TABLE_ForestModel_Form::GetBZLLimit() const {
  int32_t limit = 100;
  // Text that is no number counts as 100; the value is set again so that the result does not hang
  // on what a failed conversion left behind.
  if (!TryStrToInt32Text(EditText("ed_BZL"), limit)) limit = 100;
  // Clamps to the spin edit's range: 50 becomes 99 and 20000 becomes 10000.
  return limit < 99 ? 99 : limit > 10000 ? 10000 : limit;
}

// Works in two passes: the table's records mark the units they address as solved, then the units
// of the same level left unmarked go to "NotSolved".
void TSynchronize_TABLE_ForestModel_Form::DoIt() {
  Tgis_ForestModel* model = FForestModel.Get();
  TTool* tool = Tool();
  if (!model || !tool) return;
  const bool lhcGiven = given("ed_LHC");
  int32_t lhc = 0;
  // Without an LHC column, all records are taken to belong to the model's first LHC, so its number
  // is read once here instead of per record.
  if (!lhcGiven) {
    auto* first = model->Count() > 0 ? As<Tgis_LHC>(model->At(0)) : nullptr;
    if (!first) {
      UI().ShowMessage("Model LHC žádné LHC neobsahuje!!!");
      return;
    }
    lhc = first->GetCislo();
    model->SetActualLHC(first);
  }
  const bool check = Checked("cb_CHeck");
  const bool bzl = Checked("cb_BZL");
  const int32_t limit = GetBZLLimit();
  TOwnerEntity* solved = newToolList(tool, "Solved");
  TOwnerEntity* notSolved = newToolList(tool, "NotSolved");
  const bool standGiven = given("ed_POR");
  // A group column counts only together with a stand column; with ed_PSK alone the records address
  // sub-compartments.
  const bool groupLevel = standGiven && given("ed_PSK");
  if (check && !groupLevel) {
    UI().ShowMessage("Kontrola funguje jen s adresací na úrovni PSK!");
    return;
  }
  // Used for the records and again for the closing pass, so a group left out by the limit is not
  // reported as lacking in the table either. With limit 100, group "101" is skipped and "100" is
  // kept.
  auto skipped = [&](const std::string& group) {
    return groupLevel && bzl && GroupNumber(group) > limit;
  };
  // A pair takes part only when both its property name and its column are given; Edit2 filled with
  // ed_2 empty leaves 2 out.
  std::vector<int> pairs;
  for (int i = 1; i <= 5; ++i)
    if (!EditText("Edit" + std::to_string(i)).empty() && given("ed_" + std::to_string(i)))
      pairs.push_back(i);
  TDbfTable& table = Table();
  table.First();
  setGauge(table.RecordCount(), 0);
  int32_t missingStands = 0, missingGroups = 0;
  if (GetProtocol()) {
    protocol("Synchronizace lesa s tabulkou: " + table.TableName());
    protocol("START****");
  }
  // Several records may address the same unit; the set lets it into "Solved" once and gives the
  // closing pass a quick lookup.
  std::unordered_set<TElement*> solvedSet;
  auto markSolved = [&](TElement* unit) {
    if (solvedSet.insert(unit).second) solved->AddElement(unit);
  };

  // Shared with apply, which puts it into its difference lines, so it must be set for the current
  // record before apply is called.
  std::string address;
  auto apply = [&](Tgis_PorostniSkupina* group) {
    // Comparing gives nothing to the stand group: an empty property set is
    // given only when the values are written.
    if (!check && group->GetNoProperties()) group->SetProperties(new TDynamicProperties);
    for (int i : pairs) {
      const std::string value = columnText("ed_" + std::to_string(i));
      const std::string name = EditText("Edit" + std::to_string(i));
      if (check) {
        const std::string held = group->GetPropertyStringByName(name);
        // The comparison follows the locale's text rules, not the bytes, so a pair that it holds
        // equal gives no line.
        if (!LocaleSameText(held, value)) {
          protocol(" !CHK: " + address + "  ::" + name + ":: L: " + held + " D: " + value);
          ProcessMessages();
        }
      } else {
        group->SetPropertyStringByName(name, value);
      }
    }
  };

  while (!table.Eof()) {
    setGauge(GaugeMax(), table.RecNo());
    if (lhcGiven) lhc = static_cast<int32_t>(columnInteger("ed_LHC"));
    const auto odd = static_cast<int32_t>(columnInteger("ed_ODD"));
    const std::string dil = columnText("ed_DIL");
    const std::string por = standGiven ? columnText("ed_POR") : std::string();
    const std::string psk = groupLevel ? columnText("ed_PSK") : std::string();
    // The record must be stepped over before continue, or the loop would stay on it for ever.
    if (skipped(psk)) {
      table.Next();
      continue;
    }
    // The model holds the current selection. It is narrowed from the LHC down to the
    // sub-compartment, then the stand and the group, and the outcome is read back through the
    // GetActual calls, where null means not found.
    model->SetLHC_Cislo(lhc);
    model->SetActualLS(nullptr);
    model->SetOddeleni_Cislo(odd);
    model->SetDilec_Name(dil);
    TElement* unit = model->GetActualDilec();
    if (standGiven) {
      model->SetPorost_Name(por);
      unit = model->GetActualPorost();
    }
    address = std::to_string(lhc) + "," + std::to_string(odd) + "," + dil + "," + por;
    // At group level the record still goes on to the group lookup below, so one record can count
    // among the missing stands and the missing groups.
    if (!unit) {
      ++missingStands;
      setErr("Nenalezeno " + std::to_string(missingStands) + " porostů");
      if (GetProtocol()) {
        protocol(" -KUV: " + address);
        if (missingStands % 50 == 0) ProcessMessages();
      }
    }
    if (groupLevel) {
      model->SetSkupina_Name(psk);
      address += "," + psk;
      if (Tgis_PorostniSkupina* group = model->GetActualSkupina()) {
        apply(group);
        markSolved(group);
      } else {
        ++missingGroups;
        setErr("Nenalezeno " + std::to_string(missingGroups) + " skupin");
        if (GetProtocol()) {
          protocol(" -KUV: " + address);
          if (missingGroups % 50 == 0) ProcessMessages();
        }
      }
    } else if (unit) {
      // Above group level the record's values go into all stand groups found below the unit, while
      // the unit itself is what counts as solved. Comparing does not reach this branch, as it was
      // refused above without group level.
      markSolved(unit);
      TOwnerEntity* groups = selectAll(unit, "Tgis_PorostniSkupina");
      for (int i = 0; i < groups->Count(); ++i)
        if (auto* group = As<Tgis_PorostniSkupina>(groups->At(i))) apply(group);
      DestroyElement(groups);
    }
    table.Next();
  }

  // The class must match the level that markSolved received, otherwise the lookup in solvedSet
  // would find nothing.
  const char* level = groupLevel   ? "Tgis_PorostniSkupina"
                      : standGiven ? "Tgis_Porost"
                                   : "Tgis_Dilec";
  TOwnerEntity* units = selectAll(model, level);
  for (int i = 0; i < units->Count(); ++i) {
    TElement* unit = units->At(i);
    // The list is filled even with the protocol off, since it stays with the tool after the run.
    if (solvedSet.count(unit) || skipped(unit->GetName())) continue;
    notSolved->AddElement(unit);
  }
  DestroyElement(units);
  if (GetProtocol()) {
    if (notSolved->Count() > 0) protocol(" -----");
    for (int i = 0; i < notSolved->Count(); ++i) {
      TElement* unit = notSolved->At(i);
      std::string line = " -DB: " + unit->GetPropertyStringByName("LHC") + "," +
                         unit->GetPropertyStringByName("Oddeleni") + "," +
                         unit->GetPropertyStringByName("Dilec");
      if (standGiven) line += "," + unit->GetPropertyStringByName("Porost");
      if (groupLevel) line += "," + unit->GetPropertyStringByName("Skupina");
      protocol(line);
      ProcessMessages();
    }
    protocol("END ****");
    protocol("konec Synchronizace lesa");
    ProcessMessages();
  }
}

// --- The owner list ----------------------------------------------------------------------------

std::string TSynchronize_TABLE_Majitele_Form::convertedText(const std::string& control) {
  TDbfTable& table = Table();
  // The conversion is set on the field before each read, so the current state of the switch
  // applies; fields of a type other than character are read without touching it.
  const int field = table.FieldByName(Column(control));
  if (table.Fields()[static_cast<size_t>(field)].Type == 'C')
    table.SetTransliterate(field, BDETransLiterateSwitch());
  return table.FieldAsString(field);
}

// Looks each record's owner up by number, creates or notes the ones not found, fills in the chosen
// columns and finally reports both directions of difference.
void TSynchronize_TABLE_Majitele_Form::DoIt() {
  Tgis_Majitele* owners = FMajitele.Get();
  TTool* tool = Tool();
  if (!owners || !tool) return;
  const bool fixMaj = Checked("cb_FixMAJ");
  const bool create = Checked("cb_CreateNew");
  TDbfTable& table = Table();
  table.First();
  setGauge(table.RecordCount(), 0);
  int32_t missing = 0, created = 0;
  TOwnerEntity* named = newToolList(tool, "Nown");
  TOwnerEntity* fresh = newToolList(tool, "New Majitel");
  // Frees a list only if it is still a child of the tool.
  auto finish = [&] {
    for (TOwnerEntity* list : {named, fresh})
      if (tool->IndexOf(list) >= 0) tool->FreeElement(list);
  };
  if (GetProtocol()) {
    protocol("Synchronizace Majitelů s tabulkou: " + table.TableName());
    protocol("START****");
  }
  std::unordered_set<TElement*> namedSet;
  // A lacking number that returns on later records is counted and listed once.
  std::set<std::string> missingNumbers;
  auto count = [&] {
    setErr("Nenalezeno " + std::to_string(missing) + " Majitelů, " + std::to_string(created) +
           " vytvořeno");
    ProcessMessages();
  };
  while (!table.Eof()) {
    setGauge(GaugeMax(), table.RecNo());
    const std::string number = columnText("ed_Vlastnik");
    Tgis_Majitel* owner = owners->GetMajitelCislo(number);
    if (owner) {
      if (namedSet.insert(owner).second) named->AddElement(owner);
    } else if (create) {
      owner = owners->CreateMajitelCislo(number);
      fresh->AddElement(owner);
      // A created owner counts as named, so the closing pass does not report it as lacking in the
      // table.
      namedSet.insert(owner);
      named->AddElement(owner);
      ++created;
      count();
    } else if (missingNumbers.insert(number).second) {
      // Stands in for the lacking owner, with the number as its name, so the protocol can read
      // created owners and lacking numbers from one list.
      auto* placeholder = new TOwnerElement;
      placeholder->SetName(number);
      fresh->AddElement(placeholder);
      ++missing;
      count();
    }
    if (owner) {
      // Set for every owner found or created, whichever columns are chosen, and before the MAJ
      // values are assigned.
      owner->FFixMaj = fixMaj;
      if (given("ed_MAJ_DRUH"))
        owner->SetMAJ_DRUH(static_cast<int32_t>(columnInteger("ed_MAJ_DRUH")));
      if (given("ed_MAJ_KOD")) owner->SetMAJ_KOD(columnText("ed_MAJ_KOD"));
      if (given("ed_JMENO")) owner->FJmeno = convertedText("ed_JMENO");
      if (given("ed_PRIJMENI")) owner->FPrijmeni = convertedText("ed_PRIJMENI");
      if (given("ed_ADRESA")) owner->FAdresa = convertedText("ed_ADRESA");
      if (given("ed_COMMENT")) owner->FComment = convertedText("ed_COMMENT");
    }
    table.Next();
  }
  if (GetProtocol()) {
    for (int i = 0; i < owners->Count(); ++i) {
      auto* owner = As<Tgis_Majitel>(owners->At(i));
      if (!owner || namedSet.count(owner)) continue;
      protocol(" chybí v DB: " + owner->GetName() + " (" + owner->GetCislo() + ")");
      ProcessMessages();
    }
    // With cb_CreateNew the list holds new owners, without it only placeholders, which decides the
    // wording of the line.
    for (int i = 0; i < fresh->Count(); ++i) {
      TElement* element = fresh->At(i);
      auto* owner = As<Tgis_Majitel>(element);
      if (create && owner)
        protocol(" Vytvořen nový: " + owner->GetName() + " (" + owner->GetCislo() + ")");
      else
        protocol(" Chybí v KUVu: " + element->GetName());
      ProcessMessages();
    }
    protocol("    ****");
    protocol("END ****");
    protocol("konec Synchronizace Majitelů");
    ProcessMessages();
  }
  // Comes last because the protocol above still reads the "New Majitel" list.
  finish();
}

} // namespace kuv
