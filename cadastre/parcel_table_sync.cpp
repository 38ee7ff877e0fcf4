// The cadastral-table form: its switches, its checks and its run.
#include "cadastre/cadastre_elements.h"
#include "cadastre/owners.h"
#include "cadastre/parcel_model.h"
#include "cadastre/table_sync.h"
#include "model/sorted_entities.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/number_text.h"
#include "platform/ui_service.h"
#include "script/selectors.h"

#include <cmath>
#include <cstdlib>
#include <set>

namespace kuv {

namespace {

// Walks a database table row by row, matches each row with the parcel model and either writes the
// columns into the model or, when only testing, reports the differences. DoIt picks one of four
// readings of a row: groups, areas, parts by aID, or parcels with their parts. TRun carries the
// switches, the lists of matches and the row under way between the methods. At the end endReport
// compares those lists with the model to name what the table lacks. Check has to run before DoIt,
// because it sets FOneKU and makes sure that the needed columns are given.
const char* const kParcelModeCaptions[][2] = {
    {"Label3", "Položka čísla parcely:   (PARCIS)............."},
    {"Label4", "Položka podlomení:       (PARPOD)..........."},
    {"Label15", "Položka PK čísla parcely:   (PKCIS)........."},
    {"Label16", "Položka PK podlomení:       (PKPOD)......"},
    {"Label19", "Položka pův.KU: ( KATUZE_KOD_PUV)..........."},
    {"Label5", "Položka druhu parcely:  (PAR_SKU_KN)..."},
};

std::string boolWord(bool value) { return value ? "True" : "False"; }

// The first child of that class of the object model's "DATA".
template <class T> T* dataElement() {
  // Each link of the chain may be absent; a missing world, object model or "DATA" leaves data
  // null, the loop does not start and the result is null.
  TWorld* world = World();
  TObjectModel* objects = world ? world->GetObjectModel() : nullptr;
  auto* data = objects ? As<TEntity>(objects->FindElementName("DATA")) : nullptr;
  for (int i = 0; data && i < data->Count(); ++i)
    if (auto* found = As<T>(data->At(i))) return found;
  return nullptr;
}

} // namespace

// The state of one run.
struct TSynchronize_Table_ParcelModel_Form::TRun {
  // Copied from the check boxes once at the start of DoIt, so the methods that read these flags
  // work by one setting for the whole run.
  bool testOnly = false, byID = false, pupflc = false, boolAsText = false, fillSum = false,
       noKUV = false, pk0 = false;
  // Restricts the run to the area numbered oneCode. The aID mode clears it, since its parts are
  // collected from the whole model.
  bool oneKU = false;
  int32_t oneCode = 0;
  Tgis_ParcelModel* model = nullptr;
  Tgis_Majitele* owners = nullptr;
  TEntity* layer = nullptr;
  // dilOnly and pkAndDil exclude each other: both need the PK_Dil column, and pkGiven decides
  // between them.
  bool kindGiven = false, formerGiven = false, pkGiven = false, dilOnly = false, pkAndDil = false;
  // nown takes what the rows matched: groups, areas, parcels or aID lists, depending on the mode.
  // nownPK takes the matched parts, multiPK the first part of each multiple match, and pcs the
  // further parts of the present row only.
  TOwnerEntity *nown = nullptr, *nownPK = nullptr, *multiPK = nullptr, *pcs = nullptr;
  // Holds one list of parts per aID, named by that aID; it is filled in the aID mode only.
  TSortedEntity* pars = nullptr;
  // The aID group of the parts without aID: a list without a name of its own
  // reads as its class name, so it is kept here.
  TOwnerEntity* emptyAID = nullptr;
  // Keys of the parcel groups already counted as missing, so that many rows of one group count
  // once.
  std::set<std::string> countedKeys;
  int32_t elementMisses = 0, partMisses = 0;
  // The record under way.
  std::string header;
  // Lets the header out with the first difference only, so a row that agrees with the model leaves
  // no line in the protocol.
  bool headerPosted = false;
  // A former of -1 stands for a column that is not given; it goes to the parcel lookup as it is.
  int32_t code = 0, number = 0, sub = 0, former = -1, pkNumber = 0, pkSub = 0, dil = 0;
  bool gp = false;
  // True when the row addresses single parts by PK number or PK_Dil, false when it addresses the
  // parcel as a whole.
  bool partLevel = false;
};

TSynchronize_Table_ParcelModel_Form::TSynchronize_Table_ParcelModel_Form(TTool* tool)
    : TSynchronizeTableForm(tool, "Synchronize_Table_ParcelModel_Form") {
  // Written straight into FChecks, so the side effects of SetChecked do not run during
  // construction.
  for (const char* name : {"cb_PK0", "cb_FillSumVym", "cb_boolAsText"}) FChecks[name] = true;
  for (const auto& caption : kParcelModeCaptions) setCaption(caption[0], caption[1]);
  setCaption("l_KU", "Položka čísla katastru:  (KU_KOD)...........");
  setCaption("Label18", "Položka PK_Dil :                  (PK_DIL)......");
  // The aID column belongs to the cb_ByID mode only; SetChecked shows it when that box is ticked.
  setVisible("l_aID", false);
  setVisible("ed_aID", false);
}

TSynchronize_Table_ParcelModel_Form::~TSynchronize_Table_ParcelModel_Form() = default;

std::vector<std::string> TSynchronize_Table_ParcelModel_Form::columnNames() const {
  return {"ed_aID",       "ed_Katastr", "ed_PARCIS", "ed_PARPOD",   "ed_KATUZE_KOD_PUV",
          "ed_PKCIS",     "ed_PKPOD",   "ed_PK_Dil", "ed_Parskukn", "ed_Vymera",
          "ed_KatparKod", "ed_LV",      "ed_LVC",    "ed_Kultura",  "ed_PUPFL",
          "ed_Vlastnik",  "ed_1",       "ed_2",      "ed_3"};
}

// The texts and the area references are filled in step, so one index serves both. The choice goes
// back to -1 because an old index would point into the list of another model. The list is a
// snapshot: areas added later appear only after the model is set again.
void TSynchronize_Table_ParcelModel_Form::SetParcelModel(Tgis_ParcelModel* value) {
  FParcelModel = value;
  FKatastrTexts.clear();
  FKatastrs.clear();
  FKatastrIndex = -1;
  for (int i = 0; value && i < value->Count(); ++i)
    if (auto* area = As<Tgis_Katastr>(value->At(i))) {
      FKatastrTexts.push_back(area->GetName() + " " + area->FNazev);
      FKatastrs.emplace_back(area);
    }
}

// Dependent boxes are set through the base class, so their own branches here do not run. This is
// why the aID controls are hidden by hand where cb_ByID is cleared.
void TSynchronize_Table_ParcelModel_Form::SetChecked(const std::string& name, bool value) {
  TSynchronizeTableForm::SetChecked(name, value);
  if (name == "cb_TestOnly" && value) {
    // The findings of a test are told in the protocol, so it is switched on along with the test.
    // Ending the test leaves it on.
    TSynchronizeTableForm::SetChecked("cb_Protocol", true);
  } else if (name == "cb_ByID") {
    setVisible("l_aID", value);
    setVisible("ed_aID", value);
  } else if (name == "cb_Kat" || name == "cb_SKP") {
    const bool kat = name == "cb_Kat";
    // The box is disabled but keeps its value, and recordOfAreas still honours a test that was
    // ticked before.
    if (kat) setEnabled("cb_TestOnly", !value);
    for (const char* control :
         kat ? std::vector<const char*>{"cb_SKP", "Panel3", "ed_Parskukn", "Label5", "cb_PK0",
                                        "cb_FillSumVym", "Label18", "ed_PK_Dil"}
             : std::vector<const char*>{"cb_Kat", "Panel3", "pkpanel", "ed_PARPOD", "Label4",
                                        "Label19", "ed_KATUZE_KOD_PUV"})
      setVisible(control, !value);
    // Rows of areas or groups are not looked up by aID, so that mode is dropped and its box stays
    // disabled until this one is cleared.
    if (value) {
      TSynchronizeTableForm::SetChecked("cb_ByID", false);
      setVisible("l_aID", false);
      setVisible("ed_aID", false);
    }
    setEnabled("cb_ByID", !value);
    // The ordinary captions come back first, on switching on as well as off, so no text of the
    // mode just left remains.
    for (const auto& caption : kParcelModeCaptions) setCaption(caption[0], caption[1]);
    // The area mode reuses the same edits for other columns. These captions have to agree with
    // what recordOfAreas reads from them.
    if (value && kat) {
      setCaption("Label3", "Položka názvu katastru");
      setCaption("Label4", "Položka nového čísla katastru");
      setCaption("Label15", "Položka ORP");
      setCaption("Label16", "Položka ORP_Nazev");
      setCaption("Label19", "Položka poznámka: ( Poznamka)...........");
    } else if (value) {
      // Here ed_PARCIS carries the group number and ed_Parskukn the owner, as recordOfGroups reads
      // them.
      setCaption("Label3", "Položka Skupiny parcel");
      setCaption("Label5", "Položka Vlastník");
    }
  }
}

bool TSynchronize_Table_ParcelModel_Form::Check() {
  if (!TSynchronizeTableForm::Check()) return false;
  // Cleared first, so that an area chosen for an earlier run does not restrict this one. DoIt goes
  // by FOneKU alone and does not ask cb_OneKU.
  FOneKU = nullptr;
  if (Checked("cb_OneKU")) {
    // The index is -1 until an area is chosen, so this also catches a ticked box without a choice.
    if (FKatastrIndex < 0 || FKatastrIndex >= static_cast<int32_t>(FKatastrs.size())) {
      refuse("Musíte vybrat aspoň jeden katastr !(nebo nezaškrtávat jeden KU)", "combo_KU");
      return false;
    }
    FOneKU = FKatastrs[static_cast<size_t>(FKatastrIndex)].Get();
  }
  const bool byID = Checked("cb_ByID"), kat = Checked("cb_Kat"), skp = Checked("cb_SKP");
  // The aID mode needs only its key. The other modes need the area number, and all but the area
  // mode a parcel or group number too.
  if (!byID) {
    if (!requireColumn("ed_Katastr", "Položka pro č.Katastru")) return false;
    if (!kat &&
        !requireColumn("ed_PARCIS", skp ? "Položka pro číslo SKP" : "Položka pro číslo parcely"))
      return false;
  } else if (!requireColumn("ed_aID", "Položka pro aID")) {
    return false;
  }
  if (kat || skp || byID) return true;
  if (!requireColumn("ed_PARPOD", "Položka pro podlomení")) return false;
  // DoIt uses the PK number only when both columns are given; a single one would be passed over
  // without notice, so it is refused here.
  if (given("ed_PKCIS") != given("ed_PKPOD")) {
    refuse("Položky pro PK číslo a PK podlomení musí být vyplněny obě nebo žádná!", "ed_PKCIS");
    return false;
  }
  return true;
}

// --- The run -----------------------------------------------------------------------------------

void TSynchronize_Table_ParcelModel_Form::DoIt() {
  Tgis_ParcelModel* model = FParcelModel.Get();
  TTool* tool = Tool();
  if (!model || !tool) return;
  TRun run;
  run.model = model;
  run.testOnly = Checked("cb_TestOnly");
  const bool skp = Checked("cb_SKP");
  // Precedence is fixed here: groups before areas, areas before aID. One kind of row is read even
  // if several boxes are set.
  const bool kat = !skp && Checked("cb_Kat");
  run.byID = !skp && !kat && Checked("cb_ByID");
  run.pupflc = Checked("cb_pupflc");
  run.boolAsText = Checked("cb_boolAsText");
  run.fillSum = Checked("cb_FillSumVym");
  run.noKUV = Checked("cb_NoKUV");
  run.pk0 = Checked("cb_PK0");
  run.oneKU = FOneKU.Get() != nullptr;
  run.oneCode = run.oneKU ? FOneKU->GetCislo() : 0;
  setErr("");
  // Null when "DATA" has no owner list. Owner columns are then still compared in a test, but not
  // written.
  run.owners = dataElement<Tgis_Majitele>();
  TDbfTable& table = Table();
  table.First();
  run.kindGiven = given("ed_Parskukn");
  run.formerGiven = given("ed_KATUZE_KOD_PUV");
  run.pkGiven = given("ed_PKCIS") && given("ed_PKPOD");
  run.dilOnly = given("ed_PK_Dil") && !run.pkGiven;
  run.pkAndDil = given("ed_PK_Dil") && run.pkGiven;
  setGauge(table.RecordCount(), 0);
  // Stays on while the rows are read; finish switches it off again, also after a row has failed.
  model->SetFullTest(true);

  // The lists hang on the tool for the length of the run, and finish takes them away.
  auto list = [&](const char* name) {
    auto* entity = new TOwnerEntity;
    entity->SetName(name);
    tool->AddElement(entity);
    return entity;
  };
  run.nown = list("Nown");
  run.nownPK = list("Nown PK");
  run.multiPK = list("Multi PK");
  run.pcs = list("PCs");
  run.pars = new TSortedEntity;
  run.pars->SetName("PARS");
  run.pars->SetNoDuplicates(true);
  tool->AddElement(run.pars);
  // Frees only lists that are still children of the tool; one that has left it in the meantime is
  // not touched.
  auto finish = [&] {
    model->SetFullTest(false);
    for (TEntity* e : {static_cast<TEntity*>(run.nown), static_cast<TEntity*>(run.nownPK),
                       static_cast<TEntity*>(run.multiPK), static_cast<TEntity*>(run.pcs),
                       static_cast<TEntity*>(run.pars)})
      if (tool->IndexOf(e) >= 0) tool->FreeElement(e);
  };

  if (run.byID) {
    tool->PostTextMsg(8, "Příprava parcel podle aID ...", nullptr);
    // The parts, found by the topmost-match selector, in a sorted list without duplicates.
    auto* sorted = new TSortedEntity;
    sorted->SetNoDuplicates(true);
    {
      auto* selector = new TFirstSelector;
      selector->FCond = "CLASS(TGis_ParcelaCast)";
      selector->SetInput(model);
      selector->DoIt();
      TOwnerEntity* selected = selector->GetSelectedElements();
      for (int i = 0; i < selected->Count(); ++i) sorted->AddElement(selected->At(i));
      DestroyElement(selector);
      DestroyElement(selected);
    }
    for (int i = 0; i < sorted->Count(); ++i) {
      auto* part = As<Tgis_ParcelaCast>(sorted->At(i));
      if (!part) continue;
      // The first part with a given aID makes the list and later ones join it, so three parts with
      // one aID end in one list of three.
      TOwnerEntity* group = aIDGroup(run, part->FaID);
      if (!group) {
        group = new TOwnerEntity;
        group->SetName(part->FaID);
        run.pars->AddElement(group);
        if (part->FaID.empty()) run.emptyAID = group;
      }
      group->AddElement(part);
    }
    // By now the aID lists hold the parts, and this helper list is no longer needed.
    DestroyElement(sorted);
    run.oneKU = false;
  }
  if (GetProtocol()) {
    const char* title = skp        ? "Synchronizace SKP s tabulkou: "
                        : kat      ? "Synchronizace katastrů s tabulkou: "
                        : run.byID ? "Synchronizace parcel s DB podle aID: "
                                   : "Synchronizace parcel s tabulkou: ";
    protocol(title + table.TableName());
    if (run.oneKU)
      protocol("Jen pro katastr: " + FKatastrTexts[static_cast<size_t>(FKatastrIndex)]);
    protocol("START****");
  }
  // Emptied from the end before the first row, so that the layer shows the matches of this run
  // alone.
  if (Checked("cb_Select") && FLayerForSelect)
    while (FLayerForSelect->Count() > 0)
      FLayerForSelect->RemoveElementIndex(FLayerForSelect->Count() - 1);
  run.layer = Checked("cb_Select") ? FLayerForSelect.Get() : nullptr;

  try {
    while (!table.Eof()) {
      setGauge(GaugeMax(), table.RecNo());
      if (skp)
        recordOfGroups(run);
      else if (kat)
        recordOfAreas(run);
      else if (run.byID)
        recordByID(run);
      else
        recordOfParcel(run);
      table.Next();
    }
  } catch (const std::exception& e) {
    // The run ends as a run, then the failure goes on to be reported.
    tool->PostTextMsg(8, "Chyba v záznamu " + std::to_string(table.RecNo()) + ": " + e.what(),
                      nullptr);
    // Without this a failed row would leave the helper lists on the tool and the full test
    // switched on in the model.
    finish();
    throw;
  }
  if (auto* rect = As<TRectEntity>(run.layer)) rect->Update();
  // Switched off here already, so that endReport walks the model without it.
  model->SetFullTest(false);
  if (GetProtocol()) {
    endReport(run);
    protocol("    ****");
    protocol("END ****");
    protocol("konec Synchronizace parcel");
    ProcessMessages();
  }
  // Comes last because endReport still needs the lists of matches.
  finish();
}

void TSynchronize_Table_ParcelModel_Form::recordOfGroups(TRun& run) {
  const int32_t code = static_cast<int32_t>(columnInteger("ed_Katastr"));
  if (run.oneKU && code != run.oneCode) return;
  const int32_t number = static_cast<int32_t>(columnInteger("ed_PARCIS"));
  // The group lookup below gets only a number and no area, so this call has to stay ahead of it
  // although its result is not used.
  run.model->GetKatastrCislo(code);
  Tgis_SkupinaParcel* group = run.model->GetSkupinaParcelCislo(number);
  if (group) {
    // Many rows may name the same group. The first one settles it, and the owner in later rows is
    // not looked at.
    if (run.nown->IndexOf(group) >= 0) return;
    run.nown->AddElement(group);
    if (!given("ed_Parskukn")) return;
    const std::string owner = columnText("ed_Parskukn");
    if (run.testOnly) {
      if (group->GetVlastnik() != owner && GetProtocol())
        protocol(" KU " + std::to_string(code) + " SKP " + std::to_string(number) +
                 " Vlastnik KUV " + group->GetVlastnik() + " DB " + owner);
    } else if (run.owners && !owner.empty() && owner != "0") {
      // Reached only for a real owner: an empty text or "0" in the table leaves the present owner
      // of the group in place.
      group->SetMajitel(run.owners->CreateMajitelCislo(owner));
    }
    return;
  }
  const std::string key = std::to_string(code) + "-" + std::to_string(number);
  // insert reports false for a key that is already there, so group 5 of area 600 missing in forty
  // rows is counted once. The dash keeps 1 with 23 apart from 12 with 3.
  if (!run.countedKeys.insert(key).second) return;
  ++run.elementMisses;
  setErr("Nenalezeno " + std::to_string(run.elementMisses) + " Skupin parcel");
  if (GetProtocol() && !run.noKUV) {
    protocol(" Chybí v KUVu: " + std::to_string(code) + ", " + std::to_string(number));
    ProcessMessages();
  }
}

void TSynchronize_Table_ParcelModel_Form::recordOfAreas(TRun& run) {
  const int32_t code = static_cast<int32_t>(columnInteger("ed_Katastr"));
  if (run.oneKU && code != run.oneCode) return;
  Tgis_Katastr* area = run.model->GetKatastrCislo(code);
  if (!area) {
    ++run.elementMisses;
    setErr("Nenalezeno " + std::to_string(run.elementMisses) + " Katastrů");
    return;
  }
  // Noted before the test returns, because endReport needs the matched areas in a test run as
  // well.
  run.nown->AddElement(area);
  if (run.testOnly) return; // compare-only writes nothing here either
  // In this mode the edits hold other columns: ed_PARCIS the name, ed_PARPOD the number for
  // SetCislo_, ed_PKCIS and ed_PKPOD the ORP and its name, ed_KATUZE_KOD_PUV the note. Columns not
  // given leave the area as it is.
  if (given("ed_PARCIS")) area->FNazev = columnText("ed_PARCIS");
  if (given("ed_PARPOD")) area->SetCislo_(static_cast<int32_t>(columnInteger("ed_PARPOD")));
  if (given("ed_PKCIS")) area->FORP = static_cast<int32_t>(columnInteger("ed_PKCIS"));
  if (given("ed_PKPOD")) area->FORP_Nazev = columnText("ed_PKPOD");
  if (given("ed_KATUZE_KOD_PUV")) area->FPoznamka = columnText("ed_KATUZE_KOD_PUV");
}

TOwnerEntity* TSynchronize_Table_ParcelModel_Form::aIDGroup(TRun& run, const std::string& aID) {
  // Null when every part has an aID; a row with an empty key then counts as missing like any
  // other.
  if (aID.empty()) return run.emptyAID;
  return As<TOwnerEntity>(run.pars->FindElementName(aID));
}

void TSynchronize_Table_ParcelModel_Form::select(TRun& run, TElement* element) {
  // An element matched by several rows enters the layer once. Without a layer the search is saved
  // as well.
  if (!run.layer || run.layer->IndexOf(element) >= 0) return;
  run.layer->AddElement(element);
}

// The text in what follows the count directly and so brings its own leading blank: 3 with "
// parcel" gives "Nenalezeno 3 parcel". The count goes up even when noKUV holds back the protocol
// line. Messages are processed at every fiftieth miss only, as doing it for each would slow a long
// run.
void TSynchronize_Table_ParcelModel_Form::elementMissing(TRun& run, const char* what,
                                                         const std::string& line) {
  ++run.elementMisses;
  setErr("Nenalezeno " + std::to_string(run.elementMisses) + what);
  if (!GetProtocol() || run.noKUV) return;
  protocol(line);
  if (run.elementMisses % 50 == 0) ProcessMessages();
}

void TSynchronize_Table_ParcelModel_Form::recordByID(TRun& run) {
  const std::string aID = columnText("ed_aID");
  TOwnerEntity* group = aIDGroup(run, aID);
  if (!group) {
    elementMissing(run, " parcel dle aID", " aID chybí v KUVu: " + aID);
    return;
  }
  // The list goes in, not its parts, because endReport looks for whole aID lists in this mode.
  run.nown->AddElement(group);
  // One aID may belong to several parts, and each of them gets the values of the row.
  for (int i = 0; i < group->Count(); ++i)
    if (auto* part = As<Tgis_ParcelaCast>(group->At(i))) {
      select(run, part);
      applyByID(run, part, aID);
    }
}

void TSynchronize_Table_ParcelModel_Form::recordOfParcel(TRun& run) {
  // Builds the address of the parcel from the row, looks the parcel up and then works either on
  // the whole of it or on the parts that the PK columns pick out.
  run.code = static_cast<int32_t>(columnInteger("ed_Katastr"));
  if (run.oneKU && run.code != run.oneCode) return;
  run.number = static_cast<int32_t>(columnInteger("ed_PARCIS"));
  run.sub = static_cast<int32_t>(columnInteger("ed_PARPOD"));
  run.former = run.formerGiven ? static_cast<int32_t>(columnInteger("ed_KATUZE_KOD_PUV")) : -1;
  run.gp = false;
  if (run.kindGiven) {
    const int64_t kind = columnInteger("ed_Parskukn");
    // These are the kinds that Tgis_ParcelaCast_Props::GetPAR_SKU_KN gives for a negative number,
    // so kind 4 with 12 in the table looks for -12. Taking abs first keeps a number that is
    // already negative from turning positive.
    if (kind == 1 || kind == 4 || kind == 6) run.number = -std::abs(run.number);
    // Above 5 lie 6 and 7, the kinds of parts with FGP set.
    run.gp = kind > 5;
  }
  if (run.pkGiven) {
    run.pkNumber = static_cast<int32_t>(columnInteger("ed_PKCIS"));
    run.pkSub = static_cast<int32_t>(columnInteger("ed_PKPOD"));
  }
  if (run.dilOnly || run.pkAndDil) run.dil = static_cast<int32_t>(columnInteger("ed_PK_Dil"));
  // Has to stay ahead of the parcel lookup, which is given the number, subnumber and former area
  // but not this code.
  run.model->GetKatastrCislo(run.code);
  Tgis_Parcela* parcel = run.model->GetParcelaCislo(run.number, run.sub, run.former);
  while (run.pcs->Count() > 0) run.pcs->RemoveElementIndex(run.pcs->Count() - 1);
  std::string address =
      std::to_string(run.code) + "," + std::to_string(run.number) + "/" + std::to_string(run.sub);
  if (run.formerGiven) address += "\\" + std::to_string(run.former);
  if (!parcel) {
    elementMissing(run, " parcel", " chybí v KUVu: " + address);
    return;
  }
  run.nown->AddElement(parcel);
  // PK_Dil alone always addresses parts. With the PK columns a row whose PK number is 0 does so
  // only when pk0 is on; otherwise it goes to the whole parcel through applyToParcel.
  run.partLevel = run.dilOnly || (run.pkGiven && (run.pk0 || run.pkNumber > 0));
  run.header = " Vlastnosti: " + address;
  run.headerPosted = false;
  if (!run.partLevel) {
    if (run.layer)
      for (int i = 0; i < parcel->Count(); ++i) select(run, parcel->At(i));
    applyToParcel(run, parcel);
    return;
  }
  Tgis_ParcelaCast* part = nullptr;
  // Gives the first match for null and otherwise the one after the given part. Both calls of a
  // pair use the same keys, so the walk below stays within one set of matches.
  auto next = [&](Tgis_ParcelaCast* from) -> Tgis_ParcelaCast* {
    if (run.dilOnly)
      return from ? parcel->GetNextParcastDil(from, run.dil, run.gp, run.kindGiven)
                  : parcel->GetParcastDil(run.dil, run.gp, run.kindGiven);
    if (run.pkAndDil)
      return from ? parcel->GetNextParcastPKCisloDil(from, run.pkNumber, run.pkSub, run.dil, run.gp,
                                                     run.kindGiven)
                  : parcel->GetParcastPKCisloDil(run.pkNumber, run.pkSub, run.dil, run.gp,
                                                 run.kindGiven);
    return from
               ? parcel->GetNextParcastPKCislo(from, run.pkNumber, run.pkSub, run.gp, run.kindGiven)
               : parcel->GetParcastPKCislo(run.pkNumber, run.pkSub, run.gp, run.kindGiven);
  };
  part = next(nullptr);
  if (!part) {
    // The parcel itself was found and is in nown already, so this miss is counted among the parts
    // and endReport still goes through the parts of the parcel.
    ++run.partMisses;
    setErr("Nenalezeno " + std::to_string(run.elementMisses) + " parcel a " +
           std::to_string(run.partMisses) + " částí");
    if (GetProtocol() && !run.noKUV) {
      std::string line = " chybí v KUVu: " + address;
      if (!run.dilOnly)
        line += " PK: " + std::to_string(run.pkNumber) + "/" + std::to_string(run.pkSub);
      if (run.pkAndDil) line += " Dil:" + std::to_string(run.dil);
      if (run.kindGiven) line += run.gp ? " GP:Ano" : " GP:Ne";
      protocol(line);
      if (run.partMisses % 50 == 0) ProcessMessages();
    }
    return;
  }
  run.nownPK->AddElement(part);
  std::vector<Tgis_ParcelaCast*> parts{part};
  for (Tgis_ParcelaCast* further = next(part); further; further = next(further)) {
    run.pcs->AddElement(further);
    run.nownPK->AddElement(further);
    parts.push_back(further);
  }
  // The first part stands for all the matches, which gives one line about multiple parts in
  // endReport instead of one for each.
  if (run.pcs->Count() > 0) run.multiPK->AddElement(part);
  if (!run.dilOnly)
    run.header += " PK: " + std::to_string(run.pkNumber) + "/" + std::to_string(run.pkSub);
  if (run.pkAndDil) run.header += " Dil:" + std::to_string(run.dil);
  // pcs leaves out the first match, hence the added one: two further parts give "n:3".
  if (run.pcs->Count() > 0) run.header += " n:" + std::to_string(run.pcs->Count() + 1);
  if (run.layer)
    for (Tgis_ParcelaCast* p : parts) select(run, p);
  applyToParts(run, parcel, parts);
}

// Reports in the other direction: what the model holds and no row has matched. Each mode walks its
// own level and looks the elements up in nown, so the rows have to be finished before this runs.
void TSynchronize_Table_ParcelModel_Form::endReport(TRun& run) {
  const std::string missing = " chybí v DB: ";
  if (run.byID) {
    // The list of parts without aID has no name of its own, so an empty text is written instead of
    // its class name.
    for (int i = 0; i < run.pars->Count(); ++i)
      if (TElement* group = run.pars->At(i); run.nown->IndexOf(group) < 0)
        protocol(missing + (group->StoreName() ? group->GetName() : std::string()));
    return;
  }
  const bool skp = Checked("cb_SKP");
  const bool kat = !skp && Checked("cb_Kat");
  for (int k = 0; k < run.model->Count(); ++k) {
    auto* area = As<Tgis_Katastr>(run.model->At(k));
    if (!area) continue;
    // Rows of other areas were skipped in a run for one area, so their elements must not be called
    // missing.
    const bool outside = run.oneKU && area->GetCislo() != run.oneCode;
    if (kat) {
      if (run.nown->IndexOf(area) < 0 && !outside)
        protocol(missing + area->GetName() + " " + area->FNazev);
      continue;
    }
    if (skp) {
      Tgis_SkupinyParcel* groups = area->GetNoSkupinaParcel() ? nullptr : area->GetSkupinyParcel();
      for (int g = 0; groups && g < groups->Count(); ++g)
        if (run.nown->IndexOf(groups->At(g)) < 0 && !outside)
          protocol(missing + std::to_string(area->GetCislo()) + " " + area->FNazev + ", " +
                   groups->At(g)->GetName());
      continue;
    }
    Tgis_KParcely* parcels = area->GetNoParcela() ? nullptr : area->GetParcely();
    for (int p = 0; parcels && p < parcels->Count(); ++p) {
      auto* parcel = As<Tgis_Parcela>(parcels->At(p));
      if (!parcel) continue;
      const std::string start = missing + std::to_string(parcel->GetKU_KOD()) + " " +
                                parcel->GetKU_Nazev() + "," + parcel->GetName();
      const std::string formerText =
          run.formerGiven ? "\\" + std::to_string(parcel->GetKATUZE_KOD_PUV()) : std::string();
      // A parcel missing as a whole gets one line, and its parts are not listed after it.
      if (run.nown->IndexOf(parcel) < 0) {
        if (!outside) protocol(start + formerText);
        continue;
      }
      // Only rows that address parts fill nownPK, so without PK or PK_Dil columns nothing can be
      // said about single parts.
      if (!run.pkGiven && !given("ed_PK_Dil")) continue;
      for (int i = 0; i < parcel->Count(); ++i) {
        auto* part = As<Tgis_ParcelaCast>(parcel->At(i));
        if (!part) continue;
        // Follows the rule for partLevel in recordOfParcel: with pk0 off, rows without a PK number
        // do not look for parts, so such parts would all seem to be missing.
        if (!run.dilOnly && part->FPKCIS <= 0 && !run.pk0) continue;
        std::string partText = formerText;
        if (run.dilOnly)
          partText += " Dil: " + std::to_string(part->FPK_Dil);
        else
          partText += " PK: " + part->GetPKName() + " Dil: " + std::to_string(part->FPK_Dil);
        const std::string where = std::to_string(parcel->GetKU_KOD()) + " " +
                                  parcel->GetKU_Nazev() + "," + parcel->GetName() + partText;
        if (run.nownPK->IndexOf(part) < 0) protocol(missing + where);
        // Independent of the line above: a part in multiPK was found, but the same keys matched
        // others as well.
        if (run.multiPK->IndexOf(part) >= 0) protocol(" Násobné části: " + where);
      }
    }
  }
}

// --- The property columns ----------------------------------------------------------------------

void TSynchronize_Table_ParcelModel_Form::differ(TRun& run, const std::string& label,
                                                 const char* kind, const std::string& db,
                                                 const std::string& kuv) {
  // All compare methods end here. Without the protocol a difference leaves no trace.
  if (!GetProtocol()) return;
  if (!run.headerPosted) {
    protocol(run.header);
    run.headerPosted = true;
  }
  // The kind tells whose value it is, "P" for the parcel and "PC" for a part. A parcel with LV 15
  // against 12 in the table gives "   LV: P DB 12 KUV 15".
  protocol(label + kind + " DB " + db + " KUV " + kuv);
  ProcessMessages();
}

void TSynchronize_Table_ParcelModel_Form::compareInteger(TRun& run, const std::string& label,
                                                         const char* kind, int64_t db,
                                                         int64_t kuv) {
  if (db != kuv) differ(run, label, kind, std::to_string(db), std::to_string(kuv));
}

void TSynchronize_Table_ParcelModel_Form::compareFloat(TRun& run, const std::string& label,
                                                       const char* kind, double db, double kuv) {
  if (std::fabs(db - kuv) > 0.0001)
    differ(run, label, kind, FloatToStrGeneral(db), FloatToStrGeneral(kuv));
}

void TSynchronize_Table_ParcelModel_Form::compareText(TRun& run, const std::string& label,
                                                      const char* kind, const std::string& db,
                                                      const std::string& kuv) {
  if (db != kuv) differ(run, label, kind, db, kuv);
}

void TSynchronize_Table_ParcelModel_Form::compareBoolean(TRun& run, const std::string& label,
                                                         const char* kind, bool db, bool kuv) {
  if (db != kuv) differ(run, label, kind, boolWord(db), boolWord(kuv));
}

void TSynchronize_Table_ParcelModel_Form::applyKultura(TRun& run, Tgis_Parcela* parcel) {
  // The value belongs to the parcel, so a row that addresses a single part still changes it for
  // the whole parcel.
  if (!given("ed_Kultura")) return;
  const auto value = static_cast<int32_t>(columnInteger("ed_Kultura"));
  if (run.testOnly)
    compareInteger(run, "   Kultura: ", "P", value, parcel->FKultura);
  else
    parcel->FKultura = value;
}

// The caller has to make sure that ed_PUPFL is given, as it is not asked here. With boolAsText the
// texts are compared letter by letter, so another letter case already counts as a difference.
void TSynchronize_Table_ParcelModel_Form::applyPUPFL(TRun& run, Tgis_Parcela* parcel) {
  if (run.boolAsText) {
    const std::string value = columnText("ed_PUPFL");
    if (run.testOnly)
      compareText(run, "   PUPFL: ", "P", value, parcel->GetPUPFL_Text());
    else
      parcel->SetPUPFL_Text(value);
  } else {
    const bool value = columnBoolean("ed_PUPFL");
    if (run.testOnly)
      compareBoolean(run, "   PUPFL: ", "P", value, parcel->FPUPFL);
    else
      parcel->FPUPFL = value;
  }
}

// Deals with the address columns first, because they may move the part to another parcel, and
// leaves the remaining columns to applyToParts, which then works with the new parcel.
void TSynchronize_Table_ParcelModel_Form::applyByID(TRun& run, Tgis_ParcelaCast* part,
                                                    const std::string& aID) {
  run.header = " Vlastnosti pro aID : " + aID;
  run.headerPosted = false;
  Tgis_ParcelModel* model = run.model;
  // Set when a given address column differs from the part, which asks for a move. A test only
  // compares, so it stays false there.
  bool marked = false;
  int32_t code = 0, former = 0, number = 0, sub = 0;
  if (given("ed_Katastr")) {
    code = static_cast<int32_t>(columnInteger("ed_Katastr"));
    if (run.testOnly) {
      compareInteger(run, "   KU_KOD: ", "PC", code, part->GetKU_KOD());
    } else if (code == part->GetKU_KOD()) {
      // Makes the part's own area the actual one, because the move below starts from the actual
      // area even when only the parcel number has changed.
      model->SetActualKatastr(part->GetKatastr());
    } else {
      model->CreateKatastrCislo(code);
      marked = true;
    }
  }
  if (given("ed_KATUZE_KOD_PUV")) {
    former = static_cast<int32_t>(columnInteger("ed_KATUZE_KOD_PUV"));
    if (run.testOnly)
      compareInteger(run, "   KATUZE_KOD_PUV: ", "PC", former, part->GetKATUZE_KOD_PUV());
    else if (former != part->GetKATUZE_KOD_PUV())
      marked = true;
  }
  if (given("ed_PARCIS")) {
    number = static_cast<int32_t>(columnInteger("ed_PARCIS"));
    if (run.kindGiven) {
      const int64_t kind = columnInteger("ed_Parskukn");
      // The same rule for the sign as in recordOfParcel, applied before the comparison because the
      // model keeps the sign in the number.
      if (kind == 1 || kind == 4 || kind == 6) number = -std::abs(number);
    }
    if (run.testOnly)
      compareInteger(run, "   PARCIS: ", "PC", number, part->GetPARCIS());
    else if (number != part->GetPARCIS())
      marked = true;
  }
  if (given("ed_PARPOD")) {
    sub = static_cast<int32_t>(columnInteger("ed_PARPOD"));
    if (run.testOnly)
      compareInteger(run, "   PARPOD: ", "PC", sub, part->GetPARPOD());
    else if (sub != part->GetPARPOD())
      marked = true;
  }
  if (marked) {
    Tgis_Katastr* area = model->GetActualKatastr();
    // Falls back on the part's own area when the model has no actual one.
    if (!area) area = part->GetKatastr();
    Tgis_Parcela* target = area ? area->GetParcelaCislo(number, sub, former) : nullptr;
    bool created = false;
    // A parcel is made only when the area has none with this address; an existing one is shared.
    if (!target && area) {
      target = area->CreateParcelaCislo(number, sub, former);
      created = target != nullptr;
    }
    Tgis_Parcela* old = part->GetParcela();
    // The address may lead back to the present parcel, and then there is nothing to move.
    if (target && target != old) {
      // Only a parcel made just now takes over the values of the old one. An existing target keeps
      // its own, which may belong to other parts too.
      if (created && old) {
        target->FVymera = old->FVymera;
        target->FLV = old->FLV;
        target->FPUPFL = old->FPUPFL;
        target->FKultura = old->FKultura;
      }
      part->SetParcela(target);
    }
  }
  if (run.kindGiven) {
    const int64_t kind = columnInteger("ed_Parskukn");
    if (run.testOnly)
      compareInteger(run, "   PAR_SKU_KN: ", "PC", kind, part->GetPAR_SKU_KN());
    else
      part->SetPAR_SKU_KN(static_cast<uint8_t>(kind & 0xFF));
  }
  // Pointers to members let one loop serve the three PK columns; another int32_t field of the part
  // needs just one more entry.
  struct Field {
    const char* control;
    const char* label;
    int32_t Tgis_ParcelaCast::*field;
  } const fields[] = {{"ed_PKCIS", "   PKCIS: ", &Tgis_ParcelaCast::FPKCIS},
                      {"ed_PKPOD", "   PKPOD: ", &Tgis_ParcelaCast::FPKPOD},
                      {"ed_PK_Dil", "   PKDIL: ", &Tgis_ParcelaCast::FPK_Dil}};
  for (const Field& f : fields) {
    if (!given(f.control)) continue;
    const auto value = static_cast<int32_t>(columnInteger(f.control));
    if (run.testOnly)
      compareInteger(run, f.label, "PC", value, part->*f.field);
    else
      part->*f.field = value;
  }
  // The null parcel marks the aID context. The parcel is then read from the part again, which
  // after a move is the new one.
  applyToParts(run, nullptr, {part});
}

// Works on two levels: columns of the parts go to each part in the list, while LV, Kultura and,
// without pupflc, PUPFL go once to the parcel. With testOnly nothing is written.
void TSynchronize_Table_ParcelModel_Form::applyToParts(
    TRun& run, Tgis_Parcela* parcel, const std::vector<Tgis_ParcelaCast*>& parts) {
  const bool byID = parcel == nullptr; // the aID context: one part, its own parcel
  // The list must not be empty, as front is taken unchecked; both callers put in at least one
  // part.
  Tgis_ParcelaCast* first = parts.front();
  if (byID) parcel = first->GetParcela();
  const bool test = run.testOnly;
  if (given("ed_Vymera")) {
    const double value = columnFloat("ed_Vymera");
    if (test) {
      for (Tgis_ParcelaCast* p : parts) compareFloat(run, "   Vymera: ", "PC", value, p->FVymera);
    } else {
      for (Tgis_ParcelaCast* p : parts) p->FVymera = value;
      // Comes after the loop, so that the sum is taken with the new values of the parts.
      if (run.fillSum && parcel) parcel->FVymera = parcel->GetMultiVymera();
    }
  }
  if (given("ed_KatparKod")) {
    const auto value = static_cast<int32_t>(columnInteger("ed_KatparKod"));
    for (Tgis_ParcelaCast* p : parts)
      if (test)
        compareInteger(run, "   KATPAR_KOD: ", "PC", value, p->FKATPAR_KOD);
      else
        p->FKATPAR_KOD = value;
  }
  if (given("ed_LV")) {
    const auto value = static_cast<int32_t>(columnInteger("ed_LV"));
    if (test)
      compareInteger(run, "   LV: ", "P", value, byID ? first->GetLV() : parcel ? parcel->FLV : 0);
    else if (parcel)
      parcel->FLV = value;
  }
  if (given("ed_LVC")) {
    const auto value = static_cast<int32_t>(columnInteger("ed_LVC"));
    for (Tgis_ParcelaCast* p : parts)
      if (test)
        compareInteger(run, byID ? "   LVC: " : "   LVc: ", "PC", value, p->FLVC);
      else
        p->FLVC = value;
  }
  if (parcel) applyKultura(run, parcel);
  if (given("ed_PUPFL")) {
    // pupflc decides where the column belongs: to the parcel when it is off, to the addressed
    // parts when it is on.
    if (!run.pupflc && parcel) {
      applyPUPFL(run, parcel);
    } else if (run.pupflc) {
      if (run.boolAsText) {
        const std::string value = columnText("ed_PUPFL");
        for (Tgis_ParcelaCast* p : parts)
          if (test) compareText(run, "   PUPFLc: ", "PC", value, p->GetPUPFLc_Text());
        // The text becomes a flag in the setter of the first part only; the loop further down
        // copies that flag, so all parts end up alike.
        if (!test) first->SetPUPFLc_Text(value);
      } else {
        const bool value = columnBoolean("ed_PUPFL");
        for (Tgis_ParcelaCast* p : parts)
          if (test) compareBoolean(run, "   PUPFLc: ", "PC", value, p->FPUPFLc);
        if (!test) first->FPUPFLc = value;
      }
      if (!test)
        for (Tgis_ParcelaCast* p : parts) p->FPUPFLc = first->FPUPFLc;
    }
  }
  if (given("ed_Vlastnik")) {
    const std::string value = columnText("ed_Vlastnik");
    if (test) {
      for (Tgis_ParcelaCast* p : parts)
        compareText(run, "   VLASTNIK: ", "PC", value, p->GetVlastnik());
    } else if (run.owners && !value.empty() && value != "0") {
      // Looked up once before the loop, so all the parts get the same owner object.
      Tgis_Majitel* owner = run.owners->CreateMajitelCislo(value);
      for (Tgis_ParcelaCast* p : parts) p->SetMajitel(owner);
    }
  }
  for (const char* pair : {"1", "2", "3"}) {
    const std::string name = EditText(std::string("Edit") + pair);
    const std::string control = std::string("ed_") + pair;
    // A pair counts only when both halves are filled in: the property name in "Edit1" and the
    // column in "ed_1", and likewise for 2 and 3.
    if (name.empty() || !given(control)) continue;
    const std::string value = columnText(control);
    if (test)
      compareText(run, "   " + name + ": ", "PC", value, first->GetPropertyStringByName(name));
    else
      first->SetPropertyStringByName(name, value);
  }
}

// Serves rows that name a parcel without picking out parts. Values of the parcel are set on it,
// and those that exist only on parts are given to every part it has.
void TSynchronize_Table_ParcelModel_Form::applyToParcel(TRun& run, Tgis_Parcela* parcel) {
  const bool test = run.testOnly;
  // Collected once for all the columns below; children of another class are left out. The list may
  // be empty, and the loops then do nothing.
  std::vector<Tgis_ParcelaCast*> parts;
  for (int i = 0; i < parcel->Count(); ++i)
    if (auto* part = As<Tgis_ParcelaCast>(parcel->At(i))) parts.push_back(part);
  if (given("ed_Vymera")) {
    const double value = columnFloat("ed_Vymera");
    if (test)
      compareFloat(run, "   Vymera: ", "P", value, parcel->FVymera);
    else
      parcel->FVymera = value;
  }
  if (given("ed_KatparKod")) {
    const auto value = static_cast<int32_t>(columnInteger("ed_KatparKod"));
    // Needed twice: as a number for the comparison and the parcel's field, as text for the parts,
    // which are written by property name.
    const std::string text = columnText("ed_KatparKod");
    if (test) {
      compareInteger(run, "   KATPAR_KOD: ", "P", value, parcel->FKATPAR_KOD);
      for (Tgis_ParcelaCast* p : parts)
        compareInteger(run, "   KATPAR_KOD: ", "PC", value, p->FKATPAR_KOD);
    } else {
      parcel->FKATPAR_KOD = value;
      for (Tgis_ParcelaCast* p : parts) p->SetPropertyStringByName("KATPAR_KOD", text);
    }
  }
  if (given("ed_LV")) {
    const auto value = static_cast<int32_t>(columnInteger("ed_LV"));
    if (test)
      compareInteger(run, "   LV: ", "P", value, parcel->FLV);
    else
      parcel->FLV = value;
  }
  if (given("ed_LVC")) {
    const auto value = static_cast<int32_t>(columnInteger("ed_LVC"));
    const std::string text = columnText("ed_LVC");
    for (Tgis_ParcelaCast* p : parts)
      if (test)
        compareInteger(run, "   LVc: ", "PC", value, p->FLVC);
      else
        p->SetPropertyStringByName("LVc", text);
  }
  applyKultura(run, parcel);
  if (given("ed_PUPFL")) {
    // With pupflc off the flag is the parcel's own; with it on, each part is compared or written
    // separately.
    if (!run.pupflc) {
      applyPUPFL(run, parcel);
    } else if (run.boolAsText) {
      const std::string value = columnText("ed_PUPFL");
      for (Tgis_ParcelaCast* p : parts)
        if (test)
          compareText(run, "   PUPFLc: ", "PC", value, p->GetPUPFLc_Text());
        else
          p->SetPropertyStringByName("PUPFLc_Text", value);
    } else {
      const bool value = columnBoolean("ed_PUPFL");
      for (Tgis_ParcelaCast* p : parts)
        if (test)
          compareBoolean(run, "   PUPFLc: ", "PC", value, p->FPUPFLc);
        else
          p->SetPropertyStringByName("PUPFLc", value ? "true" : "false");
    }
  }
  if (given("ed_Vlastnik")) {
    const std::string value = columnText("ed_Vlastnik");
    if (test) {
      for (Tgis_ParcelaCast* p : parts)
        compareText(run, "   VLASTNIK: ", "PC", value, p->GetVlastnik());
    } else if (run.owners && !value.empty() && value != "0") {
      // The owner is set once on the parcel, while applyToParts sets it on each addressed part.
      parcel->SetMajitel(run.owners->CreateMajitelCislo(value));
    }
  }
  if (test) return; // the free pairs are not compared at parcel level
  for (const char* pair : {"1", "2", "3"}) {
    const std::string name = EditText(std::string("Edit") + pair);
    const std::string control = std::string("ed_") + pair;
    if (name.empty() || !given(control)) continue;
    const std::string value = columnText(control);
    // The row names no single part, so every part of the parcel gets the value.
    for (Tgis_ParcelaCast* p : parts) p->SetPropertyStringByName(name, value);
  }
}

} // namespace kuv
