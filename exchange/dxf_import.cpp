// Import of text DXF files into DireD lines.
#include "exchange/dxf_import.h"

#include "exchange/dired_elements.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/technologies.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/code_pages.h"
#include "platform/locale_text.h"
#include "platform/paths.h"
#include "platform/ui_service.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kuv {

namespace {

constexpr double kDxfTwoPi = 2 * std::numbers::pi;

// Returns a view into the same bytes, so the result lives no longer than its source. The carriage
// return is among the blanks because lines are split at the newline alone, which leaves it at the
// end of each CRLF line.
std::string_view dxfTrimmed(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\0' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Clamps instead of failing. A radius below 0.0025 makes ReadArc ask for the arc cosine of
// something under -1 and get pi, and a ratio that rounds to 1, or is no number, gives 0.
double dxfArcCos(double x) {
  if (!(x < 1)) return 0;
  if (x <= -1) return std::numbers::pi;
  return std::acos(x);
}

// Degrees to radians in [0, 2 pi).
double dxfDegreesToRadians(double degrees) {
  // fmod keeps the sign, so a negative angle needs one more turn: 450 degrees give pi/2, while -90
  // give -pi/2 and then 3 pi/2.
  double a = std::fmod(degrees * std::numbers::pi / 180, kDxfTwoPi);
  if (a < 0) a += kDxfTwoPi;
  return std::isfinite(a) ? a : 0;
}

using TXY = TDxfXY;

// The new feature belongs to the caller until addFeature takes it. The pair druh and barva tells
// the sources apart: 1 and 13 for LINE, 1 and 11 for both polylines, 2 and 9 for arcs, 3 and 8 for
// circles, 5 and 11 for lines copied by INSERT.
TDiredLineElement* newDxfLine(int16_t druh, int16_t barva, const std::vector<TXY>& vertices) {
  auto* feature = new TDiredLineElement;
  auto* line = new TPolyLineElement;
  line->ReserveElements(static_cast<int>(vertices.size()));
  for (const TXY& v : vertices) line->AddXY(v.X, v.Y);
  feature->SetGeometry(line);
  feature->FDruh = druh;
  feature->FBarva = barva;
  feature->FZnacka = 0;
  line->CalculateLabelProps();
  return feature;
}

// A closed polyline gets its first vertex again, unless its last vertex
// already is the first one (a second closing vertex would be a null edge).
void closeDxfRing(int flags, std::vector<TXY>& v) {
  // Bit 1 of the polyline's group 70 means closed. A closed square given by four vertices leaves
  // here with five.
  if (!(flags & 1) || v.size() < 2) return;
  if (v.back().X == v.front().X && v.back().Y == v.front().Y) return;
  v.push_back(v.front());
}

// The end of the file inside an entity.
class EDxfEnd {};

} // namespace

KUV_IMPLEMENT_CLASS(TDxfImport, TTool, "t_DxfImp") {
  using T = TDxfImport;
  b.String<&T::GetFileName, &T::SetFileName>("FileName");
  b.Object<TEntity, &T::GetLines, &T::SetLines>("Lines").Stored(false);
}

// FBlocks and FEntities are plain pointers to children, so they must be cleared when the child
// goes. The next GetBlocks or GetEntities then makes a new container.
void TDxfImport::ForgetChild(TElement* child) {
  if (child == FBlocks) FBlocks = nullptr;
  if (child == FEntities) FEntities = nullptr;
  TTool::ForgetChild(child);
}

TOwnerEntity* TDxfImport::GetBlocks() {
  if (!FBlocks) {
    FBlocks = new TOwnerEntity;
    FBlocks->SetName("BLOCKS");
    AddElement(FBlocks);
  }
  return FBlocks;
}

TOwnerEntity* TDxfImport::GetEntities() {
  if (!FEntities) {
    FEntities = new TOwnerEntity;
    FEntities->SetName("ENTITIES");
    AddElement(FEntities);
  }
  return FEntities;
}

// Sends the message to the world's main tool, or to this import when there is none. Messages are
// processed here, so handlers may run and change the model in the middle of reading. Callers must
// not count on a plain element pointer staying valid across this call.
void TDxfImport::text(const std::string& message) {
  TWorld* world = World();
  TTechnology* main = world ? world->GetMainTool() : nullptr;
  (main ? static_cast<TElement*>(main) : this)->PostTextMsg(tm_AddToProtocol, message, main);
  ProcessMessages();
}

// A negative line means the line read last. Entity readers pass the line on which their entity
// began.
std::string TDxfImport::location(int64_t line) const {
  return "(" + FFileName + ", řádek " + std::to_string(line < 0 ? FLineNo : line) + ")";
}

// Each enclosing reader calls this as it unwinds at the end of the file, but only the innermost
// one is reported. A file cut inside a LINE of a block names the LINE, not the block and section
// as well.
void TDxfImport::endInside(const std::string& what) {
  if (FEofReported) return;
  FEofReported = true;
  text("DXF: soubor končí uvnitř " + what + " " + location());
}

// Does not return. The exception skips the readers in between, so their endInside messages are not
// added to this one. ReadBlock catches it to finish its block and throws it on to DoIt.
void TDxfImport::endAtBound(const char* what, int64_t bound, const char* unit, int64_t line) {
  text(std::string("DXF: ") + what + " mají přes " + std::to_string(bound) + " " + unit +
       ", čtení končí " + location(line));
  FEof = true;
  throw EDxfEnd();
}

// Reads the longest numeric start of the value and ignores what follows, so "12abc" gives 12. Text
// without a number, an overflow and an infinity all give 0. The plus sign is removed first because
// from_chars does not accept it.
double TDxfImport::number() const {
  std::string_view s = FValue;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || !std::isfinite(v)) return 0;
  return v;
}

// Reads one DXF group, which is a line with the code and a line with the value. Except for code 0,
// FValue is a view into FBytes and lasts only until the next group is read, so a reader that needs
// it longer must copy it.
bool TDxfImport::ReadGroupValue() {
  auto readLine = [this](std::string_view& line) {
    size_t end;
    // The search starts again after each fill, because fill moves the unread bytes to the front
    // and resets FPos. When nothing more can be read, the rest counts as a last line without a
    // newline.
    while ((end = FBytes.find('\n', FPos)) == std::string::npos)
      if (!fill()) break;
    if (FPos >= FBytes.size()) return false;
    const size_t stop = end == std::string::npos ? FBytes.size() : end;
    line = std::string_view(FBytes).substr(FPos, stop - FPos);
    FPos = end == std::string::npos ? FBytes.size() : end + 1;
    ++FLineNo;
    return true;
  };
  std::string_view line;
  if (!readLine(line)) {
    FEof = true;
    FCode = -1;
    FValue = {};
    return false;
  }
  line = dxfTrimmed(line);
  // The code must be parsed before the value line is read, since that read may refill the buffer
  // and leave this view dangling. The whole line has to be a number: "10" gives 10, "10x" gives
  // -1, which no reader handles.
  int code = -1;
  const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), code);
  FCode = ec == std::errc() && end == line.data() + line.size() ? code : -1;
  if (!readLine(line)) {
    FEof = true;
    FValue = {};
    return false;
  }
  line = dxfTrimmed(line);
  if (FCode == 0) {
    // Names under code 0 are upper-cased in a buffer of their own, so that every later comparison
    // can be exact.
    FUpper.assign(line.data(), line.size());
    for (char& c : FUpper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    FValue = FUpper;
  } else {
    FValue = line;
  }
  // FBase counts the bytes already dropped from the buffer, so FBase + FPos is the position in the
  // file.
  if (FBase + FPos - FLastProgress >= FProgressStep) {
    FLastProgress = FBase + FPos;
    SetProgress(static_cast<int32_t>(std::min<uint64_t>(FLastProgress, INT32_MAX)));
    ProcessMessages();
  }
  return true;
}

// Drops the bytes already read and appends up to 1 MiB, so memory stays near one chunk plus an
// unfinished line whatever the file size. It invalidates every view into FBytes. A read error
// other than an interrupted call is treated as the end of the file.
bool TDxfImport::fill() {
  if (FFileEnd || FFile < 0) return false;
  constexpr size_t kChunk = size_t(1) << 20;
  FBytes.erase(0, FPos);
  FBase += FPos;
  FPos = 0;
  const size_t kept = FBytes.size();
  FBytes.resize(kept + kChunk);
  ssize_t n;
  do {
    n = ::read(FFile, FBytes.data() + kept, kChunk);
  } while (n < 0 && errno == EINTR);
  FBytes.resize(kept + static_cast<size_t>(std::max<ssize_t>(n, 0)));
  if (n <= 0) FFileEnd = true;
  return n > 0;
}

void TDxfImport::closeFile() {
  if (FFile >= 0) ::close(FFile);
  FFile = -1;
  FBytes.clear();
  FBytes.shrink_to_fit();
}

TDxfImport::~TDxfImport() { closeFile(); }

// Gives one group of look-ahead. A reader that meets the code 0 of the following entity sets
// FPending and returns. The next call then delivers that same group again, still held in FCode and
// FValue, instead of reading on.
bool TDxfImport::next() {
  if (FPending) {
    FPending = false;
    return !FEof;
  }
  return ReadGroupValue();
}

// Also true at the end of the file, so that loops stop there. A caller that has to report a cut
// file must test FEof first.
bool TDxfImport::EndOfSection() const { return FEof || (FCode == 0 && FValue == "ENDSEC"); }
bool TDxfImport::EndOfTable() const { return FEof || (FCode == 0 && FValue == "ENDTAB"); }

// Checks the file and the target, resets the state of the previous run, sets the bounds and then
// reads section after section. Lines made before a bound or the end of the file stops the reading
// stay in the target.
void TDxfImport::DoIt() {
  TTool::DoIt();
  std::error_code ec;
  const std::string path = ResolvePath(FFileName);
  if (FFileName.empty() || !std::filesystem::is_regular_file(path, ec)) {
    UI().ShowMessage("Soubor \"" + FFileName + "\" neexistuje");
    return;
  }
  if (!FLines.Get()) {
    UI().ShowMessage("LINES není definováno!");
    return;
  }
  FFile = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info;
  if (FFile < 0 || ::fstat(FFile, &info) != 0) {
    closeFile();
    UI().ShowMessage("Soubor \"" + FFileName + "\" nelze číst");
    return;
  }
  FBytes.clear();
  FPos = 0;
  FBase = 0;
  FFileEnd = false;
  static constexpr std::string_view kBinary = "AutoCAD Binary DXF";
  // A single read may return less than the signature needs, so filling goes on until there are
  // enough bytes or the file ends. Nothing is consumed, so a text file is then read from its first
  // byte.
  while (FBytes.size() < kBinary.size() && fill()) {
  }
  if (std::string_view(FBytes).substr(0, kBinary.size()) == kBinary) {
    closeFile();
    UI().ShowMessage("DXF: soubor \"" + FFileName + "\" je binární DXF, čte se jen textový DXF");
    return;
  }
  FLineNo = 0;
  FCode = -1;
  FValue = {};
  FEof = FPending = FEofReported = false;
  FInsertVertices = FInsertFeatures = FArcVertices = 0;
  FBlockBases.clear();
  FEntityNames.clear();
  FActual = FLines.Get();
  const auto size = static_cast<uint64_t>(info.st_size);
  // A file smaller than FBoundBaseBytes is counted as that many bytes, so short files are not held
  // to tiny bounds.
  const double counted = static_cast<double>(
      std::max<uint64_t>(size, static_cast<uint64_t>(std::max<int64_t>(FBoundBaseBytes, 0))));
  // The share of the file, as a whole number within the outer bound (a
  // ratio that is no number leaves the outer bound).
  auto share = [counted](int64_t outer, double perByte) {
    // With an outer bound of 1000 and 0.5 per byte, 300 counted bytes give 150 and 5000 give 1000.
    // The comparison is made in double before the cast, because converting a value too large for
    // int64_t is undefined.
    const double bound = std::floor(counted * perByte);
    return bound >= 0 && bound < static_cast<double>(outer) ? static_cast<int64_t>(bound) : outer;
  };
  FInsertVerticesBound = share(FMaxInsertVertices, FInsertVerticesPerByte);
  FInsertFeaturesBound = share(FMaxInsertFeatures, FInsertFeaturesPerByte);
  FArcVerticesBound = share(FMaxArcVertices, FArcVerticesPerByte);
  FProgressStep = std::max<size_t>(size / 50, 1);
  FLastProgress = 0;
  StartProgress("DXF Import: " + FFileName, 0,
                static_cast<int32_t>(std::min<uint64_t>(size, INT32_MAX)));
  try {
    // Groups outside a section are skipped, including an ENDSEC that an inner reader left pending.
    while (!FEof && next())
      if (FCode == 0 && FValue == "SECTION") ReadSection();
  } catch (const EDxfEnd&) {
  }
  // FValue may point into the buffer that closeFile releases, so it is cleared first.
  FValue = {};
  closeFile();
  EndProgress();
  ProcessMessages();
}

// The first group 2 names the section. Later ones belong to its contents, which is why named is
// kept. A section without a reader of its own is passed over group by group until its ENDSEC.
void TDxfImport::ReadSection() {
  bool named = false;
  while (next()) {
    if (EndOfSection()) return;
    if (FCode == 2 && !named) {
      named = true;
      const std::string name = AsciiUpperCase(FValue);
      text("SECTION: " + name);
      if (name == "TABLES")
        ReadTABLES();
      else if (name == "ENTITIES")
        ReadENTITIES();
      else if (name == "BLOCKS")
        ReadBlocks();
      if (FEof) break;
      // The section's reader returns with ENDSEC as the current group. Without this test the loop
      // would read past it and into the next section.
      if (EndOfSection()) return;
    }
  }
  endInside("sekce");
}

// Calls the reader for each code 0 group with the given name and skips everything between. The
// tests are repeated after the call because the reader may have stopped at ENDSEC or at the end of
// the file.
void TDxfImport::readItems(std::string_view item, void (TDxfImport::*reader)(),
                           const char* section) {
  while (next()) {
    if (EndOfSection()) return;
    if (FCode == 0 && FValue == item) (this->*reader)();
    if (FEof) break;
    if (EndOfSection()) return;
  }
  endInside(std::string("sekce ") + section);
}

void TDxfImport::ReadTABLES() { readItems("TABLE", &TDxfImport::ReadTable, "TABLES"); }

// An ENDSEC met before ENDTAB ends the table and the section together. It is marked pending so
// that the callers still see it.
void TDxfImport::ReadTable() {
  bool named = false;
  while (next()) {
    if (EndOfTable() || EndOfSection()) {
      if (EndOfSection()) FPending = true;
      return;
    }
    if (FCode == 2 && !named) {
      named = true;
      const std::string name = AsciiUpperCase(FValue);
      text("   Table: " + name);
      if (name == "LTYPE")
        ReadLTYPE();
      else if (name == "LAYER")
        ReadLAYER();
      if (FEof) break;
      if (EndOfTable()) return;
      if (EndOfSection()) {
        FPending = true;
        return;
      }
    }
  }
  endInside("tabulky");
}

// Only reports the line types; nothing is stored. The message is sent at group 3, so the name in
// group 2 must come before it. Returns with ENDTAB or ENDSEC current, which ReadTable tests next.
void TDxfImport::ReadLTYPE() {
  std::string name, description;
  while (next()) {
    if (EndOfTable() || EndOfSection()) return;
    if (FCode == 2) name = CodePageToUtf8(FValue, TCodePage::cpWindows);
    if (FCode == 3) {
      description = CodePageToUtf8(FValue, TCodePage::cpWindows);
      text("      LTYPE: " + name + " [" + description + "]");
    }
    if (FCode == 0 && FValue == "LTYPE") name.clear(), description.clear();
  }
}

void TDxfImport::ReadLAYER() {
  std::string name, lineType, colour;
  while (next()) {
    if (EndOfTable() || EndOfSection()) return;
    if (FCode == 2) name = CodePageToUtf8(FValue, TCodePage::cpWindows);
    if (FCode == 62) colour = FValue;
    // The message is sent at the line type, so it shows the name and colour read up to this point.
    if (FCode == 6) {
      lineType = CodePageToUtf8(FValue, TCodePage::cpWindows);
      text("      LAYER: " + name + " [" + lineType + "]" + colour);
    }
    if (FCode == 0 && FValue == "LAYER") name.clear(), lineType.clear();
  }
}

void TDxfImport::ReadBlocks() { readItems("BLOCK", &TDxfImport::ReadBlock, "BLOCKS"); }

// Makes the block the target of addFeature while its entities are read, then restores the outer
// target. The block becomes available to ReadInsert only when finish enters it in FBlockBases.
void TDxfImport::ReadBlock() {
  auto* block = new TRectEntity;
  GetBlocks()->AddElement(block);
  TEntity* outer = FActual.Get();
  TElementRef<TRectEntity> held;
  held = block;
  FActual = block;
  std::string name;
  double bx = 0, by = 0;
  // The block gets its name, extent and base from what was read, also when a
  // bound ends the reading inside it.
  auto finish = [&] {
    FActual = outer;
    // Handlers run while reading may have freed the block.
    block = held.Get();
    if (!block) return;
    block->SetName(name);
    block->Update();
    block->SetAbsRefX(bx);
    block->SetAbsRefY(by);
    // The key ignores the case of ASCII letters. A later block of the same name takes the place of
    // the earlier one for the inserts that follow.
    TBlockBase& base = FBlockBases[AsciiUpperCase(name)];
    base.Block = block;
    base.X = bx;
    base.Y = by;
  };
  // Groups 2, 10 and 20 describe the block only before its first entity. Later ones come from
  // entities that have no reader here, and would overwrite the block's name and base.
  bool head = true;
  try {
    while (next()) {
      if (FCode == 0) {
        head = false;
        ReadEntity();
        // ReadEntity moves on to the code 0 group after the entity, so FValue may have changed
        // since the test above and can already be ENDBLK.
        if (FValue == "ENDBLK") break;
        if (EndOfSection()) {
          FPending = true;
          break;
        }
      } else if (head) {
        if (FCode == 2) name = CodePageToUtf8(FValue, TCodePage::cpWindows);
        if (FCode == 10) bx = number();
        if (FCode == 20) by = number();
      }
    }
  } catch (const EDxfEnd&) {
    finish();
    throw;
  }
  finish();
  if (FEof) endInside("bloku " + name);
}

void TDxfImport::ReadENTITIES() {
  FActual = FLines.Get();
  while (next()) {
    ReadEntity();
    if (FEof) break;
    if (EndOfSection()) return;
  }
  endInside("sekce ENTITIES");
}

// Acts only on code 0, so the groups of an entity without a reader fall through one at a time. The
// readers for listed entities consume their groups and leave the following code 0 pending.
void TDxfImport::ReadEntity() {
  if (FCode != 0) return;
  // Comparing with the last name avoids a set lookup in runs of the same entity.
  if (FValue != FLastEntityName && FEntityNames.insert(std::string(FValue)).second) {
    TOwnerEntity* inventory = GetEntities();
    // FEntityNames is emptied for each run but the inventory stays, so a second import must look
    // for the entry before adding one.
    if (!inventory->FindElementName(std::string(FValue))) {
      auto* entry = new TOwnerEntity;
      entry->SetName(std::string(FValue));
      inventory->AddElement(entry);
    }
  }
  // Must come before the reader is called, because the reader changes FValue.
  FLastEntityName = FValue;
  if (FValue.size() < 3) return;
  if (FValue == "LINE")
    ReadLine();
  else if (FValue == "LWPOLYLINE")
    ReadLWPolyLine();
  else if (FValue == "POLYLINE")
    ReadPolyLine();
  else if (FValue == "ARC")
    ReadArc(false);
  else if (FValue == "CIRCLE")
    ReadArc(true);
  else if (FValue == "INSERT")
    ReadInsert();
}

// Takes over the feature: it goes to the current target, or is freed when the target no longer
// exists. A rectangle target has its extent updated with each feature.
void TDxfImport::addFeature(TDiredLineElement* feature) {
  TEntity* target = FActual.Get();
  if (!target) {
    delete feature;
    return;
  }
  target->AddElement(feature);
  if (auto* rect = As<TRectEntity>(target)) rect->UpdateRect(feature);
}

// The line is made only when the next code 0 proves the entity complete. One cut off by the end of
// the file is reported and adds nothing.
void TDxfImport::ReadLine() {
  std::vector<TXY> v(2);
  while (next()) {
    switch (FCode) {
    case 0:
      FPending = true;
      return addFeature(newDxfLine(1, 13, v));
    case 10:
      v[0].X = number();
      break;
    case 20:
      v[0].Y = number();
      break;
    case 11:
      v[1].X = number();
      break;
    case 21:
      v[1].Y = number();
      break;
    default:
      break;
    }
  }
  endInside("entity LINE");
}

// Converts the code page only when the raw bytes differ from the previous call, as neighbouring
// entities often share a layer.
const std::string& TDxfImport::layerName() {
  if (FValue != FLayerRaw) {
    FLayerRaw = FValue;
    FLayer = CodePageToUtf8(FValue, TCodePage::cpWindows);
  }
  return FLayer;
}

void TDxfImport::ReadLWPolyLine() {
  // FPoints is shared with ReadPolyLine to reuse its memory. newDxfLine copies the points out
  // before another entity is read.
  std::vector<TXY>& v = FPoints;
  v.clear();
  std::string layer;
  int flags = 0;
  double x = 0;
  while (next()) {
    switch (FCode) {
    case 0: {
      FPending = true;
      closeDxfRing(flags, v);
      TDiredLineElement* feature = newDxfLine(1, 11, v);
      feature->SetName(layer);
      return addFeature(feature);
    }
    case 8:
      layer = CodePageToUtf8(FValue, TCodePage::cpWindows);
      break;
    case 10:
      x = number();
      break;
    case 20:
      // Group 20 completes a vertex, so X has to come first: 10=3, 20=4, 10=5, 20=6 give (3,4) and
      // (5,6). X is then reset, so a Y without its own X gets 0.
      v.push_back({x, number()});
      x = 0;
      break;
    case 70:
      flags = static_cast<int>(number());
      break;
    default:
      break;
    }
  }
  endInside("entity LWPOLYLINE");
}

void TDxfImport::ReadVertex(double& x, double& y) {
  x = y = 0;
  while (next()) {
    if (FCode == 0) {
      FPending = true;
      return;
    }
    if (FCode == 10) x = number();
    if (FCode == 20) y = number();
  }
}

// The vertices are separate VERTEX entities, each consumed by ReadVertex together with its own
// layer and flags. Groups 8 and 70 seen in this loop are therefore those of the polyline itself.
void TDxfImport::ReadPolyLine() {
  std::vector<TXY>& v = FPoints;
  v.clear();
  std::string layer;
  int flags = 0;
  while (next()) {
    if (FCode == 0) {
      if (FValue == "VERTEX") {
        TXY p;
        ReadVertex(p.X, p.Y);
        // The last vertex may be incomplete, so the whole polyline is dropped and reported.
        if (FEof) break;
        v.push_back(p);
        continue;
      }
      // SEQEND ends the polyline; any other entity ends it too and is handed on.
      if (FValue != "SEQEND") FPending = true;
      closeDxfRing(flags, v);
      TDiredLineElement* feature = newDxfLine(1, 11, v);
      feature->SetName(layer);
      return addFeature(feature);
    }
    if (FCode == 8) layer = layerName();
    if (FCode == 70) flags = static_cast<int>(number());
  }
  endInside("entity POLYLINE");
}

// Calls group for each group of the entity and leaves the following code 0 pending. False means
// the file ended first, and the values collected may be incomplete.
bool TDxfImport::readEntityGroups(const std::function<void()>& group) {
  while (next()) {
    if (FCode == 0) {
      FPending = true;
      return true;
    }
    group();
  }
  return false;
}

void TDxfImport::ReadArc(bool circle) {
  const int64_t entityLine = FLineNo;
  std::string handle = "nil";
  double cx = 0, cy = 0, r = 0, start = 0, end = 0;
  const bool ended = readEntityGroups([&] {
    switch (FCode) {
    case 5:
      handle = FValue;
      break;
    case 10:
      cx = number();
      break;
    case 20:
      cy = number();
      break;
    case 40:
      r = number();
      break;
    case 50:
      start = dxfDegreesToRadians(number());
      break;
    case 51:
      end = dxfDegreesToRadians(number());
      break;
    default:
      break;
    }
  });
  const char* kind = circle ? "CIR" : "ARC";
  if (!ended) return endInside(circle ? "entity CIRCLE" : "entity ARC");
  if (circle) {
    start = 0;
    end = kDxfTwoPi;
  }
  if (r == 0) return text(std::string("     ") + kind + " R=0 H:" + handle);
  if (r < 0) {
    return text(std::string("     ") + kind + " R<0 H:" + handle + " " + location(entityLine) +
                ": záporný poloměr, oblouk vynechán");
  }
  if (start < 0) start += kDxfTwoPi;
  if (end < 0) end += kDxfTwoPi;
  if (start > kDxfTwoPi) start = std::fmod(start, kDxfTwoPi);
  if (end > kDxfTwoPi) end = std::fmod(end, kDxfTwoPi);
  // An arc from 270 to 0 degrees ends at the full turn, so it covers the last quarter.
  if (!circle && end == 0) end = kDxfTwoPi;
  // A chord spanning this angle strays at most 0.005 from the arc, and no chord spans more than 9
  // degrees. Radius 100 gives a step of 0.02, about 315 chords for a circle. Radius 1 would allow
  // 0.2, so the limit of pi/20, about 0.157, applies.
  double step = std::min(2 * dxfArcCos((r - 0.005) / r), std::numbers::pi / 20);
  if (!(step > 0)) {
    // The radius is so large that no chord step can be told from 0.
    char radius[32];
    std::snprintf(radius, sizeof radius, "%g", r);
    return text(std::string("     ") + kind + " R=" + radius + " H:" + handle + " " +
                location(entityLine) + ": poloměr nelze rozdělit na tětivy, oblouk vynechán");
  }
  // An arc through zero must run upwards: 350 to 10 degrees becomes 350 to 370. The step below
  // relies on end not being less than start.
  if (start > end) end += kDxfTwoPi;
  // Widens the step for large radii, trading accuracy for a limited number of vertices in one arc.
  step = std::max(step, (end - start) / kMaxArcVertices);
  std::vector<TXY> v;
  auto at = [&](double t) { v.push_back({cx + r * std::cos(t), cy + r * std::sin(t)}); };
  at(start);
  // A step that lands on the end within rounding gives no extra vertex.
  for (double a = start + step; end - a > 1e-9; a += step) at(a);
  at(end);
  // The total runs over the whole file. The arc that crosses the bound is not added.
  FArcVertices += static_cast<int64_t>(v.size());
  if (FArcVertices > FArcVerticesBound)
    endAtBound("oblouky a kružnice", FArcVerticesBound, "vrcholů", entityLine);
  addFeature(newDxfLine(circle ? 3 : 2, circle ? 8 : 9, v));
}

// Copies the block's lines into the current target, moved, scaled and rotated. An insert inside a
// block leaves plain lines in that block, so later inserts of it need no recursion.
void TDxfImport::ReadInsert() {
  const int64_t entityLine = FLineNo;
  std::string name;
  double ix = 0, iy = 0, sx = 1, sy = 1, rotation = 0;
  const bool ended = readEntityGroups([&] {
    switch (FCode) {
    case 2:
      name = CodePageToUtf8(FValue, TCodePage::cpWindows);
      break;
    case 10:
      ix = number();
      break;
    case 20:
      iy = number();
      break;
    case 41:
      sx = number();
      break;
    case 42:
      sy = number();
      break;
    case 50:
      rotation = number();
      break;
    default:
      break;
    }
  });
  if (!ended) return endInside("entity INSERT");
  // Only blocks whose reading has finished are found, so a block cannot insert itself. An unknown
  // or empty block is skipped without a message.
  const auto found = FBlockBases.find(AsciiUpperCase(name));
  TRectEntity* block = found != FBlockBases.end() ? found->second.Block.Get() : nullptr;
  if (!block || block->Count() == 0) return;
  const double bx = found->second.X, by = found->second.Y;
  const double r = rotation != 0 ? dxfDegreesToRadians(rotation) : 0;
  const double cr = std::cos(r), sr = std::sin(r);
  auto lineOf = [&](int i) {
    auto* source = As<TDiredLineElement>(block->At(i));
    return source ? As<TPolyElement>(source->GetGeometry()) : nullptr;
  };
  // The whole insert is weighed first: it makes all its features or none.
  for (int i = 0; i < block->Count(); ++i) {
    TPolyElement* poly = lineOf(i);
    if (!poly) continue;
    // Nested inserts multiply: after a block with one line, ten blocks that each insert the
    // previous one twice end with 1024 lines. The totals therefore run over the whole file rather
    // than one insert.
    FInsertVertices += poly->GetCoordsCount();
    ++FInsertFeatures;
  }
  if (FInsertVertices > FInsertVerticesBound)
    endAtBound("vložené bloky", FInsertVerticesBound, "vrcholů", entityLine);
  if (FInsertFeatures > FInsertFeaturesBound)
    endAtBound("vložené bloky", FInsertFeaturesBound, "prvků", entityLine);
  std::vector<TXY> v;
  for (int i = 0; i < block->Count(); ++i) {
    TPolyElement* poly = lineOf(i);
    if (!poly) continue;
    const int n = poly->GetCoordsCount();
    v.clear();
    for (int k = 0; k < n; ++k) {
      // The order matters: base, scale, rotation, then insertion point. With base (1,0), scale 2,
      // rotation 90 and insertion at (10,10), vertex (3,0) becomes (4,0), then (0,4), then
      // (10,14).
      double x = (poly->GetX(k) - bx) * sx, y = (poly->GetY(k) - by) * sy;
      if (r != 0) {
        const double rx = x * cr - y * sr;
        y = x * sr + y * cr;
        x = rx;
      }
      v.push_back({x + ix, y + iy});
    }
    addFeature(newDxfLine(5, 11, v));
  }
}

// Repeated calls do nothing, so the class is registered once.
void RegisterDxfImportClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TDxfImport::StaticClass());
}

} // namespace kuv
