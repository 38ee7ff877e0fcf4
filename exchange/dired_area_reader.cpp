// DireD areas rebuilt from their boundary lines.
#include "exchange/dired_area_reader.h"

#include "exchange/dired_elements.h"
#include "exchange/dired_format.h"
#include "geometry/composite_geometries.h"
#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "platform/exceptions.h"
#include "platform/ui_service.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace kuv {

namespace {

// A walk that has not closed after this many lines counts as broken. ReadBoundary counts its lines
// from 1 and so closes rings of up to 9999 lines; walk and ReadHole count from 0 and manage 10000.
constexpr int kWalkSteps = 10000;

// A reader bound to its file, which it reads at Open instead of at
// CreateBlockWCS (then on the walks' thread).
template <class R> class TWaitingReader : public R {
public:
  // Answers false until Open has cleared the flag, so opening during CreateBlockWCS leaves the
  // file unread.
  bool OpenFile() override { return FWaits ? false : R::OpenFile(); }
  void Open() {
    FWaits = false;
    try {
      R::OpenFile();
    } catch (const ENelpa&) {
      // A file that fails to load is treated as a missing one: the exception stops here and no
      // half-read bytes stay behind.
      this->FHasFile = false;
      this->FBytes.clear();
    }
  }

private:
  bool FWaits = true;
};

// The coordinate reader has to wait together with the line reader that creates it, so both are
// opened in one go by OpenAll.
class TWaitingLinReader : public TWaitingReader<TDiredLinReader> {
public:
  void CreateCoordReader() override {
    delete FCoordReader;
    // Both pointers name one object. FCoords only keeps its concrete type, because Open is not
    // virtual and cannot be reached through FCoordReader.
    FCoordReader = FCoords = new TWaitingReader<TDiredCoordReader>;
    FCoordReader->CreateBlockWCS(FBlockName, GetWCS());
  }
  void OpenAll() {
    Open();
    if (FCoords) FCoords->Open();
  }

private:
  TWaitingReader<TDiredCoordReader>* FCoords = nullptr;
};

// The link a walk round an area follows from the line (area on the left:
// the left link at the line's end; else the right link at its beginning).
const TKohoZaco& walkLink(const TLinLinks& lin, bool levaStrana) {
  return levaStrana ? lin.DrziSe.Levou.Nohou : lin.DrziSe.Pravou.Rukou;
}

} // namespace

KUV_IMPLEMENT_CLASS(TDiredAreaBoundaryReader, TDireDObjectReader, "T_Dired") {}

TDiredAreaBoundaryReader::~TDiredAreaBoundaryReader() {
  // The thread works on this object and on FLinReader, so it has to end before either goes away.
  if (FWalker.joinable()) FWalker.join();
  delete FLinReader;
}

void TDiredAreaBoundaryReader::SetRecordSize() { FRecordSize = TPlocha::Size; }
std::string TDiredAreaBoundaryReader::GetFileName() { return kDiredAreFile; }

void TDiredAreaBoundaryReader::CreateBlockWCS(const std::string& blockDirectory, TWCS* wcs) {
  createBlock(blockDirectory, wcs, false);
}

void TDiredAreaBoundaryReader::CreateBlockForWalks(const std::string& blockDirectory, TWCS* wcs) {
  createBlock(blockDirectory, wcs, true);
}

void TDiredAreaBoundaryReader::createBlock(const std::string& blockDirectory, TWCS* wcs,
                                           bool filesWait) {
  // A walker still running writes the tables that are cleared below, so it is waited for first.
  if (FWalker.joinable()) FWalker.join();
  // Set before the base class creates the block, because OpenFile consults this flag to decide
  // whether to read now.
  FFilesWait = filesWait;
  FWalkFailure = nullptr;
  FWalks.clear();
  FWalkSteps.clear();
  FWalkTexts.clear();
  TDireDObjectReader::CreateBlockWCS(blockDirectory, wcs);
  delete FLinReader;
  FLinReader = FFilesWait ? new TWaitingLinReader : new TDiredLinReader;
  FLinReader->CreateBlockWCS(blockDirectory, wcs);
  // These tables are indexed by the line numbers of the previous block, so all of them are dropped
  // and built again on first use.
  FAreaLinesBuilt = false;
  FAreaLines.clear();
  FLinksBuilt = false;
  FLinks.clear();
  FPassed.clear();
  FFiledFeatures.clear();
  FFiledGeometries.clear();
}

bool TDiredAreaBoundaryReader::OpenFile() {
  return FFilesWait ? false : TDireDObjectReader::OpenFile();
}

// Does the reading that createBlock put off, on whichever thread calls it. The flag is cleared
// first, so a second call does nothing; an unreadable area file leaves the reader without a file
// instead of throwing.
void TDiredAreaBoundaryReader::openWaitingFiles() {
  if (!FFilesWait) return;
  FFilesWait = false;
  try {
    TDireDObjectReader::OpenFile();
  } catch (const ENelpa&) {
    FHasFile = false;
    FBytes.clear();
  }
  if (auto* lines = dynamic_cast<TWaitingLinReader*>(FLinReader)) lines->OpenAll();
}

// Takes line features already in the register, where lines[i] belongs to line record i.
// FFiledGeometries runs parallel to FLinks, and entries beyond the line table are ignored.
// FFiledFeatures stays empty unless at least one complete pair came, and filedGeometry takes that
// emptiness as having nothing filed.
void TDiredAreaBoundaryReader::TakeFiledLines(std::vector<TFiledLine> lines, TRegisterMark mark) {
  FFiledFeatures.clear();
  if (lines.empty()) return;
  linksAt(0); // the table the geometries go beside
  FFiledGeometries.assign(FLinks.size(), nullptr);
  const size_t count = std::min(lines.size(), FLinks.size());
  for (size_t i = 0; i < count; ++i)
    if (lines[i].Feature && lines[i].Geometry) {
      if (FFiledFeatures.empty()) FFiledFeatures.resize(FLinks.size());
      FFiledFeatures[i] = lines[i].Feature;
      FFiledGeometries[i] = lines[i].Geometry;
    }
  FFiledMark = mark;
  FFiledChecks = 0;
}

// Run when the register's mark has moved since the last look: it drops the geometries whose
// feature is no longer the one registered. Only four such rechecks are made; at the fifth, or
// without a register, everything filed is forgotten, and lines are read the ordinary way.
void TDiredAreaBoundaryReader::checkFiledLines() {
  constexpr int kChecks = 4;
  auto* reg = As<TBlockRegister>(FLinReader->GetRegister());
  const bool again = ++FFiledChecks <= kChecks && reg;
  // A feature freed meanwhile is never read: only one that the register
  // answers (alive) is.
  TObjectRegister* lines = again ? reg->GetObjectRegister('L') : nullptr;
  for (size_t i = 1; i < FFiledGeometries.size(); ++i) {
    TPolyLineElement*& geometry = FFiledGeometries[i];
    // The order of the tests matters: the stored feature pointer is first only compared with the
    // register's answer and is dereferenced only once they match.
    if (geometry && (!lines || lines->GetObject(FLinks[i].Links.Cislo) != FFiledFeatures[i] ||
                     FFiledFeatures[i]->GetGeometry() != geometry))
      geometry = nullptr;
  }
  if (!lines) FFiledFeatures.clear();
  // Looking up changes no list.
  FFiledMark = RegisterMark();
}

// The geometry of a line that is still filed, or null when the caller must read the line itself.
// Index 0 is refused, as line numbers start at 1.
TPolyLineElement* TDiredAreaBoundaryReader::filedGeometry(int32_t index) {
  if (FFiledFeatures.empty() || index <= 0 || static_cast<size_t>(index) >= FFiledGeometries.size())
    return nullptr;
  // The cheap comparison of marks spares a register lookup for each line while nothing has
  // changed.
  if (!(FFiledMark == RegisterMark())) checkFiledLines();
  return FLinReader->TakesFiledAsIs() ? FFiledGeometries[static_cast<size_t>(index)] : nullptr;
}

// The links of one line record, or null outside the file. The first call reads the links of all
// lines into FLinks, which is why linksAt(0) is called elsewhere just to build the table. The
// table is not resized until the next createBlock, so the returned pointers hold until then.
const TLinLinks* TDiredAreaBoundaryReader::linksAt(int64_t index) {
  if (!FLinksBuilt) {
    FLinksBuilt = true;
    const int32_t count = FLinReader ? FLinReader->GetSize() : 0;
    FLinks.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
      ReadRecord(FLinReader->RecordAt(i), FLinks[static_cast<size_t>(i)].Links);
  }
  if (index < 0 || static_cast<uint64_t>(index) >= FLinks.size()) return nullptr;
  return &FLinks[static_cast<size_t>(index)].Links;
}

bool TDiredAreaBoundaryReader::nextOnWalk(int32_t& index, bool& levaStrana) {
  const TLinLinks* lin = linksAt(index);
  if (!lin) return false;
  const TKohoZaco& link = walkLink(*lin, levaStrana);
  const TLinLinks* next = link.Koho > 0 ? linksAt(link.Koho) : nullptr;
  if (!next || (next->Atributy & lnZrusenaL)) return false;
  index = link.Koho;
  levaStrana = link.Zaruku;
  return true;
}

// Begins a new walk without clearing the marks: a mark counts only if it equals the current
// FWalkMark, so raising the number outdates all earlier ones. The table is refilled only when its
// size is wrong or the counter has wrapped to 0, the value that means not passed.
void TDiredAreaBoundaryReader::startWalkMarks(int32_t index, bool levaStrana) {
  linksAt(0);
  if (FPassed.size() != 2 * FLinks.size() || ++FWalkMark == 0) {
    FPassed.assign(2 * FLinks.size(), 0);
    FWalkMark = 1;
  }
  // The start is marked too, so coming back to it answers as passed; callers must test for closing
  // before they ask passedAgain.
  passedAgain(index, levaStrana);
}

bool TDiredAreaBoundaryReader::passedAgain(int32_t index, bool levaStrana) {
  const size_t at = static_cast<size_t>(index) * 2 + (levaStrana ? 1 : 0);
  if (index < 0 || at >= FPassed.size()) return false;
  if (FPassed[at] == FWalkMark) return true;
  FPassed[at] = FWalkMark;
  return false;
}

namespace {

// Rings of a map close after a few lines; a longer one waits after these.
constexpr int kAhead = 16;

} // namespace

// Looks up to kAhead lines along a ring without touching the walk marks, so it can run before or
// between real walks. The side bit is left out of the steps, since fetchSteps reads only the line
// index.
void TDiredAreaBoundaryReader::fetchAhead(int32_t index, bool levaStrana) {
  uint32_t steps[kAhead];
  uint32_t count = 0;
  const int32_t first = index;
  const bool firstLeva = levaStrana;
  while (count < kAhead && linksAt(index)) {
    steps[count++] = static_cast<uint32_t>(index) * 2;
    if (!nextOnWalk(index, levaStrana) || (index == first && levaStrana == firstLeva)) break;
  }
  fetchSteps(steps, count);
}

// Only hints to the processor; no result depends on it. It takes steps as walk stores them, index
// times two plus side, and looks at no more than the first kAhead.
void TDiredAreaBoundaryReader::fetchSteps(const uint32_t* steps, uint32_t count) {
  if (!FLinReader) return;
  TGeometryElement* features[kAhead];
  const void* geometries[kAhead];
  int known = 0, filed = 0;
  // The arrays above hold kAhead entries, while a recorded walk may be far longer.
  count = std::min<uint32_t>(count, kAhead);
  for (uint32_t i = 0; i < count; ++i) {
    const auto index = static_cast<int32_t>(steps[i] >> 1);
    if (TPolyLineElement* geometry = filedGeometry(index)) {
      // Only the geometry is read of a line filed still.
      __builtin_prefetch(geometry);
      geometries[filed++] = geometry;
      continue;
    }
    const TLinLinks* lin = linksAt(index);
    if (!lin) break;
    if (TGeometryElement* feature = FLinReader->KnownObject('L', lin->Cislo)) {
      __builtin_prefetch(feature);
      features[known++] = feature;
    }
  }
  // The features' lists of children (where their geometries are checked)
  // and cached geometries, with the rectangle kept inside them.
  constexpr size_t kLines = (sizeof(TPolyLineElement) + 63) / 64;
  for (int i = 0; i < filed; ++i)
    for (size_t k = 1; k < kLines; ++k)
      __builtin_prefetch(static_cast<const char*>(geometries[i]) + 64 * k);
  // A second pass, because it reads inside the features: by now all of them have been requested,
  // so their loads overlap instead of being waited for one by one.
  for (int i = 0; i < known; ++i) {
    __builtin_prefetch(features[i]->Elements().begin());
    const auto* geometry = static_cast<const char*>(features[i]->GeometryHint());
    if (!geometry) continue;
    for (size_t k = 0; k < kLines; ++k) __builtin_prefetch(geometry + 64 * k);
  }
}

void TDiredAreaBoundaryReader::toModel(const TSour& s, double& x, double& y) {
  DiredFileToModel(CoordinateSystem(), s, x, y);
}

bool TDiredAreaBoundaryReader::ReadPlocha(int64_t n, TPlocha& plo) {
  const uint8_t* record = RecordAt(n);
  if (!record) return false;
  ReadRecord(record, plo);
  return true;
}

// True also for number 0, negative numbers and records that cannot be read, so a line side without
// a real area counts as invalid.
bool TDiredAreaBoundaryReader::IsAreaInvalid(int32_t n) {
  if (n <= 0) return true;
  TPlocha plo;
  return !ReadPlocha(n, plo) || !IsValidArea(plo);
}

// Maps each area number to the first line that borders it, for areas whose own first line is of no
// use. try_emplace keeps the earliest line.
void TDiredAreaBoundaryReader::buildAreaLines() {
  FAreaLinesBuilt = true;
  if (!FLinReader) return;
  const int32_t count = FLinReader->GetSize();
  for (int32_t i = 1; i < count; ++i) {
    const TLinLinks& lin = *linksAt(i);
    if (lin.Atributy & lnZrusenaL) continue;
    // The left side wins when a line has the area on both sides.
    if (lin.PravaPlocha > 0) FAreaLines.try_emplace(lin.PravaPlocha, i, false);
    if (lin.LevaPlocha > 0) {
      auto [it, added] = FAreaLines.try_emplace(lin.LevaPlocha, i, true);
      if (!added && it->second.first == i) it->second.second = true;
    }
  }
}

bool TDiredAreaBoundaryReader::findFirst(const TPlocha& plo, int32_t& linIndex, bool& levaStrana) {
  bool missed = false;
  const bool found = findFirstQuiet(plo, linIndex, levaStrana, missed);
  if (missed) UI().Beep();
  return found;
}

// Finds the line and side where a walk round the area starts. The area's own PrvniLinie is taken
// if it exists, is not cancelled and borders the area; otherwise the map of area lines decides. It
// makes no sound itself, so that the walks' thread can use it; missed is set even when the map
// then finds a line.
bool TDiredAreaBoundaryReader::findFirstQuiet(const TPlocha& plo, int32_t& linIndex,
                                              bool& levaStrana, bool& missed) {
  levaStrana = true;
  missed = false;
  if (!FLinReader) return false;
  if (plo.PrvniLinie > 0 && plo.PrvniLinie < FLinReader->GetSize()) {
    const TLinLinks* lin = linksAt(plo.PrvniLinie);
    if (lin && !(lin->Atributy & lnZrusenaL) &&
        (lin->PravaPlocha == plo.Cislo || lin->LevaPlocha == plo.Cislo)) {
      levaStrana = lin->LevaPlocha == plo.Cislo;
      linIndex = plo.PrvniLinie;
      return true;
    }
  }
  missed = true;
  if (!FAreaLinesBuilt) buildAreaLines();
  auto it = FAreaLines.find(plo.Cislo);
  if (it == FAreaLines.end() || !linksAt(it->second.first)) return false;
  linIndex = it->second.first;
  levaStrana = it->second.second;
  return true;
}

void TDiredAreaBoundaryReader::FindFirstLine(const TPlocha& plo, TLin& lin, int32_t& linIndex,
                                             bool& levaStrana, bool& found) {
  // linIndex means something only when findFirst succeeds, and success also implies that
  // FLinReader exists.
  found = findFirst(plo, linIndex, levaStrana) && FLinReader->ReadDiredLin(linIndex, lin);
}

// Builds the area as one ring of its own vertices, copied from the coordinate file, whereas
// ReadLineArea makes a ring of line geometries. The result is null when the ring does not close, a
// coordinate range is bad or the filter refuses the feature.
TElement* TDiredAreaBoundaryReader::ReadBoundary(const TPlocha& plo) {
  int32_t index = 0;
  bool levaStrana = true;
  if (!findFirst(plo, index, levaStrana)) return nullptr;
  TDiredCoordReader* coords = FLinReader->CoordReader();
  const int64_t coordCount = coords ? coords->GetSize() : 0;
  // Bounds the memory used when damaged records share long coordinate ranges: with 100 coordinates
  // in the file, a ring may take 202 vertices at most.
  const int64_t vertexLimit = 2 * coordCount + 2;
  auto* area = new TAreaElement;
  const int32_t first = index;
  startWalkMarks(index, levaStrana);
  bool ok = true;
  int k = 0;
  int64_t vertices = 0;
  while (true) {
    ++k;
    const TLinLinks& lin = *linksAt(index);
    // The range is checked before it is used for counting and looping; one bad line gives up the
    // whole area.
    if (lin.PrvniSour < 0 || lin.PosledniSour >= coordCount || lin.PrvniSour > lin.PosledniSour) {
      SetProtocol("Pro plochu č." + std::to_string(plo.Cislo) + " má linie č." +
                  std::to_string(index) + " chybný rozsah souřadnic (" + FLinReader->FilePath() +
                  ", záznam " + std::to_string(index) + ")");
      ok = false;
      break;
    }
    vertices += lin.PosledniSour - lin.PrvniSour;
    if (vertices > vertexLimit) {
      ok = false;
      break;
    }
    double x, y;
    // The vertex where a line is entered is skipped, as the line before has already given it. For
    // coordinates 10 to 14, the left side adds 11, 12, 13, 14 and the right side adds 13, 12, 11,
    // 10.
    if (levaStrana) {
      for (int64_t v = int64_t(lin.PrvniSour) + 1; v <= lin.PosledniSour; ++v)
        if (coords->CoordAt(v, x, y)) area->AddElement(new T2DCoordinate(x, y));
    } else {
      for (int64_t v = int64_t(lin.PosledniSour) - 1; v >= lin.PrvniSour; --v)
        if (coords->CoordAt(v, x, y)) area->AddElement(new T2DCoordinate(x, y));
    }
    if (!nextOnWalk(index, levaStrana) || k >= kWalkSteps) {
      ok = false;
      break;
    }
    // Here the ring closes on meeting the first line again on either side, while walk compares the
    // side as well.
    if (index == first) break;
    if (passedAgain(index, levaStrana)) {
      ok = false;
      break;
    }
  }
  if (!ok || area->GetCoordsCount() < 2) {
    delete area;
    return nullptr;
  }
  area->RecalculateRect();
  auto* feature = new TDiredAreaElement;
  feature->SetGeometry(area);
  feature->FCislo = plo.Cislo;
  feature->FDruh = plo.Druh;
  feature->FBarva = FForcedBarva ? FBarva : plo.Barva;
  feature->FZnacka = FForcedZnacka ? FZnacka : plo.Znacka;
  feature->FLineNo = plo.PrvniLinie;
  feature->FPaterNo = plo.CisloOtce;
  feature->FHasChildren = plo.MaEnklavu;
  double rx, ry;
  toModel(plo.Sour, rx, ry);
  area->SetAbsRef(rx, ry);
  feature->Update();
  if (!OKFiltr('P', feature)) {
    delete feature;
    return nullptr;
  }
  NewObject(feature);
  return feature;
}

namespace {

// Adds the line feature's geometry to the ring; a line feature that nobody
// holds (no register keeps it) is freed, its geometry living on in the ring.
// A feature found in the register (filed) is held by its slot.
bool addLineOf(TElement* lineFeature, bool filed, TPolyLineAreaElement* ring) {
  auto* feature = As<TGeometryElement>(lineFeature);
  TGeometry* geometry = feature ? feature->GetGeometry() : nullptr;
  if (!As<TPolyLineElement>(geometry)) {
    if (lineFeature && !filed && lineFeature->GetOwnersCount() == 0) delete lineFeature;
    return false;
  }
  // The ring must take the geometry before the feature is deleted below, or it could go with the
  // feature.
  ring->AddAndUpdateRect(geometry);
  if (!filed && feature->GetOwnersCount() == 0) delete feature;
  return true;
}

} // namespace

// Adds one line to the ring by the cheapest way open: the filed geometry, then the geometry read
// alone, then a whole feature from ReadLinAt. False means the line could not be taken or was
// filtered out, and the caller then gives up the ring.
bool TDiredAreaBoundaryReader::addLine(int32_t index, TPolyLineAreaElement* ring) {
  if (TPolyLineElement* geometry = filedGeometry(index)) {
    // As ReadLinAt answers a line found filed: through the filter and the
    // condition of the line reader.
    if (FLinReader->Filters()) {
      TGeometryElement* feature = FFiledFeatures[static_cast<size_t>(index)];
      if (!FLinReader->OKFiltr('L', feature) || !FLinReader->OKCondition(feature)) return false;
    }
    ring->AddAndUpdateRect(geometry);
    return true;
  }
  // A line that no feature of the register holds is read for the ring as its geometry alone:
  // no feature is made and freed for it, which would tell that lists changed.
  TPolyLineElement* unfiled = nullptr;
  // True means the line has been dealt with, and a null geometry then is a failure. False means
  // this way does not apply and the feature has to be read.
  if (FLinReader->ReadUnfiledGeometryAt(index, linksAt(index), unfiled)) {
    if (!unfiled) return false;
    ring->AddAndUpdateRect(unfiled);
    return true;
  }
  bool filed = false;
  TElement* lineFeature = FLinReader->ReadLinAt(index, linksAt(index), &filed);
  return addLineOf(lineFeature, filed, ring);
}

std::string TDiredAreaBoundaryReader::noFirstLineText(const TPlocha& plo) const {
  return FBlockName + ": Nelze načíst pro plochu č." + std::to_string(plo.Cislo) + " linii č." +
         std::to_string(plo.PrvniLinie);
}

std::string TDiredAreaBoundaryReader::missingLineText(const TPlocha& plo, int32_t index) const {
  return "Pro plochu č." + std::to_string(plo.Cislo) + " se nepodařilo nalézt linii č." +
         std::to_string(index);
}

std::string TDiredAreaBoundaryReader::brokenWalkText(const TPlocha& plo, int32_t cislo) const {
  return FBlockName + ":Pro plochu č." + std::to_string(plo.Cislo) + " a linii č." +
         std::to_string(cislo) + " nelze načíst další linii vlevo";
}

// Follows the links round an area and records the steps without reading geometry. It may run on
// the walks' thread, so the beep and the message are only stored, for followWalk to give later.
// The walk refers to the shared vectors by offset, since they move as they grow.
TDiredAreaBoundaryReader::TAreaWalk TDiredAreaBoundaryReader::walk(const TPlocha& plo) {
  TAreaWalk walk;
  walk.Cislo = plo.Cislo;
  walk.PrvniLinie = plo.PrvniLinie;
  int32_t index = 0;
  bool levaStrana = true;
  if (!findFirstQuiet(plo, index, levaStrana, walk.Beep)) {
    walk.State = TAreaWalk::kNoFirstLine;
    walk.Text = static_cast<int32_t>(FWalkTexts.size());
    FWalkTexts.push_back(noFirstLineText(plo));
    return walk;
  }
  // As ReadLineArea walks: the ring closes at the first line met again on
  // the same side.
  walk.First = static_cast<uint32_t>(FWalkSteps.size());
  const int32_t first = index;
  const bool startLeva = levaStrana;
  startWalkMarks(index, levaStrana);
  for (int i = 0;; ++i) {
    FWalkSteps.push_back(static_cast<uint32_t>(index) * 2 + (levaStrana ? 1 : 0));
    // Taken before the step, because the message must name the line the walk left from and
    // nextOnWalk changes index.
    const int32_t cislo = linksAt(index)->Cislo;
    if (!nextOnWalk(index, levaStrana) || i >= kWalkSteps ||
        (!(index == first && levaStrana == startLeva) && passedAgain(index, levaStrana))) {
      walk.State = TAreaWalk::kBroken;
      walk.Text = static_cast<int32_t>(FWalkTexts.size());
      FWalkTexts.push_back(brokenWalkText(plo, cislo));
      break;
    }
    if (index == first && levaStrana == startLeva) {
      walk.State = TAreaWalk::kClosed;
      break;
    }
  }
  // A broken walk keeps the steps made so far, so that followWalk can still report an earlier line
  // that cannot be taken.
  walk.Count = static_cast<uint32_t>(FWalkSteps.size()) - walk.First;
  return walk;
}

// Walks all valid areas in advance; FWalks is indexed by area record. Areas that are skipped or
// not reached stay kNotWalked, for which WalkOf answers null.
void TDiredAreaBoundaryReader::WalkAll() {
  FFetchedTo = 0;
  FWalks.clear();
  FWalkSteps.clear();
  FWalkTexts.clear();
  const int32_t size = GetSize();
  if (size <= 1 || !FLinReader) return;
  linksAt(0);
  FWalks.resize(static_cast<size_t>(size));
  // A ring passes each line at most once each way; the steps of rings that
  // do not close are bounded so (the areas past the bound are walked as
  // they are read).
  const size_t lines = FLinks.size();
  // With 1000 lines and 200 areas this is 2000 + 800 + 20002 = 22802 steps.
  const size_t bound = 2 * lines + 4 * static_cast<size_t>(size) + 2 * (kWalkSteps + 1);
  FWalkSteps.reserve(2 * lines + static_cast<size_t>(size));
  for (int32_t n = 1; n < size; ++n) {
    TPlocha plo;
    if (!ReadPlocha(n, plo) || !IsValidArea(plo)) continue;
    const size_t steps = FWalkSteps.size();
    const size_t texts = FWalkTexts.size();
    const TAreaWalk walked = walk(plo);
    if (FWalkSteps.size() > bound) {
      // The walk that passed the bound is taken back whole, so the vectors hold only steps and
      // texts that FWalks refers to.
      FWalkSteps.resize(steps);
      FWalkTexts.resize(texts);
      break;
    }
    FWalks[static_cast<size_t>(n)] = walked;
  }
}

// Opens the waiting files and walks the areas on a second thread. Until FinishWalks has joined it,
// the tables and files of this reader belong to that thread. A call while a thread is still
// unjoined does nothing.
void TDiredAreaBoundaryReader::StartWalks() {
  if (FWalker.joinable()) return;
  FWalkFailure = nullptr;
  try {
    FWalker = std::thread([this] {
      try {
        openWaitingFiles();
        WalkAll();
      } catch (...) {
        // An exception leaving a thread function would end the program, so it is kept for
        // FinishWalks to rethrow.
        FWalkFailure = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    // No second thread: the areas are walked as they are read.
    openWaitingFiles();
  }
}

// Waits for the thread and passes its failure on to the caller. The failure is taken out first, so
// it is thrown once, and the partial walks are dropped; areas can still be walked one at a time
// afterwards.
void TDiredAreaBoundaryReader::FinishWalks() {
  if (FWalker.joinable()) FWalker.join();
  if (!FWalkFailure) return;
  std::exception_ptr failure = std::exchange(FWalkFailure, nullptr);
  FWalks.clear();
  FWalkSteps.clear();
  FWalkTexts.clear();
  std::rethrow_exception(failure);
}

void TDiredAreaBoundaryReader::FetchWalksAhead(int32_t n) {
  // The lines of the area two on: the memory answers while this area and
  // the next are read.
  constexpr int32_t kLinesAhead = 2;
  if (n <= 0 || FWalks.empty()) return;
  const auto ahead = static_cast<size_t>(n) + kLinesAhead;
  if (ahead < FWalks.size() && FWalks[ahead].Count > 0) {
    fetchSteps(FWalkSteps.data() + FWalks[ahead].First, FWalks[ahead].Count);
    // Tells ReadLineArea which areas need no fetching of their own: after a call with 5, area 7
    // has been fetched and 8 has not.
    FFetchedTo = ahead;
  }
}

const TDiredAreaBoundaryReader::TAreaWalk*
TDiredAreaBoundaryReader::WalkOf(int32_t n, const TPlocha& plo) const {
  if (n <= 0 || static_cast<size_t>(n) >= FWalks.size()) return nullptr;
  const TAreaWalk& walk = FWalks[static_cast<size_t>(n)];
  // A stored walk is used only for the same area number and first line; a record that differs from
  // the one walked has to be walked anew.
  if (walk.State == TAreaWalk::kNotWalked || walk.Cislo != plo.Cislo ||
      walk.PrvniLinie != plo.PrvniLinie)
    return nullptr;
  return &walk;
}

// A given walk must be an element of FWalks, since its position there is found by subtracting
// pointers. Without one the area is walked on the spot.
TElement* TDiredAreaBoundaryReader::ReadLineArea(const TPlocha& plo, const TAreaWalk* walk) {
  if (walk) return followWalk(plo, *walk, static_cast<size_t>(walk - FWalks.data()) > FFetchedTo);
  // Walked now: its steps and text are kept only while the ring is read.
  struct TTrim {
    std::vector<uint32_t>& steps;
    std::vector<std::string>& texts;
    size_t stepCount, textCount;
    // As a destructor this also runs when reading the ring throws, so temporary steps do not pile
    // up behind the stored walks.
    ~TTrim() {
      steps.resize(stepCount);
      texts.resize(textCount);
    }
  } trim{FWalkSteps, FWalkTexts, FWalkSteps.size(), FWalkTexts.size()};
  // The parameter hides the method of the same name, hence this->.
  return followWalk(plo, this->walk(plo), true);
}

// Turns a recorded walk into a feature and gives the beep and messages that walk held back. fetch
// is false when the lines have been requested already.
TElement* TDiredAreaBoundaryReader::followWalk(const TPlocha& plo, const TAreaWalk& walk,
                                               bool fetch) {
  if (walk.Beep) UI().Beep();
  if (walk.State == TAreaWalk::kNoFirstLine) {
    SetProtocol(FWalkTexts[static_cast<size_t>(walk.Text)]);
    return nullptr;
  }
  // A ring stops at the first line it cannot take, else at the end of its
  // walk, which may have broken off there.
  const uint32_t* steps = FWalkSteps.data() + walk.First;
  if (fetch) fetchSteps(steps, walk.Count);
  auto* ring = new TPolyLineAreaElement;
  // Only a hint, capped at 64 so that a long broken walk does not reserve room for thousands of
  // lines.
  ring->ReserveElements(static_cast<int>(std::min<uint32_t>(walk.Count, 64)));
  bool ok = true;
  for (uint32_t i = 0; i < walk.Count; ++i) {
    const auto index = static_cast<int32_t>(steps[i] >> 1);
    // Position i of the ring and step i go together, because each pass adds exactly one geometry
    // or ends the loop.
    ring->SetOrigin(static_cast<int>(i), (steps[i] & 1) != 0);
    if (!addLine(index, ring)) {
      SetProtocol(missingLineText(plo, index));
      ok = false;
      break;
    }
  }
  if (ok && walk.State == TAreaWalk::kBroken) {
    SetProtocol(FWalkTexts[static_cast<size_t>(walk.Text)]);
    ok = false;
  }
  return lineAreaFeature(plo, ring, ok);
}

// Takes over the ring: it is deleted on failure, else handed to the new feature. Filtering and
// registering are left to the caller.
TElement* TDiredAreaBoundaryReader::lineAreaFeature(const TPlocha& plo, TPolyLineAreaElement* ring,
                                                    bool ok) {
  if (!ok || ring->Count() == 0) {
    delete ring;
    SetProtocol(FBlockName + ":Nelze načíst linie pro plochu č." + std::to_string(plo.Cislo) +
                " linii");
    return nullptr;
  }
  auto* feature = new TDiredAreaElement;
  feature->SetGeometry(ring);
  feature->FCislo = plo.Cislo;
  feature->FDruh = plo.Druh;
  feature->FBarva = FForcedBarva ? FBarva : plo.Barva;
  feature->FZnacka = FForcedZnacka ? FZnacka : plo.Znacka;
  feature->FPaterNo = plo.CisloOtce;
  double rx, ry;
  toModel(plo.Sour, rx, ry);
  ring->SetAbsRef(rx, ry);
  feature->Update();
  return feature;
}

// Builds the ring of a hole as seen from the area round it. It first walks along the hole's own
// side until a line borders the father, then goes round again from there on the opposite side. The
// caller owns the ring returned.
TPolyLineAreaElement* TDiredAreaBoundaryReader::ReadHole(const TPlocha& plo) {
  int32_t index = 0;
  bool levaStrana = true;
  bool found = findFirst(plo, index, levaStrana);
  const int32_t father = plo.CisloOtce;
  auto bordersFather = [&](const TLinLinks& l) {
    // A neighbour that is no valid area counts as the father too, so the search also stops at
    // lines whose other side is empty.
    return l.LevaPlocha == father || l.PravaPlocha == father || IsAreaInvalid(l.LevaPlocha) ||
           IsAreaInvalid(l.PravaPlocha);
  };
  if (found) {
    const int32_t start = index;
    startWalkMarks(index, levaStrana);
    for (int i = 0; !bordersFather(*linksAt(index)); ++i) {
      if (i >= kWalkSteps || !nextOnWalk(index, levaStrana)) {
        found = false;
        break;
      }
      // Back at the start without meeting the father: this gives null without a message, unlike a
      // broken walk.
      if (index == start) return nullptr;
      if (passedAgain(index, levaStrana)) {
        found = false;
        break;
      }
    }
  }
  if (!found) {
    SetProtocol(FBlockName + ":Nelze načíst pro plochu č." + std::to_string(plo.Cislo) +
                " linii č." + std::to_string(plo.PrvniLinie) + " -Hole error nebo co");
    return nullptr;
  }
  fetchAhead(index, !levaStrana);
  auto* ring = new TPolyLineAreaElement;
  const int32_t first = index;
  bool orientation = !levaStrana;
  startWalkMarks(index, orientation);
  bool ok = true;
  double enterX = 0, enterY = 0;
  for (int i = 0;; ++i) {
    ring->SetOrigin(i, orientation);
    bool filed = false;
    TElement* lineFeature = FLinReader->ReadLinAt(index, linksAt(index), &filed);
    auto* geometry = lineFeature
                         ? As<TPolyLineElement>(As<TGeometryElement>(lineFeature)->GetGeometry())
                         : nullptr;
    double leaveX = 0, leaveY = 0;
    // Both ends are read before addLineOf, which may delete the feature. Asking for coordinate 0
    // with the orientation reversed gives the vertex where the line is left.
    if (geometry) {
      if (i == 0) geometry->GetOrientedCoord(0, orientation, enterX, enterY);
      geometry->GetOrientedCoord(0, !orientation, leaveX, leaveY);
    }
    if (!addLineOf(lineFeature, filed, ring)) {
      SetProtocol("Pro plochu č." + std::to_string(plo.Cislo) + " se nepodařilo nalézt linii č." +
                  std::to_string(index) + " -Hole error");
      ok = false;
      break;
    }
    const int32_t cislo = linksAt(index)->Cislo;
    const bool moved = i < kWalkSteps && nextOnWalk(index, orientation);
    // Meeting the first line again is not enough: the line just added must also end exactly where
    // the ring began. Otherwise the walk goes on, and passedAgain stops it if this line and side
    // were passed before.
    if (moved && leaveX == enterX && leaveY == enterY && index == first) break;
    if (!moved || passedAgain(index, orientation)) {
      SetProtocol(FBlockName + ":Pro plochu č." + std::to_string(plo.Cislo) + " a linii č." +
                  std::to_string(cislo) + " nelze načíst další linii vlevo");
      ok = false;
      break;
    }
  }
  if (!ok || ring->Count() == 0) {
    delete ring;
    SetProtocol(FBlockName + ":Nelze načíst linie pro plochu č." + std::to_string(plo.Cislo) +
                " -Hole Error ");
    return nullptr;
  }
  double rx, ry;
  toModel(plo.Sour, rx, ry);
  ring->SetAbsRef(rx, ry);
  return ring;
}

TElement* TDiredAreaBoundaryReader::ReadArea() {
  // Taken before ReadIt, so that it names the record being read; record 0 is not an area and gives
  // null.
  const int64_t index = FPosition;
  const uint8_t* record = ReadIt();
  if (!record || index == 0) return nullptr;
  TPlocha plo;
  ReadRecord(record, plo);
  // The cheap tests on the record come first, so areas outside the wanted rectangle cost no walk.
  if (!IsValidArea(plo) || !OKRectLimits(plo.OpsanyObdelnik)) return nullptr;
  return ReadBoundary(plo);
}

KUV_IMPLEMENT_CLASS(TDiredAreaReader, TDiredAreaBoundaryReader, "T_Dired") {}

// Reads the next area as a ring of line geometries. A read error is reported to the protocol and
// gives null like a skipped area, so the caller can go on with the next one.
TElement* TDiredAreaReader::ReadArea() {
  try {
    const int64_t index = FPosition;
    const uint8_t* record = ReadIt();
    if (!record || index == 0) return nullptr;
    TPlocha plo;
    ReadRecord(record, plo);
    if (!IsValidArea(plo) || !OKRectLimits(plo.OpsanyObdelnik)) return nullptr;
    TElement* feature = ReadLineArea(plo);
    if (!feature) return nullptr;
    if (!OKFiltr('P', feature)) {
      // A refused feature is freed only if nobody owns it; otherwise its owners decide.
      if (feature->GetOwnersCount() == 0) delete feature;
      return nullptr;
    }
    NewObject(feature);
    return feature;
  } catch (const ENelpa&) {
    PostTextMsg(tm_AddToProtocol, "Chyba čtení plochy", nullptr);
    return nullptr;
  }
}

// Gives access to the vertex form of an area, which the ReadArea of this class replaces.
TElement* TDiredAreaReader::ReadAreaBoundary() { return TDiredAreaBoundaryReader::ReadArea(); }

void RegisterDiredAreaReaderClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TDiredAreaBoundaryReader::StaticClass());
  RegisterElementClass(&TDiredAreaReader::StaticClass());
}

} // namespace kuv
