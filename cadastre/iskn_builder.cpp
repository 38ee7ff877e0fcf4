// The parcel model from the cadastre exchange file (VFK): boundary lines from numbered points,
// parcels and their parts, cadastral areas, persons, ownership, title deeds and owners.
#include "cadastre/iskn_builder.h"

#include "cadastre/cadastre_elements.h"
#include "cadastre/iskn_arc.h"
#include "cadastre/owners.h"
#include "cadastre/parcel_model.h"
#include "cadastre/parcel_part_props.h"
#include "cadastre/vfk_reader.h"
#include "drawing/device.h"
#include "exchange/dired_elements.h"
#include "exchange/tmp_texts.h"
#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "mapsheets/annotations/text_rectangles.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/sorted_entities.h"
#include "model/technologies.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/file_io.h"
#include "platform/paths.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace kuv {

// Turns the tagged lines of an exchange file first into work lists and then into boundary lines,
// parcels, deeds and owners. ReadData prepares the lists and sends each file through ReadVfkBytes
// to ProcessVfkLine; ProcessAfterRead then draws the lines and FinishData joins the records by
// their IDs. A block's column line must come before its data lines. The handlers share FWork,
// whose maps point to elements held in the tool's child lists, and FBlocks with the column
// positions. FDPMOnly limits reading to map texts, FTest to points and boundary records.
KUV_IMPLEMENT_CLASS(THPEntity, TOwnerEntity, "HPEntity") {}

KUV_IMPLEMENT_CLASS(TCreateParcelModelFromISKN, TCreateParcelModelFromDKM,
                    "CreateParcelModelFromISKN") {
  using T = TCreateParcelModelFromISKN;
  b.Object<Tgis_Majitele, &T::GetMajitele, &T::SetMajitele>("Majitele");
  b.Object<Tgis_People, &T::GetLide, &T::SetLide>("Lide");
  b.FieldBoolean<&T::FNoPar>("NoPar");
  b.FieldBoolean<&T::FNoMaj>("NoMaj");
  // Both names lead to the same setter and have no getter, so there is nothing to store.
  b.Boolean<nullptr, &T::SetTestFile>("TestFile").Stored(false);
  b.Boolean<nullptr, &T::SetTestFile>("TestFile1").Stored(false);
  b.FieldInteger<&T::FTXNopar>("TXNopar");
  b.Object<TEntity, &T::GetPNT, &T::SetPNT>("PNT");
  b.FieldBoolean<&T::FParcelyFromModel>("ParcelyFromModel");
  b.FieldBoolean<&T::FDPMOnly>("DPMOnly");
  b.Object<TEntity, &T::GetDPMTextLayer, &T::SetDPMTextLayer>("DPMTextLayer");
  b.Object<TEntity, &T::GetDPMTextFilter, &T::SetDPMTextFilter>("DPMTextFilter");
  b.Object<TEntity, &T::GetDPMTextErr, nullptr>("DPMTextErr").Stored(false);
  b.Object<TDevice, &T::GetDevice, &T::SetDevice>("Device");
}

namespace {

// The columns each block's handler reads, in the order of its enumeration.
enum TSobr { sobrID, sobrY, sobrX, sobrKODCHB };
// The enumerators serve as indexes into the column list of the same block: sbpBP is 5 and BP_ID is
// the sixth name in sbpColumns. A column put into one of the two alone shifts every later value.
enum TSbp { sbpSpojeni, sbpHP, sbpOB, sbpDPM, sbpPoradi, sbpBP };
enum TPar {
  parID,
  parType,
  parKATUZE,
  parKmen,
  parPoddeleni,
  parDruhCislovani,
  parKATUZE_PUV,
  parZDPAZE,
  parDRUPOZ,
  parVymera,
  parDil,
  parTEL
};
enum TObdebo { obdPAR, obdY, obdX };
enum TVla { vlaID, vlaOPSUB, vlaTEL, vlaCitatel, vlaJmenovatel, vlaTYPRAV };
enum TTel { telID, telKATUZE, telCislo };
enum TRzo { rzoZPOCHR, rzoPAR };
enum TKatuze { katKOD, katNAZEV };
enum TOp { opType, opY, opX, opText, opPAR };
enum TDpm { dpmType, dpmY, dpmX, dpmSentence, dpmKind, dpmReference, dpmAngle };

const std::vector<const char*> sobrColumns{"ID", "SOURADNICE_Y", "SOURADNICE_X", "KODCHB_KOD"};
const std::vector<const char*> sbpColumns{"PARAMETRY_SPOJENI",   "HP_ID", "OB_ID", "DPM_ID",
                                          "PORADOVE_CISLO_BODU", "BP_ID"};
const std::vector<const char*> parColumns{"ID",
                                          "PAR_TYPE",
                                          "KATUZE_KOD",
                                          "KMENOVE_CISLO_PAR",
                                          "PODDELENI_CISLA_PAR",
                                          "DRUH_CISLOVANI_PAR",
                                          "KATUZE_KOD_PUV",
                                          "ZDPAZE_KOD",
                                          "DRUPOZ_KOD",
                                          "VYMERA_PARCELY",
                                          "DIL_PARCELY",
                                          "TEL_ID"};
const std::vector<const char*> obdeboColumns{"PAR_ID", "SOURADNICE_Y", "SOURADNICE_X"};
const std::vector<const char*> vlaColumns{
    "ID", "OPSUB_ID", "TEL_ID", "PODIL_CITATEL", "PODIL_JMENOVATEL", "TYPRAV_KOD"};
const std::vector<const char*> telColumns{"ID", "KATUZE_KOD", "CISLO_TEL"};
const std::vector<const char*> rzoColumns{"ZPOCHR_KOD", "PAR_ID"};
const std::vector<const char*> katuzeColumns{"KOD", "NAZEV"};
const std::vector<const char*> dpmColumns{"DPM_TYPE",   "SOURADNICE_Y", "SOURADNICE_X", "TEXT",
                                          "TYPPPD_KOD", "VZTAZNY_BOD",  "UHEL"};
const std::vector<const char*> opColumns{"OPAR_TYPE", "SOURADNICE_Y", "SOURADNICE_X", "TEXT",
                                         "PAR_ID"};
// The person columns after ID, each setting the person's field of that name.
const std::vector<const char*> opsubColumns{"ID",
                                            "ID_JE_1_PARTNER_BSM",
                                            "ID_JE_2_PARTNER_BSM",
                                            "OPSUB_TYPE",
                                            "CHAROS_KOD",
                                            "ICO",
                                            "DOPLNEK_ICO",
                                            "NAZEV",
                                            "NAZEV_U",
                                            "RODNE_CISLO",
                                            "TITUL_PRED_JMENEM",
                                            "JMENO",
                                            "JMENO_U",
                                            "PRIJMENI",
                                            "PRIJMENI_U",
                                            "TITUL_ZA_JMENEM",
                                            "CISLO_DOMOVNI",
                                            "CISLO_ORIENTACNI",
                                            "NAZEV_ULICE",
                                            "CAST_OBCE",
                                            "OBEC",
                                            "OKRES",
                                            "STAT",
                                            "PSC",
                                            "MESTSKA_CAST",
                                            "CP_CE"};

std::string isknText(std::string_view value) { return std::string(VfkUnquote(value)); }

// Values beyond 32 bits are clamped instead of wrapping: 3000000000 becomes 2147483647.
int32_t isknInt(std::string_view value) {
  const int64_t v = VfkInteger(value);
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

template <class T>
T* isknFind(const std::unordered_map<std::string, T*>& map, const std::string& key) {
  // Uses find, not the index operator, so that looking up an unknown key leaves no empty entry in
  // the map.
  const auto found = map.find(key);
  return found == map.end() ? nullptr : found->second;
}

} // namespace

// A block's columns with the indexes of the columns its handler reads.
struct TIsknBlock {
  explicit TIsknBlock(const std::vector<const char*>* wanted) : Wanted(wanted) {}
  const std::vector<const char*>* Wanted = nullptr;
  std::vector<int> Index;
  bool Defined = false;

  void Define(const TVfkLine& line) {
    TVfkBlock block;
    block.Define(line);
    // A later column line for the same block replaces the earlier one, so a second file may list
    // its columns in another order.
    Index.clear();
    for (const char* name : *Wanted) Index.push_back(block.Column(name));
    Defined = true;
  }
  std::string_view Value(const TVfkLine& line, int column) const {
    // Index is empty until Define has run, so indexing it here would go out of range.
    if (!Defined) return {};
    return TVfkBlock::Value(line, Index[static_cast<size_t>(column)]);
  }
};

struct TCreateParcelModelFromISKN::TBlocks {
  TIsknBlock Sobr{&sobrColumns}, Sbp{&sbpColumns}, Par{&parColumns}, Obdebo{&obdeboColumns},
      Vla{&vlaColumns}, Tel{&telColumns}, Rzo{&rzoColumns}, Opsub{&opsubColumns},
      Katuze{&katuzeColumns}, Op{&opColumns}, Dpm{&dpmColumns};
  // Blocks whose data came before their column line, reported once.
  std::vector<std::string> Undefined;
};

// The work lists: elements that are the tool's children (so that they live
// as long as the Part has them live), found through hash indexes.
struct TCreateParcelModelFromISKN::TWork {
  TOwnerEntity* PARs = nullptr;
  TOwnerEntity* IDs = nullptr;
  TOwnerEntity* HPs = nullptr;
  TOwnerEntity* OBs = nullptr;
  TOwnerEntity* DPMs = nullptr;
  TOwnerEntity* VLAs = nullptr;
  TOwnerEntity* OPSUBs = nullptr;
  TOwnerEntity* TELs = nullptr;
  TOwnerEntity* RZOs = nullptr;
  std::unordered_map<std::string, Tgis_ParcelaCast*> Parts; // by the parcel record's ID
  std::unordered_map<std::string, TPointElement*> Points;
  // This order (also used by Current) differs from that of Lists, where OBs stands before DPMs; do
  // not use one index for both.
  std::array<std::unordered_map<std::string, THPEntity*>, 3> Lines; // HP, DPM, OB
  // The entity found last for each kind of line, which spares the hash lookup when neighbouring
  // records belong to the same line.
  std::array<THPEntity*, 3> Current{};
  std::unordered_map<std::string, Tgis_Person*> Persons;
  std::unordered_map<std::string, tgis_Tel*> Tels;
  // In file order, which FinishData relies on when it hangs the records under persons and deeds.
  std::vector<Tgis_Vlastnictvi*> Vlastnictvi;
  // Parcel record IDs from the RZO lines that were kept; FinishData sets the PUPFL flags of their
  // parts.
  std::vector<std::string> Protected;

  // Gives the addresses of the members, so that callers can replace or clear them. PrepareData
  // names the lists by position, so its names array must keep this order.
  std::array<TOwnerEntity**, 9> Lists() {
    return {&PARs, &IDs, &HPs, &OBs, &DPMs, &VLAs, &OPSUBs, &TELs, &RZOs};
  }
};

TCreateParcelModelFromISKN::TCreateParcelModelFromISKN() = default;

TCreateParcelModelFromISKN::~TCreateParcelModelFromISKN() {
  // The lists are children and go with the tool; the indexes only point.
  FWork.reset();
}

Tgis_Majitele* TCreateParcelModelFromISKN::GetMajitele() const { return FMajitele.Get(); }
void TCreateParcelModelFromISKN::SetMajitele(Tgis_Majitele* value) { FMajitele = value; }
Tgis_People* TCreateParcelModelFromISKN::GetLide() const { return FLide.Get(); }
void TCreateParcelModelFromISKN::SetLide(Tgis_People* value) { FLide = value; }

void TCreateParcelModelFromISKN::SetDPMTextFilter(TEntity* value) {
  FDPMTextFilter = value;
  // The tool takes the filter in as a child unless it is one already, which avoids a second entry
  // when the same filter is set again.
  if (value && IndexOf(value) < 0) AddElement(value);
}

void TCreateParcelModelFromISKN::ForgetChild(TElement* child) {
  TCreateParcelModelFromDKM::ForgetChild(child);
  // FWork is missing before the first PrepareData and after a list was freed from outside; the
  // methods that can be called then test for it.
  if (!FWork) return;
  for (TOwnerEntity** list : FWork->Lists())
    if (*list == child) {
      // A list freed from outside: its entries are gone with it.
      FWork.reset();
      return;
    }
}

void TCreateParcelModelFromISKN::protocol(std::string text) {
  // To the program's protocol, and kept for the caller.
  TWorld* world = World();
  // Without a world or a main tool the message is posted from this element, with a null main tool.
  TTechnology* main = world ? world->GetMainTool() : nullptr;
  (main ? static_cast<TElement*>(main) : this)->PostTextMsg(tm_AddToProtocol, text, main);
  // The text is moved away here, so it must be posted first.
  FProtocol.push_back(std::move(text));
}

void TCreateParcelModelFromISKN::CHeckProperties() {
  // Only the layer and a filter with at least one entry are required here, as dpmText needs both
  // for every text.
  if (FDPMOnly) {
    if (!FDPMTextLayer) {
      Fail("Chybí vrstva pro DPM texty!");
      return;
    }
    if (!FDPMTextFilter || FDPMTextFilter->GetCount() == 0) {
      Fail("Chybí filtr pro DPM texty!");
      return;
    }
    return; // no model is built: the model's properties are not asked for
  }
  TCreateParcelModelFromDKM::CHeckProperties();
}

void TCreateParcelModelFromISKN::PrepareData() {
  FTXNopar = 0;
  FProtocol.clear();
  // The member is cleared before its list is freed. Otherwise ForgetChild would find the list
  // among FWork's members and destroy FWork in the middle of this loop.
  if (FWork)
    for (TOwnerEntity** list : FWork->Lists())
      if (TOwnerEntity* old = *list) {
        *list = nullptr;
        FreeElement(old);
      }
  FWork = std::make_unique<TWork>();
  // Column positions from an earlier run are dropped here. Within one run they stay valid across
  // both files until a new column line replaces them.
  FBlocks = std::make_unique<TBlocks>();
  const char* names[] = {"PARs", "IDs", "HPs", "OBs", "DPMs", "VLAs", "OPSUBs", "TELs", "RZOs"};
  size_t i = 0;
  for (TOwnerEntity** list : FWork->Lists()) {
    auto* entity = new TOwnerEntity;
    entity->SetName(names[i++]);
    AddElement(entity);
    *list = entity;
  }
  // Parts already in the model are entered under their FaID, so that texts, deeds and RZO records
  // of the file can be joined to them as if their parcel records had been read.
  if (FParcelyFromModel)
    if (Tgis_ParcelModel* model = GetParcelModel()) {
      // Every part of the model, walked without recursion.
      std::vector<TEntity*> stack{model};
      while (!stack.empty()) {
        TEntity* entity = stack.back();
        stack.pop_back();
        // Pushed from last to first, so that the first subgroup is the next one popped.
        for (int32_t k = entity->GetCount() - 1; k >= 0; --k) {
          TElement* child = entity->Get(k);
          if (auto* part = As<Tgis_ParcelaCast>(child)) {
            // When two parts share an ID, the one met first stays in the map and the other gets no
            // entry in PARs.
            if (FWork->Parts.emplace(part->FaID, part).second) {
              auto* entry = new TOwnerEntity;
              entry->SetName(part->FaID);
              entry->AddElement(part);
              FWork->PARs->AddElement(entry);
            }
          } else if (auto* sub = As<TEntity>(child)) {
            // Descends only into cadastral elements and parcel containers; other entities in the
            // model are not searched.
            if (sub->InheritsFrom(&Tgis_KatastralElement::StaticClass()) ||
                sub->InheritsFrom(&Tgis_KParcely::StaticClass()))
              stack.push_back(sub);
          }
        }
      }
    }
}

THPEntity* TCreateParcelModelFromISKN::GetHP(const std::string& aID) {
  auto& current = FWork->Current[0];
  // Records of one line tend to follow one another, so the last entity is tried before the map.
  if (current && current->GetName() == aID) return current;
  // The index operator creates a null slot for a new ID; the reference then fills that slot
  // without a second lookup.
  THPEntity*& entity = FWork->Lines[0][aID];
  if (!entity) {
    entity = new THPEntity;
    entity->SetName(aID);
    FWork->HPs->AddElement(entity);
  }
  return current = entity;
}

// Works like GetHP with slot 1 of Current and Lines; the slot number must match in both and agree
// with the list the entity is added to.
THPEntity* TCreateParcelModelFromISKN::GetDPM(const std::string& aID) {
  auto& current = FWork->Current[1];
  if (current && current->GetName() == aID) return current;
  THPEntity*& entity = FWork->Lines[1][aID];
  if (!entity) {
    entity = new THPEntity;
    entity->SetName(aID);
    FWork->DPMs->AddElement(entity);
  }
  return current = entity;
}

// Works like GetHP with slot 2 and the OBs list.
THPEntity* TCreateParcelModelFromISKN::GetOB(const std::string& aID) {
  auto& current = FWork->Current[2];
  if (current && current->GetName() == aID) return current;
  THPEntity*& entity = FWork->Lines[2][aID];
  if (!entity) {
    entity = new THPEntity;
    entity->SetName(aID);
    FWork->OBs->AddElement(entity);
  }
  return current = entity;
}

void TCreateParcelModelFromISKN::ReadData() {
  PrepareData();
  auto* texts = new TOwnerEntity;
  texts->SetName("TXTs");
  // The texts go into a fresh list that AssignParcelArea later sees one by one, with the parts
  // FinishData hung under them.
  SetTexts(texts);
  // Both files fill the same work lists, so records of the second may refer to points or deeds of
  // the first. An empty name is skipped; a file that fails ends the run before any line is built.
  for (const std::string* name : {&FFileName, &FFileName1}) {
    if (name->empty()) continue;
    std::string bytes;
    bool found = false;
    try {
      found = ReadWholeFile(ResolvePath(*name), bytes);
    } catch (const std::exception&) {
      // An exception while resolving or reading counts as an unreadable file and ends in the same
      // message.
      found = false;
    }
    if (!found) {
      Fail("Soubor " + *name + " nelze číst, operace končí");
      return;
    }
    if (!ReadVfkBytes(*name, bytes)) return;
  }
  // Lines are built from the complete point lists, before the dialog and the transformation.
  // FinishData comes last and is not reached when an error is set.
  ProcessAfterRead();
  RunUserDialog();
  Transform();
  if (GetError() > 0) return;
  if (auto* layer = As<TRectEntity>(GetLIN_PAR())) layer->Update();
  FinishData();
}

bool TCreateParcelModelFromISKN::ReadVfkBytes(const std::string& aFileName,
                                              std::string_view aBytes) {
  // Allows a call without ReadData; when the lists exist already, the new bytes are added to them.
  if (!FWork) PrepareData();
  TVfkReader reader(aFileName);
  // Points to a local object so that ProcessVfkLine can report problems through it; it must be
  // cleared again before this method returns.
  FReader = &reader;
  int64_t count = 0;
  reader.Read(aBytes, [&](const TVfkLine& line) {
    if (++count % 500 == 0) ProcessMessages();
    ProcessVfkLine(line);
  });
  FReader = nullptr;
  // Problems are logged even when the file is accepted; a file fails only when not a single tagged
  // line was found in it.
  for (const TVfkProblem& problem : reader.Problems()) protocol(problem.Text());
  if (reader.TaggedLines() > 0) return true;
  // Nothing of the file could be read: say why rather than build an empty model.
  Fail(reader.Problems().empty() ? aFileName + ": není to výměnný soubor katastru"
                                 : reader.Problems().front().Text());
  return false;
}

void TCreateParcelModelFromISKN::ProcessLine(const std::string& aLine) {
  // One line read on its own: UTF-8 text, so no code page applies.
  if (!FWork) PrepareData();
  // The reader is new for each line, but FBlocks is kept, so a column line and its data lines may
  // arrive in separate calls.
  TVfkReader reader(FFileName);
  FReader = &reader;
  reader.ReadUtf8(aLine, [&](const TVfkLine& line) { ProcessVfkLine(line); });
  // A single line is no file: only its own problems count.
  for (const TVfkProblem& problem : reader.Problems())
    if (problem.Line > 0) protocol(problem.Text());
  FReader = nullptr;
}

// B and H lines set a block's columns, D lines carry its data, and other kinds are ignored. The
// mode decides which blocks take part, and a block skipped in the first half must be skipped in
// the second as well.
void TCreateParcelModelFromISKN::ProcessVfkLine(const TVfkLine& line) {
  TBlocks& b = *FBlocks;
  if (line.Kind == 'B' || line.Kind == 'H') {
    TIsknBlock* block = nullptr;
    const std::string& tag = line.FullTag;
    if (tag == "&BSOBR")
      block = &b.Sobr;
    else if (tag == "&BSBP")
      block = &b.Sbp;
    else if (FTest)
      block = nullptr;
    else if (FDPMOnly)
      block = tag == "&BDPM" ? &b.Dpm : nullptr;
    else if (tag == "&BPAR")
      block = &b.Par;
    else if (tag == "&BOBDEBO")
      block = &b.Obdebo;
    else if (tag == "&BVLA")
      block = &b.Vla;
    else if (tag == "&BTEL")
      block = &b.Tel;
    else if (tag == "&BRZO")
      block = &b.Rzo;
    else if (tag == "&BOPSUB")
      block = &b.Opsub;
    else if (tag == "&HKATUZE" || tag == "&BKATUZE")
      block = &b.Katuze;
    else if (tag == "&BOP")
      block = &b.Op;
    // The chain above accepts the two point blocks before it looks at the mode, so DPM mode drops
    // them here. When FTest is set too, the test mode wins and they stay.
    if (FDPMOnly && !FTest && (tag == "&BSOBR" || tag == "&BSBP")) block = nullptr;
    if (!block) return;
    block->Define(line);
    if (!FTest && !FDPMOnly) {
      SetProgressText(tag);
      ProcessMessages();
    }
    return;
  }
  if (line.Kind != 'D') return;
  const std::string& tag = line.FullTag;
  // Data before the column line cannot be read. The tag is remembered, so a thousand such lines
  // give one problem, and FReader is tested because it is null outside a read.
  auto defined = [&](const TIsknBlock& block) {
    if (block.Defined) return true;
    if (std::find(b.Undefined.begin(), b.Undefined.end(), tag) == b.Undefined.end()) {
      b.Undefined.push_back(tag);
      if (FReader)
        FReader->AddProblem(line.Number,
                            "data bloku " + tag + " předcházejí řádek s jeho sloupci; vynechána");
    }
    return false;
  };
  if (FDPMOnly && !FTest) {
    if (tag == "&DDPM" && defined(b.Dpm)) dpmText(line);
    return;
  }
  // Points must precede the SBP records that use them, as boundaryPoint looks them up at once.
  if (tag == "&DSOBR") {
    if (!defined(b.Sobr)) return;
    const std::string id(b.Sobr.Value(line, sobrID));
    auto* point = new TPointElement;
    point->SetName(id);
    // The file's Y becomes x and its X becomes y, both with the sign turned: Y 700000 and X
    // 1000000 give the point (-700000, -1000000). The other blocks with coordinates do the same.
    const double x = -VfkFloat(b.Sobr.Value(line, sobrY));
    const double y = -VfkFloat(b.Sobr.Value(line, sobrX));
    point->SetByDoubleRect({x, y, x, y});
    // The angle only carries the KODCHB code; buildLines reads it back into FL_T.
    point->SetAngle(static_cast<double>(isknInt(b.Sobr.Value(line, sobrKODCHB))));
    FWork->IDs->AddElement(point);
    // For a repeated ID the later point replaces the earlier one in the map, unlike the parts,
    // persons and deeds, where the first stays.
    FWork->Points[id] = point;
    return;
  }
  if (tag == "&DSBP") {
    if (defined(b.Sbp)) boundaryPoint(line);
    return;
  }
  // The test mode needs only the points and boundary records handled above.
  if (FTest) return;
  if (tag == "&DPAR") {
    if (defined(b.Par)) parcel(line);
  } else if (tag == "&DOBDEBO") {
    // Without a PNT layer there is nowhere to put the point, so the record is skipped.
    if (!FPNT || !defined(b.Obdebo)) return;
    const std::string parID(b.Obdebo.Value(line, obdPAR));
    if (parID.empty()) return;
    const double x = -VfkFloat(b.Obdebo.Value(line, obdY));
    const double y = -VfkFloat(b.Obdebo.Value(line, obdX));
    auto* point = new TPointElement;
    point->SetByDoubleRect({x, y, x, y});
    auto* feature = new TDiredPointElement;
    feature->SetGeometry(point);
    feature->SetAbsRefX(x);
    feature->SetAbsRefY(y);
    feature->FDruh = 8210;
    feature->FBarva = 13;
    feature->FZnacka = 1;
    // Carries just the parcel record's ID for now; FinishData finds the part by it and assigns the
    // rest.
    auto* props = new Tgis_ParcelaCast_Props;
    props->FaID = parID;
    feature->SetProperties(props);
    FPNT->AddElement(feature);
  } else if (tag == "&DVLA") {
    if (!defined(b.Vla)) return;
    auto* record = new Tgis_Vlastnictvi;
    record->SetName(std::string(b.Vla.Value(line, vlaID)));
    // Unquoted because person() stores its key unquoted too. The deed and parcel IDs are kept as
    // they stand in the file on both sides; a join finds nothing if only one side strips the
    // quotes.
    record->FOPSUB_ID = isknText(b.Vla.Value(line, vlaOPSUB));
    record->FTEL_ID = std::string(b.Vla.Value(line, vlaTEL));
    record->FPODIL_CITATEL = isknInt(b.Vla.Value(line, vlaCitatel));
    record->FPODIL_JMENOVATEL = isknInt(b.Vla.Value(line, vlaJmenovatel));
    record->FTYPRAV_KOD = isknInt(VfkUnquote(b.Vla.Value(line, vlaTYPRAV)));
    FWork->VLAs->AddElement(record);
    FWork->Vlastnictvi.push_back(record);
  } else if (tag == "&DTEL") {
    if (!defined(b.Tel)) return;
    auto* deed = new tgis_Tel;
    const std::string id(b.Tel.Value(line, telID));
    deed->SetName(id);
    deed->FKATUZE_KOD = isknInt(b.Tel.Value(line, telKATUZE));
    deed->FCISLO_TEL = isknInt(b.Tel.Value(line, telCislo));
    FWork->TELs->AddElement(deed);
    // A repeated deed ID keeps the first deed in the map, although both are added to TELs.
    FWork->Tels.emplace(id, deed);
  } else if (tag == "&DRZO") {
    // Only records with code 26 are kept; FinishData turns them into the PUPFL flags.
    if (!defined(b.Rzo) || isknInt(b.Rzo.Value(line, rzoZPOCHR)) != 26) return;
    auto* mark = new TIntegerElement;
    const std::string parID(b.Rzo.Value(line, rzoPAR));
    mark->SetName(parID);
    mark->SetAsInteger(26);
    FWork->RZOs->AddElement(mark);
    FWork->Protected.push_back(parID);
  } else if (tag == "&DOPSUB") {
    // person() adds to FLide without a test, so the test belongs here. Without both targets no
    // persons are read, and ownership records find none.
    if (FMajitele && FLide && defined(b.Opsub)) person(line);
  } else if (tag == "&DKATUZE") {
    if (!defined(b.Katuze)) return;
    Tgis_ParcelModel* model = GetParcelModel();
    if (!model) return;
    const int32_t kod = isknInt(b.Katuze.Value(line, katKOD));
    // Makes the area with this code the actual one, which the next call then fetches to be named.
    model->CreateKatastrCislo(kod);
    if (Tgis_Katastr* area = model->GetActualKatastr()) {
      area->FNazev = isknText(b.Katuze.Value(line, katNAZEV));
      area->SetKU_KOD(kod);
    }
  } else if (tag == "&DOP") {
    // The value is compared with its quotes, since Value returns the field as written.
    if (!defined(b.Op) || b.Op.Value(line, opType) != "\"PC\"") return;
    const double x = -VfkFloat(b.Op.Value(line, opY));
    const double y = -VfkFloat(b.Op.Value(line, opX));
    auto* text = new TtmpText;
    text->FText = isknText(b.Op.Value(line, opText));
    // The font name serves as the carrier of the parcel ID; FinishData looks up the part by it.
    text->FFontName = std::string(b.Op.Value(line, opPAR));
    text->SetByDoubleRect({x, y, x, y});
    text->SetAbsRefX(x);
    text->SetAbsRefY(y);
    if (TEntity* texts = GetTexts())
      texts->AddElement(text);
    else
      AddElement(text);
  }
}

TDevice* TCreateParcelModelFromISKN::GetDevice() const { return FDevice.Get(); }
void TCreateParcelModelFromISKN::SetDevice(TDevice* value) { FDevice = value; }

// Places one map text: the filter translates its kind, the text is measured at the point from the
// file, shifted by its reference point and measured again.
void TCreateParcelModelFromISKN::dpmText(const TVfkLine& line) {
  const TIsknBlock& block = FBlocks->Dpm;
  TEntity* layer = FDPMTextLayer.Get();
  TEntity* filter = FDPMTextFilter.Get();
  if (!layer || !filter || VfkUnquote(block.Value(line, dpmType)) != "TPP") return;
  const std::string kind(block.Value(line, dpmKind));
  // The filter's entry names are compared with the code exactly as it stands in the file, quotes
  // included.
  TElement* entry = filter->FindElementName(kind);
  if (!entry) {
    // The kinds the filter lacks, each once, sorted by code.
    if (!FDPMTextErr) {
      auto* errors = new TSortedEntity;
      errors->SetName("DPMTextErr");
      AddElement(errors);
      FDPMTextErr = errors;
    }
    TEntity* errors = FDPMTextErr.Get();
    if (!errors->FindElementName(kind)) {
      auto* code = new TStringElement;
      code->SetName(kind);
      errors->AddElement(code);
    }
    return;
  }
  // The entry's value, read as a number, becomes the feature's FDruh; an entry of another class
  // drops the text.
  auto* druh = As<TStringElement>(entry);
  if (!druh) return;
  double x = -VfkFloat(block.Value(line, dpmY));
  double y = -VfkFloat(block.Value(line, dpmX));
  auto* feature = new TDiredTextElement;
  feature->FDruh = static_cast<int16_t>(druh->GetAsInteger());
  feature->FBarva = 13;
  feature->FTextAtrib = 10;
  feature->FCodePage = TCodePage::cpWindows;
  // The file divides the half circle into 200 units: 100 becomes pi/2.
  feature->FDirection = VfkFloat(block.Value(line, dpmAngle)) * std::numbers::pi / 200;
  auto* geometry = new TTextElement;
  geometry->SetX(x);
  geometry->SetY(y);
  geometry->SetText(isknText(block.Value(line, dpmSentence)));
  feature->SetGeometry(geometry);
  feature->SetStartPoint(new T2DCoordinate(x, y));
  // The first measurement, at the point from the file, supplies the width and height that the
  // shift below needs.
  TCheckDiredTextRectangle measure;
  measure.SetDevice(FDevice.Get());
  measure.FComment = "RRR";
  measure.FInfoByDruh = true;
  measure.SetInput(feature);
  measure.DoIt();
  // The reference point says which point of the text's rectangle the file gives.
  const double width = geometry->GetMaxX() - geometry->GetMinX(), height = feature->FHeight;
  // With width 40 and height 10, a text given at (100, 200) starts at (80, 190) for reference 5
  // and at (60, 195) for 9. Reference 1 and unknown values leave it in place.
  switch (isknInt(block.Value(line, dpmReference))) {
  case 2:
    x -= width / 2;
    break;
  case 3:
    x -= width;
    break;
  case 4:
    y -= height;
    break;
  case 5:
    x -= width / 2, y -= height;
    break;
  case 6:
    x -= width, y -= height;
    break;
  case 7:
    y -= height / 2;
    break;
  case 8:
    x -= width / 2, y -= height / 2;
    break;
  case 9:
    x -= width, y -= height / 2;
    break;
  default:
    break;
  }
  feature->SetStartPoint(new T2DCoordinate(x, y));
  // Measured again because the rectangle from the first pass belongs to the old start point.
  measure.DoIt();
  // The local tool lets go of the feature before the layer takes it over.
  measure.SetInput(nullptr);
  layer->AddElement(feature);
}

void TCreateParcelModelFromISKN::boundaryPoint(const TVfkLine& line) {
  const TIsknBlock& block = FBlocks->Sbp;
  const std::string_view spojeni = VfkUnquote(block.Value(line, sbpSpojeni));
  // Stays 5 when the field is empty or does not begin with a digit or a sign; such a record is
  // then treated as a lost point below.
  int32_t parameter = 5;
  if (!spojeni.empty() &&
      ((spojeni[0] >= '0' && spojeni[0] <= '9') || spojeni[0] == '-' || spojeni[0] == '+'))
    parameter = isknInt(spojeni);
  THPEntity* entity = nullptr;
  // A record names its line by HP, OB or DPM, tried in that order. The last two need a LIN_PARSLU
  // layer, and a record that yields no line is ignored without setting FLostPoint.
  const std::string_view hp = block.Value(line, sbpHP);
  if (!hp.empty()) {
    entity = GetHP(std::string(hp));
  } else if (GetLIN_PARSLU()) {
    const std::string_view ob = block.Value(line, sbpOB);
    const std::string_view dpm = block.Value(line, sbpDPM);
    if (!ob.empty())
      entity = GetOB(std::string(ob));
    else if (!dpm.empty())
      entity = GetDPM(std::string(dpm));
  }
  if (!entity) return;
  // Values below 5 are accepted as ordinary connections and 16 as an arc; any other value loses
  // the point.
  if (parameter < 5 || parameter == 16) {
    TPointElement* point = isknFind(FWork->Points, std::string(block.Value(line, sbpBP)));
    if (point) {
      // The holder gives the point a sequence number for this line alone, so that the same point
      // can serve several lines at different places.
      auto* holder = new TOwnerEntity;
      holder->SetName(std::to_string(VfkInteger(block.Value(line, sbpPoradi))));
      holder->AddElement(point);
      entity->AddElement(holder);
      // Overwritten by each accepted point, so the last one in the file decides whether the line
      // is built as an arc.
      entity->FParSpoj = parameter;
    } else {
      // The line is kept and built from its remaining points; only the flag tells that one was
      // missing.
      FLostPoint = true;
    }
  } else {
    FLostPoint = true;
  }
}

void TCreateParcelModelFromISKN::parcel(const TVfkLine& line) {
  Tgis_ParcelModel* model = GetParcelModel();
  if (!model) return;
  const TIsknBlock& block = FBlocks->Par;
  int32_t number = isknInt(block.Value(line, parKmen));
  // The sign keeps the two numbering series apart: parcel 123 of series 1 is stored as -123, so it
  // cannot meet 123 of the other.
  if (isknInt(block.Value(line, parDruhCislovani)) == 1) number = -number;
  const int32_t subdivision = isknInt(block.Value(line, parPoddeleni));
  // The order matters: the area, its group 1, the parcel and the part are created one inside the
  // other, each call relying on what the one before made actual.
  model->CreateKatastrCislo(isknInt(block.Value(line, parKATUZE)));
  model->CreateSkupinaParcelCislo(1);
  auto* parcela =
      model->CreateParcelaCislo(number, subdivision, isknInt(block.Value(line, parKATUZE_PUV)));
  if (!parcela) return;
  const int32_t druh = isknInt(block.Value(line, parDRUPOZ));
  // A missing or zero code leaves the parcel's present FKultura as it was.
  if (druh > 0) parcela->FKultura = druh;
  auto* part = model->CreateParCast();
  if (!part) return;
  const int32_t zdpaze = isknInt(block.Value(line, parZDPAZE));
  // Code 4 marks the parcel with FPK and gives the part the number without the sign added above;
  // code 6 sets FGP on the part.
  if (zdpaze == 4) {
    parcela->FPK = true;
    part->FPKCIS = number < 0 ? -number : number;
    part->FPKPOD = subdivision;
  } else if (zdpaze == 6) {
    part->FGP = true;
  }
  // Square metres to hectares: 12345 becomes 1.2345. The parcel and its part get the same area.
  const double vymera = static_cast<double>(isknInt(block.Value(line, parVymera))) / 10000;
  parcela->SetVymera(vymera);
  part->SetVymera(vymera);
  part->FPK_Dil = isknInt(block.Value(line, parDil));
  part->FTEL_ID = std::string(block.Value(line, parTEL));
  const std::string id(block.Value(line, parID));
  part->FaID = id;
  // A named entry wraps the part, as PARs finds its items by record ID; the order of the entries
  // also fixes the order in which owners are made.
  auto* entry = new TOwnerEntity;
  entry->SetName(id);
  entry->AddElement(part);
  FWork->PARs->AddElement(entry);
  FWork->Parts.emplace(id, part);
}

void TCreateParcelModelFromISKN::person(const TVfkLine& line) {
  const TIsknBlock& block = FBlocks->Opsub;
  auto* p = new Tgis_Person;
  // The argument is the position in opsubColumns, so a column inserted there moves every number
  // after it. Numeric fields pass through here too and so lose their quotes before conversion.
  auto text = [&](int k) {
    const std::string_view v = VfkUnquote(block.Value(line, k));
    return std::string(v);
  };
  p->FaID = text(0);
  p->FID_JE_1_PARTNER_BSM = text(1);
  p->FID_JE_2_PARTNER_BSM = text(2);
  p->FOPSUB_TYPE = text(3);
  p->FCHAROS_KOD = isknInt(text(4));
  p->FICO = isknInt(text(5));
  p->FDOPLNEK_ICO = isknInt(text(6));
  p->FNAZEV = text(7);
  p->FNAZEV_U = text(8);
  p->FRODNE_CISLO = text(9);
  p->FTITUL_PRED_JMENEM = text(10);
  p->FJMENO = text(11);
  p->FJMENO_U = text(12);
  p->FPRIJMENI = text(13);
  p->FPRIJMENI_U = text(14);
  p->FTITUL_ZA_JMENEM = text(15);
  p->FCISLO_DOMOVNI = text(16);
  p->FCISLO_ORIENTACNI = text(17);
  p->FNAZEV_ULICE = text(18);
  p->FCAST_OBCE = text(19);
  p->FOBEC = text(20);
  p->FOKRES = text(21);
  p->FSTAT = text(22);
  p->FPSC = text(23);
  p->FMESTSKA_CAST = text(24);
  p->FCP_CE = isknInt(text(25));
  FWork->OPSUBs->AddElement(p);
  FLide->AddElement(p);
  // A repeated ID keeps the first person in the map, while every record still goes to both lists.
  FWork->Persons.emplace(p->FaID, p);
}

void TCreateParcelModelFromISKN::ProcessAfterRead() {
  if (!FWork) return;
  for (int pass = 0; pass < 3; ++pass) buildLines(pass);
}

void TCreateParcelModelFromISKN::buildLines(int pass) {
  // Pass order: parcel boundaries, other map lines, building outlines.
  static const char* const progressTexts[] = {"HP -> LIN", "DPM -> LIN", "OB -> LIN"};
  TOwnerEntity* list = pass == 0 ? FWork->HPs : pass == 1 ? FWork->DPMs : FWork->OBs;
  // The first pass gives no layer, which makes FinishLineElement use LIN_PAR; the other two write
  // to LIN_PARSLU.
  TEntity* layer = pass == 0 ? nullptr : GetLIN_PARSLU();
  const int32_t kind = pass == 0 ? FLin_ParcelaGroup : pass == 1 ? FLin_DPMGroup : FLin_BudovaGroup;
  const int32_t colour = pass == 0   ? FLin_ParcelaColor
                         : pass == 1 ? FLin_DPMColor
                                     : FLin_BudovaColor;
  const int32_t symbol = pass == 0   ? FLin_ParcelaSymbol
                         : pass == 1 ? FLin_DPMSymbol
                                     : FLin_BudovaSymbol;
  const int32_t count = list->GetCount();
  SetProgress(0);
  SetMaxProgress(count > 0 ? count - 1 : 0);
  SetProgressText(progressTexts[pass]);
  ProcessMessages();
  std::vector<std::pair<int64_t, TPointElement*>> points;
  std::vector<TIsknXY> arc;
  for (int32_t i = 0; i < count; ++i) {
    if (i % 100 == 0) {
      SetProgress(i);
      ProcessMessages();
    }
    auto* entity = As<THPEntity>(list->Get(i));
    if (!entity || entity->GetCount() < 2) continue;
    // The points in the order of their sequence numbers (equal numbers keep
    // their order in the file).
    points.clear();
    // Holders without a point are left out, so the number of points is tested again after sorting.
    for (int32_t k = 0; k < entity->GetCount(); ++k) {
      auto* holder = As<TEntity>(entity->Get(k));
      if (!holder || holder->GetCount() < 1) continue;
      if (auto* point = As<TPointElement>(holder->Get(0)))
        points.emplace_back(VfkInteger(holder->GetName()), point);
    }
    // Sorted by number and not by name, so that 2 comes before 10.
    std::stable_sort(points.begin(), points.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    if (points.size() < 2) continue;
    if (entity->FParSpoj == 16) {
      // The first three points in sequence define the arc; with fewer the line is dropped without
      // a message.
      if (points.size() < 3) continue; // an arc needs three points
      auto xy = [](TPointElement* p) { return TIsknXY{p->GetMinX(), p->GetMinY()}; };
      std::string why;
      if (!IsknArcVertices(xy(points[0].second), xy(points[1].second), xy(points[2].second), arc,
                           &why)) {
        protocol("hranice " + entity->GetName() + " vynechána, oblouk nelze vytvořit: " + why);
        continue;
      }
      StartLineElement();
      // The vertices run with increasing angle, so the line may begin at the third point instead
      // of the first.
      for (const TIsknXY& v : arc) GetLastLineElement()->AddXY(v.X, v.Y);
    } else {
      StartLineElement();
      for (const auto& [sequence, point] : points) {
        GetLastLineElement()->AddXY(point->GetMinX(), point->GetMinY());
        // Each point overwrites the value, so the code of the last point remains when the line is
        // finished.
        FL_T = static_cast<int32_t>(std::lround(point->GetAngle()));
      }
    }
    FinishLineElement(layer, kind, colour, symbol);
  }
}

Tgis_ParcelaCast* TCreateParcelModelFromISKN::partOf(const std::string& parID) {
  return isknFind(FWork->Parts, parID);
}

void TCreateParcelModelFromISKN::FinishData() {
  if (FTest || !FWork) return;
  // Also true when the parts came from the model alone and it had none. Without parts there is
  // nothing to hang deeds, texts or owners on.
  FNoPar = FWork->Parts.empty();
  if (FNoPar) return;
  // Ownership records into deeds and persons; spouses under their joint property.
  for (Tgis_Vlastnictvi* record : FWork->Vlastnictvi) {
    // The deed becomes a child of the record, which makes the record one of its owners; the search
    // for the deciding record below walks exactly these owners.
    if (tgis_Tel* deed = isknFind(FWork->Tels, record->FTEL_ID)) record->AddElement(deed);
    if (Tgis_Person* person = isknFind(FWork->Persons, record->FOPSUB_ID)) {
      person->AddElement(record);
      // A person of type BSM stands for a couple and is hung under both partners as far as they
      // were read.
      if (person->FOPSUB_TYPE == "BSM")
        for (const std::string* partner :
             {&person->FID_JE_1_PARTNER_BSM, &person->FID_JE_2_PARTNER_BSM})
          if (Tgis_Person* p = isknFind(FWork->Persons, *partner)) p->AddElement(person);
    }
  }
  // Parcel-number texts to their parts.
  if (TEntity* texts = GetTexts())
    for (int32_t i = 0; i < texts->GetCount(); ++i)
      if (auto* text = As<TtmpText>(texts->Get(i)))
        if (Tgis_ParcelaCast* part = partOf(text->FFontName)) text->AddElement(part);
  // An ID without a part is skipped, for example when its parcel record is not in the file.
  for (const std::string& parID : FWork->Protected)
    if (Tgis_ParcelaCast* part = partOf(parID)) {
      part->SetPUPFL(true);
      part->FPUPFLc = true;
    }
  // Title deeds and owners, in the order of the parcel entries.
  for (int32_t i = 0; i < FWork->PARs->GetCount(); ++i) {
    auto* entry = As<TEntity>(FWork->PARs->Get(i));
    if (!entry || entry->GetCount() < 1) continue;
    auto* part = As<Tgis_ParcelaCast>(entry->Get(0));
    if (!part) continue;
    // A part without a known deed gets no LV number and no owner.
    tgis_Tel* deed = isknFind(FWork->Tels, part->FTEL_ID);
    if (!deed) continue;
    part->FLVC = deed->FCISLO_TEL;
    part->SetLV(deed->FCISLO_TEL);
    Tgis_Vlastnictvi* chosen = nullptr;
    for (int32_t k = 0; k < deed->GetOwnersCount(); ++k) {
      auto* record = As<Tgis_Vlastnictvi>(deed->GetOwnerEntity(k));
      if (!record) continue;
      if (!chosen) {
        // The first record holds unless it has code 30 and a later one has 92. Codes 30, 30, 92
        // choose the third; 20, 92 keep the first.
        chosen = record;
      } else if (chosen->FTYPRAV_KOD == 30 && record->FTYPRAV_KOD == 92) {
        chosen = record;
        break;
      }
    }
    if (!chosen) continue;
    part->FSuperID = chosen->FPODIL_JMENOVATEL;
    Tgis_Majitel* owner = nullptr;
    // The owner already hung under the deed is used again, so that all parts of one deed share a
    // single owner.
    for (int32_t k = 0; k < deed->GetCount() && !owner; ++k) owner = As<Tgis_Majitel>(deed->Get(k));
    if (!owner) {
      owner = new Tgis_Majitel;
      deed->AddElement(owner);
      // Tested first so that an owner already in the list is not added twice.
      if (FMajitele && !owner->IsMyOwner(FMajitele.Get())) FMajitele->AddElement(owner);
    }
    owner->SetBy(chosen);
    owner->AddElement(part);
  }
  for (Tgis_Person* person : [&] {
         std::vector<Tgis_Person*> all;
         for (const auto& [id, p] : FWork->Persons) all.push_back(p);
         return all;
       }())
    person->FAutoName = true;
  // The automatic names are switched on after all links are in place.
  for (Tgis_Vlastnictvi* record : FWork->Vlastnictvi) record->FAutoName = true;
  for (const auto& [id, deed] : FWork->Tels) deed->FAutoName = true;
  if (auto* layer = As<TRectEntity>(GetLIN_PARSLU())) layer->Update();
  if (TEntity* pnt = GetPNT())
    for (int32_t i = 0; i < pnt->GetCount(); ++i) {
      auto* feature = As<TPropertyGeometryElement>(pnt->Get(i));
      auto* props = feature ? As<Tgis_ParcelaCast_Props>(feature->GetProperties()) : nullptr;
      if (!props) break;
      // Runs after the deeds and PUPFL flags were set, so that Assign sees the finished part.
      if (Tgis_ParcelaCast* part = partOf(props->FaID)) props->Assign(part);
    }
}

void TCreateParcelModelFromISKN::CreateModel() {
  // In this mode no parcels were read, so there is nothing to build a model from.
  if (FDPMOnly) return;
  TCreateParcelModelFromDKM::CreateModel();
}

// Prefers the part that FinishData hung under the text by record ID. Only a text without one is
// counted in FTXNopar and left to the inherited way, by parcel number.
void TCreateParcelModelFromISKN::AssignParcelArea(TtmpText* aText, int32_t aCislo,
                                                  int32_t aPodlomeni, TAreaElement* aArea) {
  Tgis_ParcelaCast* part = nullptr;
  for (int32_t i = 0; aText && i < aText->GetCount() && !part; ++i)
    part = As<Tgis_ParcelaCast>(aText->Get(i));
  if (!part) {
    ++FTXNopar;
    TCreateParcelModelFromDKM::AssignParcelArea(aText, aCislo, aPodlomeni, aArea);
    return;
  }
  part->SetGeometry(aArea);
  part->FBarva = FAre_ParcelaColor;
  part->FZnacka = 1;
  part->FParZar = true;
  // (Its owners are few; the layer's parts are many.)
  TEntity* layer = GetARE_PAR();
  // A part may be in the layer already, for example when the parts came from the model.
  if (layer && !part->IsMyOwner(layer)) layer->AddElement(part);
}

void TCreateParcelModelFromISKN::FinishLineTest() {
  TPolyLineElement* line = GetLastLineElement();
  // Records the test ID and the vertex count of lines with more than 1000 vertices: 1000 passes,
  // 1001 is noted.
  if (!line || line->GetCoordsCount() <= 1000) return;
  FErrID.emplace_back(std::to_string(FTestID), std::to_string(line->GetCoordsCount()));
}

void RegisterIsknBuilderClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&THPEntity::StaticClass());
  RegisterElementClass(&TCreateParcelModelFromISKN::StaticClass());
}

} // namespace kuv
