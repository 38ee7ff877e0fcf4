// The record readers of a DireD block.
#include "exchange/dired_readers.h"

#include "exchange/dired_elements.h"
#include "exchange/dired_format.h"
#include "exchange/registers.h"
#include "geometry/coordinate_systems.h"
#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "geometry/rect_entity.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/string_utils.h"
#include "model/technologies.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/file_io.h"
#include "platform/in_out_error.h"
#include "platform/paths.h"
#include "script/cond_creator.h"
#include "script/operator_tree.h"

#include <algorithm>
#include <cmath>

namespace kuv {

// ---- kind filter ----------------------------------------------------------

KUV_IMPLEMENT_CLASS(TFiltrDruhuObjektu, TOwnerElement, "T_Dired") {
  using T = TFiltrDruhuObjektu;
  b.Boolean<&T::GetExclude, &T::SetExclude>("Exclude");
  b.String<&T::GetPropName, &T::SetPropName>("PropName");
}

// The filter owns its four lists; the pointers GetFiltr hands out end with it.
TFiltrDruhuObjektu::~TFiltrDruhuObjektu() {
  for (auto*& list : FLists) {
    delete list;
    list = nullptr;
  }
}

// Maps an object letter to its index in FLists; -1 marks an unknown letter, which callers must
// test before indexing.
int TFiltrDruhuObjektu::slotOf(char objekt) {
  switch (objekt) {
  case 'B':
    return 0;
  case 'L':
    return 1;
  case 'P':
    return 2;
  case 'T':
    return 3;
  default:
    return -1;
  }
}

// Takes ownership of the list and deletes the one it replaces; setting the same list again is
// harmless because of the comparison. With an unknown letter the list is not taken and stays with
// the caller.
void TFiltrDruhuObjektu::SetFiltr(char objekt, TIntegerListElement* druhy) {
  const int slot = slotOf(objekt);
  if (slot < 0 || !druhy) return;
  if (FLists[slot] != druhy) delete FLists[slot];
  FLists[slot] = druhy;
}

void TFiltrDruhuObjektu::SetFiltrByArray(char objekt, const std::vector<int32_t>& druhy) {
  // Tested before the list is made, since SetFiltr would refuse an unknown letter and nobody would
  // own the new list.
  if (slotOf(objekt) < 0) return;
  auto* list = new TIntegerListElement;
  for (int32_t d : druhy) list->AddInteger(d);
  SetFiltr(objekt, list);
}

TIntegerListElement* TFiltrDruhuObjektu::GetFiltr(char objekt) const {
  const int slot = slotOf(objekt);
  return slot < 0 ? nullptr : FLists[slot];
}

// Reads the kind from the property named FPropName and looks it up in the letter's list. With a
// list of 5 and 7, kind 5 passes and 6 fails; with FExclude set, 5 fails and 6 passes. A missing
// feature, or a property that is empty or no whole number, gives FExclude itself.
bool TFiltrDruhuObjektu::OKDruh(char objekt, TElement* topObjekt) {
  const bool result = FExclude;
  TIntegerListElement* list = GetFiltr(objekt);
  if (!topObjekt) return result;
  const std::string text = topObjekt->GetPropertyStringByName(FPropName);
  if (text.empty()) return result;
  char* end = nullptr;
  // strtol reports overflow only through errno, so it must be cleared first. The end test refuses
  // trailing text such as "12a", and the range test covers platforms where long is wider than 32
  // bits.
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (end != text.c_str() + text.size() || errno != 0 || value < INT32_MIN || value > INT32_MAX)
    return result;
  // Without a list for this letter every readable kind passes, whatever FExclude says.
  if (!list) return true;
  if (list->ValueExists(static_cast<int32_t>(value))) return !FExclude;
  return result;
}

// ---- manipulator ----------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDiredManipulator, TTool, "T_Dired") {
  using T = TDiredManipulator;
  b.Float<&T::GetMinSize, &T::SetMinSize>("MinSize");
  b.String<&T::GetCondition, &T::SetCondition>("Condition");
  b.String<&T::GetBlockName, &T::SetBlockName>("BlockName");
}

TDiredManipulator::~TDiredManipulator() { delete FConditionTree; }

TWCS* TDiredManipulator::GetWCS() { return FWCS.Get(); }
void TDiredManipulator::SetWCS(TWCS* value) { FWCS = value; }

// Only a coordinate system with ID 2 gives 2; none at all, or another ID, counts as 1, where file
// values are negated.
int TDiredManipulator::CoordinateSystem() {
  TWCS* wcs = GetWCS();
  return wcs && wcs->GetID() == 2 ? 2 : 1;
}

// Drops the compiled tree along with the old text; the next OKCondition or PrepareCondition
// compiles the new one.
void TDiredManipulator::SetCondition(const std::string& value) {
  FCondition = value;
  delete FConditionTree;
  FConditionTree = nullptr;
  FConditionCompiled = false;
}

// The manipulator takes the new limits as its child and frees the old ones. The early return
// matters: setting the same object again would otherwise free it and then add it back.
void TDiredManipulator::SetRectLimits(TRectEntity* value) {
  if (value == FRectLimits) return;
  if (FRectLimits) FreeElement(FRectLimits);
  FRectLimits = value;
  if (value) AddElement(value);
}

void TDiredManipulator::SetFiltrDruhu(TFiltrDruhuObjektu* value) {
  if (value == FFiltrDruhu) return;
  if (FFiltrDruhu) FreeElement(FFiltrDruhu);
  FFiltrDruhu = value;
  if (value) AddElement(value);
}

// FRectLimits and FFiltrDruhu are plain pointers to children, so they must be cleared when the
// child leaves, or the next limit or kind test would use a dead object.
void TDiredManipulator::ForgetChild(TElement* child) {
  if (child == FRectLimits) FRectLimits = nullptr;
  if (child == FFiltrDruhu) FFiltrDruhu = nullptr;
  TTool::ForgetChild(child);
}

// The message goes to the world's main tool, or to this object when there is no world or no main
// tool. Messages are processed at once, so handlers can run in the middle of a read.
void TDiredManipulator::SetProtocol(const std::string& text) {
  TWorld* world = World();
  TTechnology* main = world ? world->GetMainTool() : nullptr;
  (main ? static_cast<TElement*>(main) : this)->PostTextMsg(tm_AddToProtocol, text, main);
  ProcessMessages();
}

// Converts two opposite corners to the model and sorts them there, because system 1 negates the
// values: file values 100 and 200 become -100 and -200, and the smaller one turns into the larger.
// The order of the arguments therefore does not matter. Without limits everything passes.
bool TDiredManipulator::OKRectLimits(double ymin, double xmin, double ymax, double xmax) {
  if (!FRectLimits) return true;
  double x1, y1, x2, y2;
  const int cs = CoordinateSystem();
  DiredFileToModel(cs, TSour{ymin, xmin}, x1, y1);
  DiredFileToModel(cs, TSour{ymax, xmax}, x2, y2);
  return FRectLimits->IsOverRegion(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2),
                                   std::max(y1, y2));
}

bool TDiredManipulator::OKRectLimits(const TObdelnik& r) {
  return OKRectLimits(r.PH.Y, r.PH.X, r.LD.Y, r.LD.X);
}

// The corners are sorted as in OKRectLimits. The caller owns the new rectangle.
TRectangle* TDiredManipulator::GetRect(const TObdelnik& r) {
  double x1, y1, x2, y2;
  const int cs = CoordinateSystem();
  DiredFileToModel(cs, r.PH, x1, y1);
  DiredFileToModel(cs, r.LD, x2, y2);
  TDoubleRect rect;
  rect.MinX = std::min(x1, x2);
  rect.MinY = std::min(y1, y2);
  rect.MaxX = std::max(x1, x2);
  rect.MaxY = std::max(y1, y2);
  return new TRectangle(rect);
}

// Applies string items whose names start with "@" as properties of this object: an item "@MinSize"
// sets MinSize. A lone "@", other names and unknown properties are passed over.
void TDiredManipulator::SetProps(TEntity* props) {
  if (!props) return;
  for (int i = 0; i < props->Count(); ++i) {
    auto* item = As<TStringElement>(props->At(i));
    if (!item) continue;
    const std::string& name = item->GetName();
    if (name.size() < 2 || name[0] != '@') continue;
    const std::string property = name.substr(1, 255);
    if (HasPropertyByName(property)) SetPropertyStringByName(property, item->GetAsString());
  }
}

bool TDiredManipulator::OKFiltr(char letter, TElement* feature) {
  return !FFiltrDruhu || FFiltrDruhu->OKDruh(letter, feature);
}

// Compiles the condition ahead of reading by testing it with no feature. A condition that does not
// compile is reported to the protocol and gives false instead of an exception.
bool TDiredManipulator::PrepareCondition() {
  if (FCondition.empty() || FConditionCompiled) return true;
  try {
    OKCondition(nullptr);
    return true;
  } catch (const ENelpa& e) {
    SetProtocol(e.what());
    return false;
  }
}

// The condition is compiled on first use and kept until SetCondition changes it. A compile error
// is thrown again at each call, as the compiled flag stays unset; an error while testing one
// feature is only counted, and that feature passes.
bool TDiredManipulator::OKCondition(TElement* feature) {
  if (FCondition.empty()) return true;
  if (!FConditionCompiled) {
    try {
      FConditionTree = CompileCondition(FCondition);
    } catch (const ENelpa&) {
      throw ENelpa("Condition processing Error\r\n" + FCondition);
    }
    FConditionCompiled = true;
  }
  if (!feature || !FConditionTree) return true;
  try {
    FConditionTree->SetParamItem(0, feature);
    return FConditionTree->IsTrue();
  } catch (const ENelpa&) {
    ++FConditionErrors;
    return true;
  }
}

// ---- reader ---------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDireDReader, TDiredManipulator, "T_Dired") {
  using T = TDireDReader;
  b.Object<TRectEntity, &T::GetRegister, nullptr>("Register");
  b.Boolean<&T::GetUseMemory, &T::SetUseMemory>("UseMemory");
  b.Integer<&T::GetBarva, &T::SetBarva>("Barva", TOrdType::otSWord);
  b.Integer<&T::GetZnacka, &T::SetZnacka>("Znacka", TOrdType::otSWord);
}

// The block's register is looked up, or created under the block name, on first need and then
// remembered. The result is null without a block name or a root register, so callers have to test
// it.
TRectEntity* TDireDReader::GetRegister() {
  if (TRectEntity* reg = FRegister.Get()) return reg;
  if (FBlockName.empty()) return nullptr;
  if (TRegister* root = FindRegister())
    FRegister = root->GetAndCreateBlockRegister(FBlockName, "TDiredBlockRegister");
  return FRegister.Get();
}

// Counts whole records only: 1100 bytes of 103-byte records give 10, and the last 70 bytes are
// ignored. Without a file or a record size it is 0.
int32_t TDireDReader::GetSize() {
  if (!FHasFile || FRecordSize == 0) return 0;
  return static_cast<int32_t>(std::min<size_t>(FBytes.size() / FRecordSize, INT32_MAX));
}

// The whole file is loaded into FBytes. The old content is dropped first, so after a failure no
// record of the previous file can still be read.
bool TDireDReader::OpenFile() {
  FBytes.clear();
  FHasFile = false;
  FPosition = 0;
  if (FFileName.empty()) return false;
  FHasFile = ReadWholeFile(ResolvePath(FFileName), FBytes);
  return FHasFile;
}

void TDireDReader::SeekTo(int64_t index) { FPosition = index; }

// Gives a pointer into FBytes, valid only until the file is opened again, and null for an index
// outside the whole records. The reading position is not touched.
const uint8_t* TDireDReader::RecordAt(int64_t index) const {
  if (!FHasFile || FRecordSize == 0 || index < 0) return nullptr;
  const uint64_t count = FBytes.size() / FRecordSize;
  if (static_cast<uint64_t>(index) >= count) return nullptr;
  return reinterpret_cast<const uint8_t*>(FBytes.data()) + index * FRecordSize;
}

// Returns the record at FPosition and steps past it. At the end it returns null and the position
// stays, so further calls give null too. Progress is reported at positions divisible by
// FProgressModulo.
const uint8_t* TDireDReader::ReadIt() {
  const uint8_t* record = RecordAt(FPosition);
  if (record) {
    if (FProgressModulo > 0 && FPosition % FProgressModulo == 0) {
      SetProgress(static_cast<int32_t>(FPosition));
      ProcessMessages();
    }
    ++FPosition;
  }
  return record;
}

// Aims at about 40 progress steps, but never more often than every 50 records: 10000 records
// report every 250, while 500 records would give 12 and so report every 50.
void TDireDReader::StartGauge() {
  const int32_t size = GetSize();
  FProgressModulo = std::max(size / 40, 50);
  StartProgress(ClassName() + " (" + FFileName + ") ", 0, size);
}

void TDireDReader::EndGauge() {
  EndProgress();
  ProcessMessages();
}

TElement* TDireDReader::registeredObject(char letter, int32_t number) {
  auto* reg = As<TBlockRegister>(GetRegister());
  return reg ? reg->GetObject(letter, number) : nullptr;
}

// Unlike registeredObject, this asks only a register already found and does not create one.
TGeometryElement* TDireDReader::KnownObject(char letter, int32_t number) {
  auto* reg = As<TBlockRegister>(FRegister.Get());
  return reg ? reg->KnownObject(letter, number) : nullptr;
}

char TDireDReader::registerObject(TElement* feature) {
  return registerObject(As<TBlockRegister>(GetRegister()), feature);
}

// Returns the letter the feature was filed under, or 0 when there is no register, the feature is
// no geometry element or the register did not accept it.
char TDireDReader::registerObject(TBlockRegister* reg, TElement* feature) {
  auto* geometryFeature = reg ? As<TGeometryElement>(feature) : nullptr;
  if (!geometryFeature) return 0;
  const char letter = ObjectTypeChar(geometryFeature);
  return reg->RegisterFeature(geometryFeature, letter) ? letter : 0;
}

// ---- object reader --------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDireDObjectReader, TDireDReader, "T_Dired") {}

std::string TDireDObjectReader::JoinBlockPath(const std::string& block, const char* file) {
  return IncludePathDelimiter(block) + file;
}

// Sets up the reader for one block. The record size and file name come from the derived class and
// must be in place before reading, as a record size of 0 means no records. An ENelpa on opening
// leaves an empty reader, so callers see GetSize 0 rather than an exception.
void TDireDObjectReader::CreateBlockWCS(const std::string& blockDirectory, TWCS* wcs) {
  SetWCS(wcs);
  SetRecordSize();
  FFileName = JoinBlockPath(blockDirectory, GetFileName().c_str());
  FBlockName = blockDirectory;
  FUseMemory = false;
  try {
    OpenFile();
  } catch (const ENelpa&) {
    FHasFile = false;
    FBytes.clear();
  }
}

void TDireDObjectReader::NewObject(TElement* feature) {
  if (OnNewObject) OnNewObject(feature);
}

// ---- coordinates ----------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDiredCoordReader, TDireDObjectReader, "T_Dired") {}

void TDiredCoordReader::SetRecordSize() { FRecordSize = TSour::Size; }
std::string TDiredCoordReader::GetFileName() { return kDiredCrdFile; }

// Random access that leaves the reading position alone; false leaves x and y unchanged.
bool TDiredCoordReader::CoordAt(int64_t index, double& x, double& y) {
  const uint8_t* record = RecordAt(index);
  if (!record) return false;
  TSour s;
  ReadRecord(record, s);
  DiredFileToModel(CoordinateSystem(), s, x, y);
  return true;
}

// Reads the vertex at the current position and moves on. The caller owns the result; null means
// the end of the file.
TCoordinate* TDiredCoordReader::ReadCoord() {
  const uint8_t* record = ReadIt();
  if (!record) return nullptr;
  TSour s;
  ReadRecord(record, s);
  double x, y;
  DiredFileToModel(CoordinateSystem(), s, x, y);
  auto* c = new T2DCoordinate(x, y);
  c->SetCS(static_cast<uint8_t>(CoordinateSystem()));
  return c;
}

// ---- lines ----------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDiredLinReader, TDireDObjectReader, "T_Dired") {}

TDiredLinReader::~TDiredLinReader() { delete FCoordReader; }

void TDiredLinReader::SetRecordSize() { FRecordSize = TLin::Size; }
std::string TDiredLinReader::GetFileName() { return kDiredLinFile; }

// The base call comes first because the vertex reader is opened with the block name and coordinate
// system it stores.
void TDiredLinReader::CreateBlockWCS(const std::string& blockDirectory, TWCS* wcs) {
  TDireDObjectReader::CreateBlockWCS(blockDirectory, wcs);
  CreateCoordReader();
}

void TDiredLinReader::CreateCoordReader() {
  delete FCoordReader;
  FCoordReader = new TDiredCoordReader;
  FCoordReader->CreateBlockWCS(FBlockName, GetWCS());
}

bool TDiredLinReader::ReadDiredLin(int64_t position, TLin& lin) {
  const uint8_t* record = RecordAt(position);
  if (!record) return false;
  ReadRecord(record, lin);
  return true;
}

// Follows a link to the line's record, since a line's number serves as its index. Links of 0 or
// less, past the file or to a deleted line end the walk: with 10 records, links 1 to 9 can be
// followed. The outputs change only on success.
bool TDiredLinReader::nextLine(int32_t koho, bool zaruku, TLin& dalsiLinie, bool& dalsiLevaStrana) {
  if (koho <= 0 || koho >= GetSize()) return false;
  TLin next;
  if (!ReadDiredLin(koho, next)) return false;
  if (next.Atributy & lnZrusenaL) return false;
  dalsiLinie = next;
  dalsiLevaStrana = zaruku;
  return true;
}

// Walking on the left side leaves the line at its end, through the left links; on the right side
// it leaves at the beginning, through the right links. The link's flag tells on which side the
// next line is walked.
bool TDiredLinReader::OKVratDalsiLiniiVpravo(TLin& linie, bool levaStrana, TLin& dalsiLinie,
                                             bool& dalsiLevaStrana) {
  const TKohoZaco link = levaStrana ? linie.DrziSe.Levou.Nohou : linie.DrziSe.Pravou.Rukou;
  return nextLine(link.Koho, link.Zaruku, dalsiLinie, dalsiLevaStrana);
}

// The mirror of OKVratDalsiLiniiVpravo: it takes the link that method would take for the other
// side.
bool TDiredLinReader::OKVratDalsiLiniiVlevo(TLin& linie, bool levaStrana, TLin& dalsiLinie,
                                            bool& dalsiLevaStrana) {
  const TKohoZaco link = levaStrana ? linie.DrziSe.Pravou.Rukou : linie.DrziSe.Levou.Nohou;
  return nextLine(link.Koho, link.Zaruku, dalsiLinie, dalsiLevaStrana);
}

// Reads the next line. Record 0 is stepped over and never gives a line. Null also stands for a
// line that was left out or dropped, so a loop must count by GetSize and not stop at the first
// null.
TElement* TDiredLinReader::ReadLin(bool* filed) {
  if (filed) *filed = false;
  const int64_t index = FPosition;
  const uint8_t* record = ReadIt();
  if (!record || index == 0) return nullptr;
  return makeLin(index, record, nullptr, filed);
}

// Moves the reading position to just past the index, so a sequential ReadLin afterwards goes on
// from there. A head passed in must belong to the same record, because its number and attributes
// are used in place of the record's.
TElement* TDiredLinReader::ReadLinAt(int64_t index, const TLinLinks* head, bool* filed) {
  if (filed) *filed = false;
  SeekTo(index);
  const uint8_t* record = ReadIt();
  if (!record || index == 0) return nullptr;
  return makeLin(index, record, head, filed);
}

// Deleted lines, curves and circles are left out by their attribute bits alone; the rectangle's
// four reals are decoded only when limits are set.
bool TDiredLinReader::leftOut(const uint8_t* record, const TLinLinks& head) {
  if (head.Atributy & (lnZrusenaL | lnKrivka | lnKruznice)) return true;
  if (!FRectLimits) return false;
  TObdelnik rect;
  ReadLinRectangle(record, rect);
  return !OKRectLimits(rect);
}

// Builds the polyline of one record and fills lin along the way. The caller owns the line; null
// means a bad vertex range or fewer than two vertices. The rectangle in lin belongs to this record
// only when FMinSize is above 0, as otherwise it is not read.
TPolyLineElement* TDiredLinReader::makeGeometry(int64_t index, const uint8_t* record, TLin& lin) {
  ReadLinWithoutRectangle(record, lin);
  // The record's rectangle is read for a least size alone: no size (nor a
  // NaN) is below a least size of 0 or less.
  bool small = false;
  if (FMinSize > 0) {
    ReadLinRectangle(record, lin.OpsanyObdelnik);
    const TObdelnik& r = lin.OpsanyObdelnik;
    small = FMinSize > std::max(std::fabs(r.PH.Y - r.LD.Y), std::fabs(r.PH.X - r.LD.X));
  }
  const int64_t coordCount = FCoordReader ? FCoordReader->GetSize() : 0;
  // The vertex range must lie inside TN.CRD; a line that points outside it is
  // dropped with a message naming the file and the record.
  if (lin.PrvniSour < 0 || lin.PrvniSour >= coordCount || lin.PosledniSour < 0 ||
      lin.PosledniSour >= coordCount) {
    SetProtocol(" Lin reader error CISLO: " + std::to_string(lin.Cislo) + " invalid Coordinate (" +
                FFileName + ", záznam " + std::to_string(index) + ")");
    return nullptr;
  }
  // The line is built before a feature takes it, its vertex list made for
  // the count the record gives.
  auto* line = new TPolyLineElement;
  const int cs = CoordinateSystem();
  // The range lies inside TN.CRD (checked above): the records are decoded
  // straight, in the block's system found once for the line, and the
  // vertices added a batch at a time.
  constexpr int kBatch = 64;
  double xy[2 * kBatch];
  int pending = 0;
  // Hands the collected pairs to the line and empties the buffer. 150 vertices go over as 64, 64
  // and, by the call after the loop, 22.
  auto flush = [&] {
    line->AddVerticesXY(xy, pending, static_cast<uint8_t>(cs));
    pending = 0;
  };
  // The range check has already shown that TN.CRD holds at least one record, so neither the reader
  // nor this pointer is null.
  const uint8_t* coords = FCoordReader->RecordAt(0);
  auto addVertex = [&](int64_t k) {
    TSour s;
    ReadRecord(coords + k * TSour::Size, s);
    DiredFileToModel(cs, s, xy[2 * pending], xy[2 * pending + 1]);
    if (++pending == kBatch) flush();
  };
  // A line smaller than the least size keeps just its two end vertices: with FMinSize 5, a
  // rectangle of 3 by 4 has a longer side of 4 and counts as small.
  if (small) {
    line->ReserveElements(2);
    addVertex(lin.PrvniSour);
    addVertex(lin.PosledniSour);
  } else {
    // Both ends are included, so vertices 10 to 14 reserve 5. The subtraction is done in 64 bits
    // so that it cannot overflow. A reversed range reserves nothing, adds no vertices and is
    // dropped below.
    if (lin.PosledniSour >= lin.PrvniSour)
      line->ReserveElements(static_cast<int>(int64_t(lin.PosledniSour) - lin.PrvniSour + 1));
    for (int64_t k = lin.PrvniSour; k <= lin.PosledniSour; ++k) addVertex(k);
  }
  flush();
  if (line->GetCoordsCount() < 2) {
    delete line;
    return nullptr;
  }
  double rx, ry;
  DiredFileToModel(cs, lin.PolohaSymbolu.Sour, rx, ry);
  line->SetAbsRef(rx, ry);
  line->SetAngle(lin.PolohaSymbolu.UhelKolmice);
  return line;
}

// A shortcut that gives bare geometry without a feature. False means the shortcut does not apply
// and ReadLinAt must be used; true with a null line means the record gives no line. It applies
// only when nobody needs the feature: no filters, no OnNewObject handler and a number the register
// does not file. The caller owns the line.
bool TDiredLinReader::ReadUnfiledGeometryAt(int64_t index, const TLinLinks* head,
                                            TPolyLineElement*& line) {
  line = nullptr;
  if (!head || Filters() || OnNewObject || TObjectRegister::FilesNumber(head->Cislo)) return false;
  // A line filed under the number anyway (by a script) is answered by ReadLinAt.
  auto* reg = As<TBlockRegister>(GetRegister());
  if (reg && reg->GetObject('L', head->Cislo)) return false;
  SeekTo(index);
  const uint8_t* record = ReadIt();
  if (!record || index == 0 || leftOut(record, *head)) return true;
  line = makeGeometry(index, record, FLin);
  // The register's rectangle takes in the line as filing its feature would.
  if (line && reg) reg->GetRect()->UpdateByRectangle(line->GetRect());
  return true;
}

// The common path of ReadLin and ReadLinAt: left-out lines first, then the line already filed,
// then a new feature. filed tells the caller that the result stands in the register under its
// number.
TElement* TDiredLinReader::makeLin(int64_t index, const uint8_t* record, const TLinLinks* known,
                                   bool* filed) {
  if (filed) *filed = false;
  // A line filed already is found by its number and attributes: the rest of
  // the record is decoded only for the rectangle limit and for a new line.
  TLinLinks decoded;
  if (!known) ReadLinNumber(record, decoded.Cislo, decoded.Atributy);
  const TLinLinks& head = known ? *known : decoded;
  if (leftOut(record, head)) return nullptr;

  // The block register, found once for the line: nothing between the
  // lookup and the filing below can free it.
  auto* reg = As<TBlockRegister>(GetRegister());
  if (TElement* found = reg ? reg->GetObject('L', head.Cislo) : nullptr) {
    // A filed line is tested again, as the filter or condition may have changed since it was made.
    // It does not reach OnNewObject a second time.
    if (!OKFiltr('L', found) || !OKCondition(found)) return nullptr;
    if (FForcedBarva) found->SetPropertyStringByName("Barva", std::to_string(FBarva));
    if (FForcedZnacka) found->SetPropertyStringByName("Znacka", std::to_string(FZnacka));
    if (filed) *filed = true;
    return found;
  }

  TLin& lin = FLin;
  TPolyLineElement* line = makeGeometry(index, record, lin);
  if (!line) return nullptr;
  auto* feature = new TDiredLineElement;
  feature->SetGeometry(line);
  feature->FCislo = lin.Cislo;
  feature->FDruh = lin.Druh;
  feature->FBarva = FForcedBarva ? FBarva : lin.Barva;
  feature->FZnacka = FForcedZnacka ? FZnacka : lin.Znacka;
  feature->FPresnost = lin.Presnost;
  feature->FSymbol = lin.Symbol;
  feature->FLeftArea = lin.LevaPlocha;
  feature->FRightArea = lin.PravaPlocha;
  feature->DrziSe = lin.DrziSe;
  feature->Update();
  // Filing comes before the filter and condition, so a refused feature may already have an owner.
  // Only one without owners may be deleted below; deleting another would leave its owner with a
  // dead pointer.
  const bool headsSlot = registerObject(reg, feature) == 'L';
  if (!OKFiltr('L', feature) || !OKCondition(feature)) {
    if (feature->GetOwnersCount() == 0) delete feature;
    return nullptr;
  }
  if (filed) *filed = headsSlot;
  NewObject(feature);
  return feature;
}

// Makes a point for the symbol a line carries, with the line's number and kind, which is why the
// filter is asked with 'L'. The full record is read because the rectangle is needed here.
TElement* TDiredLinReader::ReadLineSymbol() {
  const int64_t index = FPosition;
  const uint8_t* record = ReadIt();
  if (!record || index == 0) return nullptr;
  TLin lin;
  ReadRecord(record, lin);
  if (lin.Atributy & lnZrusenaL) return nullptr;
  if (!OKRectLimits(lin.OpsanyObdelnik)) return nullptr;
  // Only symbol codes from 1000 up become points: 999 gives nothing.
  if (lin.Symbol < 1000) return nullptr;
  auto* feature = new TDiredPointElement;
  auto* point = new TPointElement;
  feature->SetGeometry(point);
  const double x = -lin.PolohaSymbolu.Sour.Y, y = -lin.PolohaSymbolu.Sour.X;
  point->SetX(x);
  point->SetY(y);
  // Turns the stored perpendicular angle by a quarter turn, so an angle of 0 gives about 1.5708
  // radians.
  point->SetAngle(lin.PolohaSymbolu.UhelKolmice + 1.5707963267948966);
  feature->FCislo = lin.Cislo;
  feature->FDruh = lin.Druh;
  feature->FBarva = lin.Barva;
  feature->FPresnost = lin.Presnost;
  feature->FZnacka = lin.Symbol;
  feature->Update();
  // The feature was not put into the register, so a refused one can be deleted without asking for
  // owners.
  if (!OKFiltr('L', feature)) {
    delete feature;
    return nullptr;
  }
  NewObject(feature);
  return feature;
}

// ---- points ---------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDiredPointReader, TDireDObjectReader, "T_Dired") {}

void TDiredPointReader::SetRecordSize() { FRecordSize = TBod::Size; }
std::string TDiredPointReader::GetFileName() { return kDiredPntFile; }

// Gives the point already filed under the number if there is one, else a new feature. As with
// lines, record 0 is skipped and null does not mean the end of the file.
TElement* TDiredPointReader::ReadPoint() {
  const int64_t index = FPosition;
  const uint8_t* record = ReadIt();
  if (!record || index == 0) return nullptr;
  TBod bod;
  ReadRecord(record, bod);
  // Deleted points go before the range test, so they cause no message in the protocol.
  if (bod.Atributy & 1) return nullptr;
  if (!IsDiredPointInRange(bod.Sour)) {
    SetProtocol("Bod.c." + std::to_string(bod.Cislo) + " je mimo rozsah");
    return nullptr;
  }
  if (TElement* found = registeredObject('B', bod.Cislo))
    return OKFiltr('B', found) && OKCondition(found) ? found : nullptr;

  auto* feature = new TDiredPointElement;
  auto* point = new TPointElement;
  feature->SetGeometry(point);
  const double x = -bod.Sour.Y, y = -bod.Sour.X;
  point->SetX(x);
  point->SetY(y);
  point->SetAngle(bod.Uhel);
  feature->FCislo = bod.Cislo;
  feature->FDruh = bod.Druh;
  feature->FBarva = FForcedBarva ? FBarva : bod.Barva;
  feature->FZnacka = FForcedZnacka ? FZnacka : bod.Znacka;
  feature->FPresnost = bod.Presnost;
  feature->Update();
  registerObject(feature);
  if (!OKFiltr('B', feature) || !OKCondition(feature)) {
    if (feature->GetOwnersCount() == 0) delete feature;
    return nullptr;
  }
  NewObject(feature);
  return feature;
}

// ---- texts ----------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDiredTextReader, TDireDObjectReader, "T_Dired") {}

void TDiredTextReader::SetRecordSize() { FRecordSize = TTxt::Size; }
std::string TDiredTextReader::GetFileName() { return kDiredTbxFile; }

// The sentences are loaded only when TN.TBX was opened, so a block without texts needs no TN.TTX.
// With TN.TBX present, a missing TN.TTX raises EInOutError to the caller.
void TDiredTextReader::CreateBlockWCS(const std::string& blockDirectory, TWCS* wcs) {
  TDireDObjectReader::CreateBlockWCS(blockDirectory, wcs);
  if (FHasFile) OpenTTX();
}

void TDiredTextReader::OpenTTX() {
  const std::string path = JoinBlockPath(FBlockName, kDiredTtxFile);
  std::string bytes;
  if (!ReadWholeFile(ResolvePath(path), bytes)) throw EInOutError(2, "Soubor nenalezen: " + path);
  FLines = ParseDiredTextLines(bytes);
}

// Joins a placement with the sentence of the same index. Unlike lines and points, record 0 is a
// text like the others. The line of TN.TTX is found by position, not by number, so skipped records
// must still count.
TElement* TDiredTextReader::ReadText(int64_t& aIndex) {
  const int64_t index = FPosition;
  const uint8_t* record = ReadIt();
  if (!record) return nullptr;
  TTxt txt;
  ReadRecord(record, txt);
  if (txt.TextAtrib & kTextZrusenT) return nullptr;
  // Each text needs its line of TN.TTX; a text without one is dropped.
  if (index < 0 || static_cast<uint64_t>(index) >= FLines.size()) {
    SetProtocol("Text c." + std::to_string(txt.Cislo) + " nema radek v " +
                JoinBlockPath(FBlockName, kDiredTtxFile) + " (" + FFileName + ", záznam " +
                std::to_string(index) + ")");
    return nullptr;
  }
  int32_t cislo = txt.Cislo;
  // The caller's aIndex decides the number: with aIndex 5 and a stored number 7 the text becomes 5
  // and aIndex is set to -1 to report the difference. When they agree aIndex stays as it was.
  if (cislo != aIndex) {
    cislo = static_cast<int32_t>(std::clamp<int64_t>(aIndex, INT32_MIN, INT32_MAX));
    aIndex = -1;
  }
  if (TElement* found = registeredObject('T', cislo))
    return OKFiltr('T', found) && OKCondition(found) ? found : nullptr;

  auto* feature = new TDiredTextElement;
  auto* text = new TTextElement;
  feature->SetGeometry(text);
  feature->FCislo = cislo;
  feature->FDruh = txt.Druh;
  feature->FTextAtrib = txt.TextAtrib;
  feature->FBarva = FForcedBarva ? FBarva : txt.Barva;
  feature->FZnacka = FForcedZnacka ? FZnacka : txt.Znacka;
  feature->FTextMode = txt.TextMode;
  feature->FDiredFont = txt.DiredFont;
  feature->FHeight = txt.Height;
  feature->FWidthCoef = txt.WidthCoef;
  feature->FDirection = txt.Direction;
  feature->FDistance = txt.Distance;
  // The file holds degrees and the feature takes radians: 10 becomes about 0.1745. Slopes of one
  // degree or less either way count as upright.
  feature->FSlope = std::fabs(txt.Slope) > 1 ? txt.Slope * M_PI / 180 : 0;
  feature->FCodePage = CodePage;
  double x, y;
  DiredFileToModel(CoordinateSystem(), txt.Sour, x, y);
  auto* start = new T2DCoordinate(x, y);
  feature->SetStartPoint(start);
  text->SetX(x);
  text->SetY(y);
  text->SetText(FLines[static_cast<size_t>(index)]);
  feature->Update();
  registerObject(feature);
  if (!OKFiltr('T', feature)) {
    if (feature->GetOwnersCount() == 0) delete feature;
    return nullptr;
  }
  return feature;
}

void RegisterDiredReaderClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TFiltrDruhuObjektu::StaticClass());
  RegisterElementClass(&TDiredManipulator::StaticClass());
  RegisterElementClass(&TDireDReader::StaticClass());
  RegisterElementClass(&TDireDObjectReader::StaticClass());
  RegisterElementClass(&TDiredCoordReader::StaticClass());
  RegisterElementClass(&TDiredLinReader::StaticClass());
  RegisterElementClass(&TDiredPointReader::StaticClass());
  RegisterElementClass(&TDiredTextReader::StaticClass());
}

} // namespace kuv
