// A whole DireD block read into layers.
#include "exchange/dired_block_reader.h"

#include "exchange/dired_area_reader.h"
#include "exchange/dired_elements.h"
#include "exchange/dired_format.h"
#include "geometry/composite_geometries.h"
#include "geometry/coordinate_systems.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/page_layout.h"
#include "geometry/rect_entity.h"
#include "model/class_registry.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/exceptions.h"
#include "platform/file_io.h"
#include "platform/in_out_error.h"
#include "platform/locale_text.h"
#include "platform/paths.h"

#include <algorithm>
#include <filesystem>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kuv {

// ---- info reader ----------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDireDBlokInfoReader, TDiredManipulator, "T_Dired") {}

// Only keeps the directory; the info file is read and parsed anew by each query below, so none of
// them sees stale data.
void TDireDBlokInfoReader::CreateBlock(const std::string& aBlockDirectory) {
  FBlockName = aBlockDirectory;
}

// An info file that cannot be read, whether ReadWholeFile answers false or throws ENelpa, gives a
// default-constructed TDiredBlockInfo. Callers cannot tell this from real contents.
TDiredBlockInfo TDireDBlokInfoReader::ReadInfo() {
  std::string bytes;
  try {
    if (!ReadWholeFile(ResolvePath(TDireDObjectReader::JoinBlockPath(FBlockName, kDiredInfoFile)),
                       bytes))
      return TDiredBlockInfo();
  } catch (const ENelpa&) {
    return TDiredBlockInfo();
  }
  return ParseDiredBlockInfo(bytes);
}

// The coordinate system named by the info file, looked up in the world; nil when the world is no
// TWCSWorld. A number the world refuses with ENelpa falls back to system 1.
TWCS* TDireDBlokInfoReader::GetWCS() {
  auto* world = As<TWCSWorld>(World());
  if (!world) return nullptr;
  const int system = ReadInfo().CoordinateSystem;
  try {
    return world->GetIDWCS(static_cast<uint8_t>(system));
  } catch (const ENelpa&) {
    return world->GetIDWCS(1);
  }
}

// The file axes are swapped and negated: model x is -Y and model y is -X. So LD, with the larger
// file values, gives the minimum: LD.Y = 700 and PH.Y = 600 become xmin = -700 and xmax = -600.
void TDireDBlokInfoReader::ReadRectangle(double& xmin, double& ymin, double& xmax, double& ymax) {
  const TObdelnik r = ReadInfo().Rectangle;
  xmax = -r.PH.Y;
  ymax = -r.PH.X;
  xmin = -r.LD.Y;
  ymin = -r.LD.X;
}

TCodePage TDireDBlokInfoReader::GetCodePage() { return ReadInfo().CodePage; }

// ---- block reader ---------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDireDBlokReader, TDireDReader, "T_Dired") {
  using T = TDireDBlokReader;
  b.FieldEnumeration<&T::FCodePage>("CodePage", &CodePageNames());
  b.Boolean<&T::GetReadAreaAsBoundary, &T::SetReadAreaAsBoundary>("ReadAreaAsBoundary");
}

TDireDBlokReader::~TDireDBlokReader() {
  delete FInfoReader;
  delete FAreaReader;
  delete FWalkingAreaReader;
}

// Binds the reader to another block: the info reader is replaced, and the coordinate system and
// code page are taken from it. Reading of areas is switched on again, so a caller who wants it off
// must say so after this call.
void TDireDBlokReader::CreateBlock(const std::string& aBlockDirectory) {
  FReadAreas = true;
  delete FInfoReader;
  FInfoReader = new TDireDBlokInfoReader;
  FInfoReader->CreateBlock(aBlockDirectory);
  FBlockName = aBlockDirectory;
  SetWCS(FInfoReader->GetWCS());
  FCodePage = FInfoReader->GetCodePage();
}

// Hands this reader's settings to the reader of one layer. With symbolsOnly it stops after the
// filter, the rectangle limit and the register, so line symbols and extent reads are not subject
// to the size limit, the condition or the forced values.
void TDireDBlokReader::prepare(TDireDReader* reader, bool symbolsOnly) {
  if (FFiltrDruhu) reader->SetFiltrDruhu(FFiltrDruhu);
  if (FRectLimits) reader->SetRectLimits(FRectLimits);
  reader->SetRegister(GetRegister());
  if (symbolsOnly) return;
  reader->SetMinSize(FMinSize);
  reader->SetCondition(FCondition);
  reader->OnNewObject = OnNewObject;
  // Passed on only when forced; otherwise the layer reader keeps its own setting.
  if (FForcedBarva) reader->SetBarva(FBarva);
  if (FForcedZnacka) reader->SetZnacka(FZnacka);
}

// An empty layer named after the block and the type: block "B1" and type "LIN" give "B1 LIN". The
// answer is nil when the class name yields no geometry collection.
TGeometryElementCollection* TDireDBlokReader::newCollection(const char* className,
                                                            const char* type) {
  auto* collection = As<TGeometryElementCollection>(CreateElementByClassName(className));
  if (!collection) return nullptr;
  collection->SetName(FBlockName + " " + type);
  collection->FBlockName = FBlockName;
  collection->FLayerType = type;
  return collection;
}

// Tests a finished feature against the rectangle limit. Poly elements pass when they overlap it,
// points when they lie inside it; a feature without geometry, or with any other kind, passes
// untested.
bool TDireDBlokReader::insideRectLimit(TElement* feature) {
  if (!FRectLimits) return true;
  auto* g = As<TGeometryElement>(feature);
  TGeometry* geometry = g ? g->GetGeometry() : nullptr;
  if (!geometry) return true;
  double minX, minY, maxX, maxY;
  FRectLimits->GetExtent(minX, minY, maxX, maxY);
  if (geometry->Is<TPolyElement>()) return geometry->IsOverRegion(minX, minY, maxX, maxY);
  if (geometry->Is<TPointElement>()) return geometry->IsInsideRegion(minX, minY, maxX, maxY);
  return true;
}

// Keeps the count of condition errors for the caller and reports them once for the layer, not once
// for each record.
void TDireDBlokReader::finishRead(TDireDReader* reader) {
  FLastConditionErrors = reader->ConditionErrors();
  if (FLastConditionErrors > 0)
    SetProtocol("Condition processing Error\r\n" + FCondition + " (" +
                std::to_string(FLastConditionErrors) + "x, " + FBlockName + ")");
}

// The common frame of the layer reads: open the file, make the collection, pass the settings on,
// then let step handle each record. Nil means that the condition could not be prepared or the file
// not opened; when ENelpa breaks off the reading, the layer is returned with what was read until
// then.
template <class R, class Step>
TGeometryElementCollection* TDireDBlokReader::readLayer(const TLayerRead& what, Step step) {
  // Line symbols skip the condition here just as prepare does not hand it to their reader.
  if (!what.SymbolsOnly && !PrepareCondition()) return nullptr;
  auto* reader = new R;
  try {
    reader->CreateBlockWCS(FBlockName, GetWCS());
  } catch (const ENelpa&) {
    SetProtocol(what.OpenError + FBlockName);
    delete reader;
    return nullptr;
  }
  TGeometryElementCollection* collection = newCollection(what.ClassName, what.Type);
  prepare(reader, what.SymbolsOnly);
  reader->StartGauge();
  try {
    if (!reader->HasFile()) throw EInOutError(2, "Soubor nenalezen: " + reader->FilePath());
    // The steps for points, lines and line symbols pass no index to the reader, which goes on from
    // its current position; the loop therefore has to start at record 0 and call step once for
    // each record.
    reader->SeekTo(0);
    const int32_t size = reader->GetSize();
    // At most one feature a record: the layer's list is made that large once.
    if (collection->Count() == 0) collection->ReserveElements(size);
    for (int32_t i = 0; i < size; ++i) step(*reader, collection, i);
    reader->EndGauge();
    finishRead(reader);
  } catch (const ENelpa&) {
    reader->EndGauge();
    SetProtocol(what.ReadError + FBlockName);
  }
  delete reader;
  return collection;
}

TGeometryElementCollection* TDireDBlokReader::ReadPoints() {
  return readLayer<TDiredPointReader>(
      {"TPointCollection", "PNT", "Chybný nebo neexistující soubor Bodů -", "Chyba čtení Bodů -"},
      [this](TDiredPointReader& reader, TGeometryElementCollection* collection, int32_t) {
        TElement* point = reader.ReadPoint();
        if (!point) return;
        if (insideRectLimit(point)) {
          // A point that is in this layer already is not added a second time.
          if (!point->IsMyOwner(collection)) collection->AddAndUpdateRect(point);
        } else if (point->GetOwnersCount() == 0) {
          // Outside the limit the point is deleted only when nothing owns it; one with an owner is
          // still in use elsewhere.
          delete point;
        }
      });
}

TGeometryElementCollection* TDireDBlokReader::ReadLines() {
  return readLayer<TDiredLinReader>(
      {"TPolyLineCollection", "LIN", "Chybný nebo neexistující soubor Linií -",
       "Chyba čtení Linií -"},
      [this](TDiredLinReader& reader, TGeometryElementCollection* collection, int32_t i) {
        bool filed = false;
        // The reader is asked whether the line was filed only while ReadBlock collects lines for
        // the areas; otherwise it gets nil and filed stays false.
        TElement* line = reader.ReadLin(FKeepFiledLines ? &filed : nullptr);
        if (!line) return;
        if (!line->IsMyOwner(collection)) collection->AddAndUpdateRect(line);
        if (filed) keepFiledLine(i, reader.GetSize(), line);
      });
}

// Remembers a filed line under its record index, for the rings of the areas. Record 0, an index
// outside the file and a feature without polyline geometry are passed over, and their slots stay
// empty.
void TDireDBlokReader::keepFiledLine(int32_t index, int32_t size, TElement* line) {
  auto* feature = As<TGeometryElement>(line);
  auto* geometry = feature ? As<TPolyLineElement>(feature->GetGeometry()) : nullptr;
  if (!geometry || index <= 0 || index >= size) return;
  // The first line kept sizes the table for the whole file and takes the register mark; the area
  // reader trusts the entries only while that mark holds. A file of 5 records gives slots 0 to 4,
  // with slot 0 never filled.
  if (FFiledLines.empty()) {
    FFiledLines.resize(static_cast<size_t>(size));
    FFiledLinesMark = RegisterMark();
  }
  FFiledLines[static_cast<size_t>(index)] = {feature, geometry};
}

// Reads the same line file as ReadLines, but makes point features of it; the last field of the
// layer description sets SymbolsOnly, which leaves out the condition.
TGeometryElementCollection* TDireDBlokReader::ReadLineSymbols() {
  return readLayer<TDiredLinReader>(
      {"TPointCollection", "LINSYM", "Chybný soubor Linií -", "Chyba čtení liniových symbolů -",
       true},
      [this](TDiredLinReader& reader, TGeometryElementCollection* collection, int32_t) {
        TElement* point = reader.ReadLineSymbol();
        if (!point) return;
        if (insideRectLimit(point))
          collection->AddAndUpdateRect(point);
        else
          delete point;
      });
}

TGeometryElementCollection* TDireDBlokReader::ReadTexts() {
  return readLayer<TDiredTextReader>(
      {"TTextCollection", "TXT", "Chybný nebo neexistující soubor Textů -", "Chyba čtení Textů - "},
      [this](TDiredTextReader& reader, TGeometryElementCollection* collection, int32_t i) {
        // Set at each step because readLayer creates the reader itself and leaves no other place
        // to reach it.
        reader.CodePage = FCodePage;
        // ReadText gets a copy, so the loop's own counter cannot be moved by it.
        int64_t index = i;
        TElement* text = reader.ReadText(index);
        if (!text) return;
        if (auto* t = As<TDiredTextElement>(text)) t->FCodePage = FCodePage;
        if (text->IsMyOwner(collection)) return;
        collection->AddAndUpdateRect(text);
        // The condition is tested after the text has joined the layer, so a refused text has to be
        // removed through the collection that holds it by now.
        if (!reader.OKCondition(text)) collection->FreeElement(text);
      });
}

// Prepares the walks round the areas to run beside ReadLines. This is done only for a read of all
// areas in line-linked form: boundary mode, a kind filter, a rectangle limit or a condition leaves
// FWalkingAreaReader nil, and ReadAreas then opens a reader of its own.
void TDireDBlokReader::startAreaWalks() {
  delete FWalkingAreaReader;
  FWalkingAreaReader = nullptr;
  if (!FReadAreas || FReadAreaAsBoundary || FFiltrDruhu || FRectLimits || !FCondition.empty())
    return;
  auto* reader = new TDiredAreaReader;
  try {
    reader->CreateBlockForWalks(FBlockName, GetWCS());
  } catch (const ENelpa&) {
    // (ReadAreas tries again and reports it.)
    delete reader;
    return;
  }
  // The second thread reads the files too: those of the lines are being
  // read by the calling thread meanwhile.
  reader->StartWalks();
  // Stored only once the walks have started, so a reader found here by ReadAreas needs FinishWalks
  // before any other use.
  FWalkingAreaReader = reader;
}

// Reads the area layer in three passes over its needs: settle the reader, mark which records are
// fathers, then read each area after its fathers. The reader is held in a member because
// ReadAreaNo and buildArea work through it.
TGeometryElementCollection* TDireDBlokReader::ReadAreas() {
  // Taken out of the member at once, so that from here on this call alone is responsible for
  // freeing it.
  TDiredAreaReader* walking = std::exchange(FWalkingAreaReader, nullptr);
  if (!PrepareCondition()) {
    delete walking;
    return nullptr;
  }
  delete FAreaReader;
  FAreaReader = walking;
  if (FAreaReader) {
    // A failure of the walks is thrown as the walks would have thrown it.
    FAreaReader->FinishWalks();
  } else {
    FAreaReader = new TDiredAreaReader;
    try {
      FAreaReader->CreateBlockWCS(FBlockName, GetWCS());
    } catch (const ENelpa&) {
      SetProtocol("Chybný nebo neexistující soubor Ploch -" + FBlockName);
      delete FAreaReader;
      FAreaReader = nullptr;
      return nullptr;
    }
  }
  TGeometryElementCollection* collection = newCollection("TAreaCollection", "ARE");
  prepare(FAreaReader);
  // The rings get their lines through the area reader's inner line reader, which prepare does not
  // reach; it needs the same register to find the lines already read.
  if (FAreaReader->LinReader()) FAreaReader->LinReader()->SetRegister(GetRegister());
  FAreaReader->TakeFiledLines(std::move(FFiledLines), FFiledLinesMark);
  // A vector that was moved from has no promised contents; clearing it makes it surely empty for
  // the next keepFiledLine, which sizes the table only when it is empty.
  FFiledLines.clear();
  FAreaReader->StartGauge();
  try {
    if (!FAreaReader->HasFile())
      throw EInOutError(2, "Soubor nenalezen: " + FAreaReader->FilePath());
    const int32_t size = FAreaReader->GetSize();
    // Marks every record that another names as its father, so that ReadAreaNo keeps only those
    // areas for later. If record 7 names father 3, slot 3 is set. This pass must be complete
    // before the first area is read, as a father may come before or after its enclaves.
    FFathers.assign(static_cast<size_t>(size), false);
    for (int32_t n = 1; n < size; ++n) {
      const int32_t father = ReadAreaFather(FAreaReader->RecordAt(n));
      if (father > 0 && father < size) FFathers[static_cast<size_t>(father)] = true;
    }
    for (int32_t n = 1; n < size; ++n) {
      if (n % 50 == 0) FAreaReader->SetProgress(n);
      FAreaReader->FetchWalksAhead(n);
      // The result is not needed here: buildArea has put the area into the collection, and its
      // fathers too.
      ReadAreaNo(collection, n);
    }
    FAreaReader->EndGauge();
    finishRead(FAreaReader);
  } catch (const ENelpa&) {
    FAreaReader->EndGauge();
    SetProtocol("Chyba čtení Ploch - " + FBlockName);
  }
  // Both lists belong to this read alone. An empty FFathers also has a meaning in ReadAreaNo:
  // every area is then kept.
  FAreasRead.clear();
  FAreasRead.shrink_to_fit();
  FFathers.clear();
  FFathers.shrink_to_fit();
  delete FAreaReader;
  FAreaReader = nullptr;
  return collection;
}

// Makes or finds the area of one record, cuts it as a hole into its father and puts it into the
// layer. Nil means it could not be built or was refused by the filter or the condition. The father
// must have been read before.
TElement* TDireDBlokReader::buildArea(int32_t n, const TPlocha& plo, TElement* father,
                                      TGeometryElementCollection* collection) {
  // The father step: an enclave becomes a hole of its father, once.
  auto fatherStep = [&](TElement* area) {
    (void)area;
    auto* fatherFeature = As<TGeometryElement>(father);
    auto* fatherArea = fatherFeature ? As<TAreaElement>(fatherFeature->GetGeometry()) : nullptr;
    if (!fatherArea) return;
    double x, y;
    DiredFileToModel(CoordinateSystem(), plo.Sour, x, y);
    // The enclave's own reference point, in model coordinates, tells whether the father already
    // has a hole there; this keeps a father found in the register from getting the same hole
    // again.
    if (fatherArea->GetHoleByXY(x, y)) return;
    if (TAreaElement* ring = FAreaReader->ReadHole(plo)) fatherArea->AddHole(ring);
  };
  if (TElement* found = registeredObject('P', plo.Cislo)) {
    // The hole is made before the filter and the condition are asked, here and for a new area
    // below, so an enclave that is itself refused still leaves its hole in the father.
    fatherStep(found);
    // A refused area from the register is only left out of this layer; it is not deleted, since it
    // was not made here.
    if (!FAreaReader->OKFiltr('P', found) || !FAreaReader->OKCondition(found)) return nullptr;
    if (!found->IsMyOwner(collection)) collection->AddAndUpdateRect(found);
    return found;
  }
  TElement* area = FReadAreaAsBoundary
                       ? FAreaReader->ReadBoundary(plo)
                       : FAreaReader->ReadLineArea(plo, FAreaReader->WalkOf(n, plo));
  if (!area) return nullptr;
  fatherStep(area);
  registerObject(area);
  if (!FAreaReader->OKFiltr('P', area) || !FAreaReader->OKCondition(area)) {
    if (area->GetOwnersCount() == 0) delete area;
    return nullptr;
  }
  if (!FReadAreaAsBoundary) FAreaReader->NewObject(area);
  collection->AddAndUpdateRect(area);
  return area;
}

// Reads area n together with those of its fathers that are not read yet. First the chain is
// gathered upwards, then it is built downwards: with 9 inside 5 inside 2 the chain is 9, 5, 2 and
// the areas are built as 2, 5, 9. A later call for 5 finds it marked as read.
TElement* TDireDBlokReader::ReadAreaNo(TGeometryElementCollection* collection, int32_t n) {
  if (!FAreaReader || !collection) return nullptr;
  const int32_t size = FAreaReader->GetSize();
  if (FAreasRead.size() != static_cast<size_t>(size)) FAreasRead.resize(static_cast<size_t>(size));
  // The chain of fathers, from the area upwards, stopping at an area read
  // already, at a missing or invalid father, or at a loop. A chain is
  // mostly an area alone; a long one is checked for loops through a set.
  // The two lists are taken from the reader for the call (and given back
  // with their room at the end), so that a read started from a message
  // handler meanwhile has lists of its own.
  std::vector<int32_t> chain = std::move(FChain);
  std::vector<TPlocha> records = std::move(FChainRecords);
  chain.clear();
  records.clear();
  struct TGiveBack {
    std::vector<int32_t>& chain;
    std::vector<TPlocha>& records;
    TDireDBlokReader* reader;
    ~TGiveBack() {
      reader->FChain = std::move(chain);
      reader->FChainRecords = std::move(records);
    }
  } giveBack{chain, records, this};
  std::unordered_set<int32_t> onChain;
  auto isOnChain = [&](int32_t number) {
    // Up to 16 members a plain search is enough. The first question about a longer chain fills the
    // set from the whole chain, and the insert after each push keeps the set complete from then
    // on.
    if (chain.size() <= 16) return std::find(chain.begin(), chain.end(), number) != chain.end();
    if (onChain.empty()) onChain.insert(chain.begin(), chain.end());
    return onChain.count(number) > 0;
  };
  int32_t current = n;
  while (true) {
    if (areaRead(current)) break;
    TPlocha plo;
    // When this stops at n itself the chain stays empty and the answer is nil; when it stops at a
    // father, the areas below are still built, the topmost without a father.
    if (current <= 0 || !FAreaReader->ReadPlocha(current, plo) || !IsValidArea(plo) ||
        !FAreaReader->OKRectLimits(plo.OpsanyObdelnik))
      break;
    chain.push_back(current);
    records.push_back(plo);
    if (!onChain.empty()) onChain.insert(current);
    // The father's number is compared both with the area's own number and with its record index.
    // Clearing CisloOtce in the kept copy makes the area a top one, so no hole in itself is tried.
    if (plo.CisloOtce == plo.Cislo || plo.CisloOtce == current) {
      SetProtocol("Jako otce má plocha č." + std::to_string(plo.Cislo) + " sama sebe !");
      records.back().CisloOtce = 0;
      break;
    }
    if (plo.CisloOtce <= 0) break;
    // A loop is cut at the last area gathered. If 4 names 6 and 6 names 4, a read of 4 gathers 4
    // and 6, takes the father from 6, builds 6 as the top and then 4 as its enclave.
    if (isOnChain(plo.CisloOtce)) {
      SetProtocol("Import: plocha č." + std::to_string(plo.Cislo) + " má chybně číslo otce ! (" +
                  std::to_string(plo.CisloOtce) + " leží v ploše " + std::to_string(n) + ")");
      records.back().CisloOtce = 0;
      break;
    }
    current = plo.CisloOtce;
  }
  // Area n was read by an earlier call, for instance as the father of another. The answer is nil
  // if that read gave no area or did not keep it.
  if (areaRead(n)) return FAreasRead[static_cast<size_t>(n)].Area.Get();
  if (chain.empty() || chain.front() != n) return nullptr;
  // From the top father down: each area meets its father already read.
  TElement* father = nullptr;
  // Still positive when the chain ended at a father read earlier or at one that cannot be read;
  // areaRead tells the two apart, and only the first gives a father to start from.
  const int32_t top = records.back().CisloOtce;
  if (areaRead(top)) father = FAreasRead[static_cast<size_t>(top)].Area.Get();
  TElement* area = nullptr;
  // Counts down to index 0 inclusive; the test comes before the decrement, so the unsigned index
  // is never used after passing zero.
  for (size_t i = chain.size(); i-- > 0;) {
    const int32_t number = chain[i];
    const TPlocha& plo = records[i];
    area = nullptr;
    try {
      area = buildArea(number, plo, plo.CisloOtce > 0 ? father : nullptr, collection);
    } catch (const ENelpa&) {
      SetProtocol("Import: plocha č." + std::to_string(plo.Cislo) + " má chybně číslo otce !");
    }
    TAreaRead& read = FAreasRead[static_cast<size_t>(number)];
    // Set even when building failed or the area was refused, so that the record is not tried and
    // reported again for each of its enclaves.
    read.Read = true;
    // Within ReadAreas only areas that some record names as father are remembered; with no father
    // list every area is.
    if (FFathers.empty() || FFathers[static_cast<size_t>(number)]) read.Area = area;
    // A father that was refused or failed is nil here, and its enclave is then built without
    // making a hole.
    father = area;
  }
  return area;
}

// Reads all layers of the block into one new entity, which the caller receives. The order matters:
// the walks start first, the lines are read beside them, and the areas follow because their rings
// are made of those lines.
TRectEntity* TDireDBlokReader::ReadBlock() {
  auto* block = new TRectEntity;
  block->SetName("BLOK: " + FBlockName);
  // The lines read are kept for the areas, which are made of them.
  FFiledLines.clear();
  FKeepFiledLines = FReadAreas && !FReadAreaAsBoundary;
  startAreaWalks();
  TGeometryElementCollection* lines = ReadLines();
  // Switched off at once, so that a later ReadLines on its own does not gather lines that nobody
  // takes over.
  FKeepFiledLines = false;
  TGeometryElementCollection* areas = FReadAreas ? ReadAreas() : nullptr;
  FFiledLines.clear();
  FFiledLines.shrink_to_fit();
  TGeometryElementCollection* points = ReadPoints();
  TGeometryElementCollection* texts = ReadTexts();
  // The layers join the block with the areas first, whatever order they were read in; a layer that
  // gave nil is left out.
  for (TGeometryElementCollection* layer : {areas, lines, points, texts})
    if (layer) block->AddAndUpdateRect(layer);
  return block;
}

// ---- extents --------------------------------------------------------------

namespace {

// Joins a rectangle to the element's extent. The first one replaces the values of an element that
// is not valid yet; otherwise the extent grows: x from 0 to 10 joined with -5 to 4 gives -5 to 10.
// The caller keeps any from one record to the next.
void growBy(TPathRectInfoElement* el, double minX, double minY, double maxX, double maxY,
            bool& any) {
  if (!any && !el->GetIsValid()) {
    el->SetMinX(minX);
    el->SetMinY(minY);
    el->SetMaxX(maxX);
    el->SetMaxY(maxY);
  } else {
    el->SetMinX(std::min(el->GetMinX(), minX));
    el->SetMinY(std::min(el->GetMinY(), minY));
    el->SetMaxX(std::max(el->GetMaxX(), maxX));
    el->SetMaxY(std::max(el->GetMaxY(), maxY));
  }
  any = true;
}

} // namespace

// Grows the element's extent by the rectangles of one file's records, without creating features.
// The rectangle function answers false for a record that does not count. The flag is only ever
// set, never cleared; on ENelpa the answer is false, though what had been joined before stays in
// the extent.
template <class R, class Record>
bool TDireDBlokReader::readExtent(TPathRectInfoElement* aPathEl, bool& flag,
                                  bool (*rectangle)(R&, const Record&, double (&)[4])) {
  if (!aPathEl) return false;
  bool any = false;
  try {
    R reader;
    reader.CreateBlockWCS(aPathEl->FPath, GetWCS());
    prepare(&reader, true);
    Record record;
    double r[4];
    // Starts at 1, as the area loops do: record 0 is not counted as an object.
    for (int32_t i = 1; i < reader.GetSize(); ++i) {
      ReadRecord(reader.RecordAt(i), record);
      if (rectangle(reader, record, r)) growBy(aPathEl, r[0], r[1], r[2], r[3], any);
    }
  } catch (const ENelpa&) {
    return false;
  }
  if (any) flag = true;
  return any;
}

namespace {

// The model rectangle of a record for the extent reads (S-JTSK rule); false
// for a record that does not count.
void pointRect(const TSour& s, double (&r)[4]) {
  // A point has a rectangle without size, so minimum and maximum are equal. Y = 600 and X = 1100
  // give x = -600 and y = -1100.
  r[0] = r[2] = -s.Y;
  r[1] = r[3] = -s.X;
}
// Same swap and negation as in ReadRectangle, with LD giving the minimum and PH the maximum; the
// order is minX, minY, maxX, maxY.
void objectRect(const TObdelnik& o, double (&r)[4]) {
  r[0] = -o.LD.Y;
  r[1] = -o.LD.X;
  r[2] = -o.PH.Y;
  r[3] = -o.PH.X;
}

} // namespace

// The nil test has to come first, since the flag passed to readExtent is a field of the element;
// the three reads below do the same.
bool TDireDBlokReader::ReadPointsExtInfo(TPathRectInfoElement* aPathEl) {
  return aPathEl &&
         readExtent<TDiredPointReader, TBod>(
             aPathEl, aPathEl->FP, [](TDiredPointReader&, const TBod& bod, double(&r)[4]) {
               if ((bod.Atributy & 1) || !IsDiredPointInRange(bod.Sour)) return false;
               pointRect(bod.Sour, r);
               return true;
             });
}

bool TDireDBlokReader::ReadLinesExtInfo(TPathRectInfoElement* aPathEl) {
  return aPathEl &&
         readExtent<TDiredLinReader, TLin>(
             aPathEl, aPathEl->FL, [](TDiredLinReader& reader, const TLin& lin, double(&r)[4]) {
               // Any one of the three attribute bits is enough to leave the line out of the
               // extent.
               if ((lin.Atributy & (lnZrusenaL | lnKrivka | lnKruznice)) ||
                   !reader.OKRectLimits(lin.OpsanyObdelnik))
                 return false;
               objectRect(lin.OpsanyObdelnik, r);
               return true;
             });
}

bool TDireDBlokReader::ReadAreasExtInfo(TPathRectInfoElement* aPathEl) {
  return aPathEl && readExtent<TDiredAreaBoundaryReader, TPlocha>(
                        aPathEl, aPathEl->FA,
                        [](TDiredAreaBoundaryReader& reader, const TPlocha& plo, double(&r)[4]) {
                          if (!IsValidArea(plo) || !reader.OKRectLimits(plo.OpsanyObdelnik))
                            return false;
                          objectRect(plo.OpsanyObdelnik, r);
                          return true;
                        });
}

bool TDireDBlokReader::ReadTextsExtInfo(TPathRectInfoElement* aPathEl) {
  return aPathEl &&
         readExtent<TDiredTextReader, TTxt>(aPathEl, aPathEl->FT,
                                            [](TDiredTextReader&, const TTxt& txt, double(&r)[4]) {
                                              if (txt.TextAtrib & kTextZrusenT) return false;
                                              pointRect(txt.Sour, r);
                                              return true;
                                            });
}

// Clears the element, then grows one common extent by all four layers. The results are left in the
// element: its rectangle and a flag for each layer that had something to count. A layer that
// cannot be read does not stop the others.
bool TDireDBlokReader::ReadBlockExts(TPathRectInfoElement* aPathEl) {
  if (!aPathEl) return false;
  aPathEl->Reset();
  ReadLinesExtInfo(aPathEl);
  ReadAreasExtInfo(aPathEl);
  ReadPointsExtInfo(aPathEl);
  ReadTextsExtInfo(aPathEl);
  return false;
}

// ---- extent tool ----------------------------------------------------------

KUV_IMPLEMENT_CLASS(TGetDiredPathExts, TTool, "T_Dired") {}

// Fills the input element with the extent of whatever its path names: a raster file when the path
// ends in .BLK, in any letter case, otherwise a block directory.
void TGetDiredPathExts::DoIt() {
  auto* el = As<TPathRectInfoElement>(GetInput());
  if (!el) return;
  el->Reset();
  const std::string& path = el->FPath;
  // The length test keeps the start position from wrapping below zero for a path shorter than four
  // characters.
  if (path.size() >= 4 && AsciiUpperCase(path.substr(path.size() - 4)) == ".BLK") {
    el->FR = true;
    // The raster is opened only for its extent and freed again; FR is set even when it cannot be
    // opened.
    if (TElement* raster = OpenBlockRaster(path)) {
      if (auto* rect = As<TRectEntity>(raster)) el->UpdateRect(rect);
      delete raster;
    }
    return;
  }
  TDireDBlokReader reader;
  reader.CreateBlock(path);
  reader.ReadBlockExts(el);
}

// ---- operations for model scripts -----------------------------------------

TFiltrDruhuObjektu* CreateKindFilter(const std::string& aLayerType, TEntity* aProps) {
  // Builds a filter from the first property whose name starts with ! or -; later ones are not
  // looked at. The sign gives the mode and the rest the property: "-Kind" excludes by KIND,
  // "!Kind" does not exclude.
  if (!aProps) return nullptr;
  for (int i = 0; i < aProps->Count(); ++i) {
    TElement* item = aProps->At(i);
    const std::string& name = item->GetName();
    if (name.empty() || (name[0] != '!' && name[0] != '-')) continue;
    auto* list = new TIntegerListElement;
    std::string value;
    if (auto* s = As<TStringElement>(item)) value = s->GetAsString();
    list->SetValuesString(value);
    // A property without values ends the search with nil instead of trying the next one.
    if (list->Count() == 0) {
      delete list;
      return nullptr;
    }
    const std::string type = AsciiUpperCase(aLayerType);
    const char letter = type == "ARE"   ? 'P'
                        : type == "PNT" ? 'B'
                        : type == "LIN" ? 'L'
                        : type == "TXT" ? 'T'
                                        : 'X';
    auto* filter = new TFiltrDruhuObjektu;
    filter->SetFiltr(letter, list);
    // The filter holds the list once it answers it for the letter; a list it did not take has to
    // be freed here.
    if (!filter->GetFiltr(letter)) delete list;
    filter->SetPropName(AsciiUpperCase(name.substr(1)));
    filter->SetExclude(name[0] == '-');
    return filter;
  }
  return nullptr;
}

void ReadBlockRectangle(const std::string& aBlockDirectory, double& xmin, double& ymin,
                        double& xmax, double& ymax) {
  TDireDBlokInfoReader info;
  info.CreateBlock(aBlockDirectory);
  info.ReadRectangle(xmin, ymin, xmax, ymax);
}

bool BlockOverRegion(const std::string& aBlockDirectory, TRectEntity* aRegion) {
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  ReadBlockRectangle(aBlockDirectory, xmin, ymin, xmax, ymax);
  // Zero for both x limits is taken as no known rectangle, and the block then counts as inside so
  // that it is not passed over. A negated zero from ReadRectangle compares equal to 0 too. This
  // comes before the region test, so such a block is accepted even without a region.
  if (xmin == 0 && xmax == 0) return true;
  if (!aRegion) return false;
  return aRegion->IsOverRegion(xmin, ymin, xmax, ymax);
}

// A raster element for the file, to be freed by the caller; nil when the path is no regular file
// or the class cannot be created. The resolved path serves only for the test, while the raster
// gets the name as given.
TElement* OpenBlockRaster(const std::string& aFileName) {
  std::string bytes;
  const std::string path = ResolvePath(aFileName);
  // With an error code the test answers false for a path it cannot examine, instead of throwing.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
  TElement* raster = CreateElementByClassName("TRaster");
  if (!raster) return nullptr;
  raster->SetPropertyStringByName("FileName", aFileName);
  raster->SetPropertyStringByName("Active", "TRUE");
  return raster;
}

// Later calls do nothing, so each class is registered once however many callers ask for it.
void RegisterDiredBlockReaderClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TDireDBlokInfoReader::StaticClass());
  RegisterElementClass(&TDireDBlokReader::StaticClass());
  RegisterElementClass(&TGetDiredPathExts::StaticClass());
}

} // namespace kuv
