// Import of version 7 design files into DireD features and temporary texts.
#include "exchange/dgn_import.h"

#include "exchange/dired_elements.h"
#include "exchange/tmp_texts.h"
#include "geometry/coordinate_systems.h"
#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/technologies.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/code_pages.h"
#include "platform/exceptions.h"
#include "platform/file_io.h"
#include "platform/graphic_objects.h"
#include "platform/paths.h"
#include "platform/screen_cursors.h"
#include "platform/ui_service.h"
#include "symbology/formatted_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <utility>

namespace kuv {

namespace dgn {

// Turns the elements of a version 7 design file into DireD features, or its texts into TtmpText,
// sorted into 64 level groups. DoIt loads the file into FBytes and walks it, and readElement picks
// a reader by element type. The file header has to come before converted elements, since toMaster
// needs its FUOR and FOrigin. Readers take their bytes through TElementView; EDgnElement gives up
// one element, EDgnFile ends the walk. What was read before an error stays, and levels left empty
// are freed at the end.
double VaxDToDouble(const uint8_t* p) {
  uint64_t m = 0;
  // The four 16-bit words come most significant first, but the bytes inside each word low first.
  // Joined, the sign is bit 63, the exponent bits 55 to 62 and the fraction the rest. Bytes 80 40
  // and six zeros give exponent 129 and fraction 0, which is 1.0.
  for (int w = 0; w < 4; ++w) m = (m << 16) | (uint64_t(p[2 * w]) | (uint64_t(p[2 * w + 1]) << 8));
  const uint64_t sign = m >> 63;
  const uint64_t exponent = (m >> 55) & 0xFF;
  if (exponent == 0) return 0; // zero, and the reserved operand
  // Three bits more than a double holds; the lowest three are cut off, not rounded. Exponents 1 to
  // 255 become 895 to 1149, so the result is neither denormal nor infinite.
  const uint64_t fraction = m & ((uint64_t(1) << 55) - 1);
  // 0.1f x 2^(e-128) is 1.f x 2^(e-129); the IEEE bias is 1023.
  const uint64_t bits = (sign << 63) | ((exponent + 1023 - 129) << 52) | (fraction >> 3);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Three characters are packed into a word in base 40: 1683 is 1 x 1600 + 2 x 40 + 3 and gives
// "ABC". Words from 64000 up have a first code of 40, outside the character table, and that place
// becomes a blank.
std::string Radix50(uint16_t word) {
  static const char kChars[] = " ABCDEFGHIJKLMNOPQRSTUVWXYZ$. 0123456789";
  const unsigned codes[3] = {word / 1600u, (word % 1600u) / 40u, word % 40u};
  std::string out;
  for (unsigned c : codes) out += c < 40 ? kChars[c] : ' ';
  return out;
}

// The high four bits pick the row and the low four the column, so no byte can index outside the
// table: 37 reads row 2, column 5.
int16_t PaletteIndex(uint8_t dgnColour) {
  static const uint8_t kRows[16][16] = {
      {15, 8, 2, 11, 14, 12, 6, 10, 13, 0, 11, 14, 9, 5, 0, 10},
      {15, 8, 2, 11, 14, 12, 6, 10, 15, 8, 9, 11, 14, 12, 6, 10},
      {15, 8, 2, 11, 14, 12, 6, 10, 15, 8, 9, 11, 14, 12, 6, 10},
      {0, 8, 2, 11, 14, 12, 6, 10, 0, 8, 9, 11, 14, 12, 6, 10},
      {0, 8, 2, 11, 14, 5, 6, 10, 0, 8, 9, 11, 14, 5, 6, 10},
      {0, 8, 2, 11, 14, 5, 6, 10, 0, 8, 9, 11, 14, 5, 6, 10},
      {0, 8, 2, 11, 14, 5, 6, 10, 0, 8, 9, 11, 14, 5, 6, 10},
      {7, 8, 2, 11, 14, 5, 6, 10, 7, 8, 9, 11, 14, 5, 6, 10},
      {7, 8, 2, 11, 14, 5, 6, 10, 7, 8, 9, 11, 14, 5, 6, 10},
      {7, 5, 2, 11, 14, 5, 6, 10, 7, 5, 9, 11, 14, 5, 6, 10},
      {13, 5, 2, 11, 14, 5, 6, 10, 13, 5, 9, 11, 14, 5, 6, 10},
      {13, 5, 2, 11, 14, 5, 14, 10, 13, 5, 9, 11, 14, 5, 14, 10},
      {13, 5, 2, 11, 14, 5, 14, 10, 13, 5, 9, 11, 14, 5, 14, 10},
      {13, 5, 2, 11, 14, 5, 14, 10, 13, 5, 9, 11, 14, 5, 14, 10},
      {13, 5, 2, 11, 14, 5, 14, 10, 13, 5, 9, 11, 14, 5, 14, 10},
      {13, 5, 2, 11, 14, 5, 14, 10, 13, 5, 9, 11, 14, 5, 0, 0},
  };
  return kRows[dgnColour / 16][dgnColour % 16];
}

} // namespace dgn

namespace {

constexpr double kDgnTwoPi = 2 * std::numbers::pi;
// In master units; it bounds coordinates in checkRange and semi-axes in readEllipseBody.
constexpr double kDgnCoordinateLimit = 1e8;
// An arc gets at most this many vertices, however large its axis.
constexpr int kDgnMaxArcVertices = 10000;

// Whole turns taken off, a negative angle turned once: [0, 2 pi].
double dgnNormalizeEnd(double a) {
  if (a < 0) a += kDgnTwoPi;
  // An angle of exactly 2 pi is kept, where dgnNormalizeAngle would make it 0, so an arc that ends
  // on a full turn keeps its end.
  if (a > kDgnTwoPi) a = std::fmod(a, kDgnTwoPi);
  return a;
}

double dgnNormalizeAngle(double a) {
  a = std::fmod(a, kDgnTwoPi);
  if (a < 0) a += kDgnTwoPi;
  // Adding 2 pi to a tiny negative angle can round to 2 pi itself, which is returned as 0 to keep
  // the range half open.
  return a >= kDgnTwoPi ? 0 : a;
}

// 1/360000 degree to radians in [0, 2 pi).
double dgnAngle(int32_t value) {
  // For example 32400000 is 90 degrees and gives pi / 2.
  return dgnNormalizeAngle(value / 360000.0 * std::numbers::pi / 180);
}

// Clamps so that the chord step is never NaN. A semi-axis below 0.005 makes the argument less than
// -1 and gives pi; NaN fails the first comparison and gives 0.
double dgnArcCos(double x) {
  if (!(x < 1)) return 0;
  if (x <= -1) return std::numbers::pi;
  return std::acos(x);
}

const char* dgnTypeName(int type) {
  switch (type) {
  case 1:
    return "CELL_LIB_ELM";
  case 2:
    return "CELL_HEADER_ELM";
  case 3:
    return "LINE_ELM";
  case 4:
  case 6:
  case 11:
    return "LINE_STRING_ELM";
  case 7:
    return "TEXT_NODE_ELM";
  case 9:
    return "DGNFIL_HEADER_ELM";
  case 15:
    return "ELLIPSE_ELM";
  case 16:
    return "ARC_ELM";
  case 17:
    return "TEXT_ELM";
  case 34:
    return "SHAREDCELL_DEF_ELM";
  case 35:
    return "SHARED_CELL_ELM";
  case 66:
    return "MICROSTATION_ELM";
  // All types without a case share this name, so the list of skipped elements has one count for
  // them together.
  default:
    return "Neznámý element";
  }
}

// An element that cannot be converted; the import reports it and goes on.
class EDgnElement : public ENelpa {
public:
  using ENelpa::ENelpa;
};

// The file cannot be read on: the import ends.
class EDgnFile : public ENelpa {
public:
  using ENelpa::ENelpa;
};

uint16_t dgnWord16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The high word comes first, each word with its low byte first: bytes 01 00 00 00 are 65536, not
// 1.
int32_t dgnInt32At(const uint8_t* p) {
  const uint32_t v = (uint32_t(dgnWord16(p)) << 16) | dgnWord16(p + 2);
  return static_cast<int32_t>(v);
}

} // namespace

// One element of the file: its bytes are checked against its own length
// before any body field is read.
struct TDGNImport::TElementView {
  // Points into FBytes, so a view is valid only until DoIt clears the buffer.
  const uint8_t* Data = nullptr;
  size_t Offset = 0;
  size_t Size = 0; // 4 + 2 x words, cut at the end of the file
  int Type = 0;
  int Level = 0;
  bool Complex = false;
  bool Deleted = false;

  // Throws EDgnElement, so an element too short for its type costs only itself and the walk goes
  // on.
  void require(size_t bytes) const {
    if (bytes > Size)
      throw EDgnElement("prvek má " + std::to_string(Size) + " bajtů, čeká se " +
                        std::to_string(bytes));
  }
  uint8_t u8(size_t at) const {
    require(at + 1);
    return Data[at];
  }
  uint16_t u16(size_t at) const {
    require(at + 2);
    return dgnWord16(Data + at);
  }
  int32_t i32(size_t at) const {
    require(at + 4);
    return dgnInt32At(Data + at);
  }
  double d(size_t at) const {
    require(at + 8);
    return dgn::VaxDToDouble(Data + at);
  }
  // A range value: the sign bit inverted.
  int64_t range(size_t at) const {
    // 0x80000064 gives 100 and 0x7FFFFF9C gives -100. A raw 0 is passed as 0 instead of the
    // -2147483648 the subtraction would make of it.
    const uint32_t v = static_cast<uint32_t>(i32(at));
    return v == 0 ? 0 : int64_t(v) - (int64_t(1) << 31);
  }
};

KUV_IMPLEMENT_CLASS(TDGNImport, TTool, "T_dgnimp") {
  using T = TDGNImport;
  b.String<&T::GetFileName, &T::SetFileName>("FileName");
  b.Object<TRectEntity, &T::GetLevels, nullptr>("Levels");
  b.Object<TEntity, &T::GetTextStyles, &T::SetTextStyles>("TextStyles");
  b.Boolean<&T::GetAsTMPText, &T::SetAsTMPText>("AsTMPText");
  b.Integer<&T::GetTMPTextColor, &T::SetTMPTextColor>("TMPTextColor");
  b.Boolean<&T::GetIgnor3d, &T::SetIgnor3d>("_ignor3d");
}

TDGNImport::TDGNImport(const std::string& aFileName, TWCS* aWCS) : FFileName(aFileName) {
  FWCS = aWCS;
}

TWCS* TDGNImport::GetWCS() { return FWCS.Get(); }

// FLevels is a plain pointer to a child. Clearing it here keeps GetLevels from returning a group
// that is gone and lets DoIt notice the loss during an import.
void TDGNImport::ForgetChild(TElement* child) {
  if (child == FLevels) FLevels = nullptr;
  TTool::ForgetChild(child);
}

TRectEntity* TDGNImport::GetLevels() {
  if (!FLevels) {
    FLevels = new TRectEntity;
    FLevels->SetName(FFileName);
    AddElement(FLevels);
    SetOutput(FLevels);
  }
  return FLevels;
}

// On failure FBytes is empty and error holds the reason. Running out of memory is reported this
// way too instead of leaving as an exception.
bool TDGNImport::OpenStream(std::string& error) {
  FBytes.clear();
  try {
    if (ReadWholeFile(ResolvePath(FFileName), FBytes)) return true;
    error = "soubor nelze číst";
  } catch (const std::bad_alloc&) {
    error = "soubor se nevejde do paměti";
  }
  FBytes.clear();
  return false;
}

void TDGNImport::report(const std::string& text) {
  TWorld* world = World();
  TTechnology* main = world ? world->GetMainTool() : nullptr;
  (main ? static_cast<TElement*>(main) : this)->PostTextMsg(tm_AddToProtocol, text, main);
}

void TDGNImport::DoIt() {
  TTool::DoIt();
  if (FFileName.empty()) return;
  // The tool can run more than once, so nothing of the previous file may remain: its units would
  // scale this file's coordinates and its current text would take in this file's lines.
  FHeaderRead = false;
  F3D = false;
  FUOR = 0;
  FOrigin[0] = FOrigin[1] = FOrigin[2] = 0;
  FErrorCount = 0;
  FArcVertices = 0;
  FSkipped.clear();
  FCurrentTmpText = nullptr;
  if (auto* world = As<TWCSWorld>(World())) FWCS = world->GetIDWCS(1);

  std::string error;
  if (!OpenStream(error)) {
    UI().ShowMessage("Chyba importu: " + FFileName + ": " + error);
    FErrorCount = 1;
    return;
  }
  TRectEntity* levels = GetLevels();
  // A level number has six bits, so with all 64 groups made ahead each element finds its own
  // without a check. The unused ones are freed after the walk.
  for (int l = 0; l < 64; ++l) {
    auto* level = new TRectEntity;
    level->SetName("Level " + std::to_string(l));
    levels->AddElement(level);
    FLevelEntities[l] = level;
  }

  const auto* data = reinterpret_cast<const uint8_t*>(FBytes.data());
  const size_t size = FBytes.size();
  const int32_t progressMax = static_cast<int32_t>(std::min<size_t>(size, INT32_MAX));
  std::optional<TWaitCursorScope> waitCursor(std::in_place);
  StartProgress("Import souboru " + FFileName, 0, progressMax);
  // Gives about 50 updates a file; at least 1, so a file under 50 bytes does not get a step of 0.
  const size_t progressStep = std::max<size_t>(size / 50, 1);
  size_t lastProgress = 0;
  auto errorAt = [&](size_t offset, const char* type, const std::string& why) {
    ++FErrorCount;
    report("Chyba importu: " + std::string(type) + "   " + std::to_string(offset) + " (" +
           FFileName + ": " + why + ")");
  };

  size_t pos = 0;
  bool first = true;
  while (true) {
    // The end mark is one word: a file may end right after it.
    if (!first && pos + 2 <= size && dgnWord16(data + pos) == 0xFFFF) break;
    if (pos + 4 > size) {
      // The file ends without the end mark: what was read stays.
      ++FErrorCount;
      report("Chyba importu: " + FFileName + ": soubor končí na pozici " + std::to_string(pos) +
             " bez koncové značky");
      break;
    }
    // Level in bits 0 to 5, complex in bit 7, type in bits 8 to 14, deleted in bit 15. The word
    // 0x0908 is a type 9 element on level 8, neither complex nor deleted.
    const uint16_t typeLevel = dgnWord16(data + pos);
    first = false;
    TElementView e;
    e.Data = data + pos;
    e.Offset = pos;
    // The second word counts the words that follow these four bytes: 16 means 36 bytes in all. The
    // length is at least 4, so the walk always moves on. Size is cut at the end of the file but
    // pos advances by the full length, so a cut last element is followed by the missing end mark
    // report.
    const size_t length = 4 + 2 * size_t(dgnWord16(data + pos + 2));
    e.Size = std::min(length, size - pos);
    e.Level = typeLevel & 0x3F;
    e.Complex = (typeLevel & 0x80) != 0;
    e.Type = (typeLevel >> 8) & 0x7F;
    e.Deleted = (typeLevel & 0x8000) != 0;
    if (pos - lastProgress >= progressStep) {
      lastProgress = pos;
      SetProgress(static_cast<int32_t>(std::min<size_t>(pos, INT32_MAX)));
      // Handling messages can let other code free the group or its levels, which is why both are
      // checked right after it and before the next element is added.
      ProcessMessages();
      if (GetBreakWork()) break;
      bool intact = FLevels == levels;
      for (int l = 0; l < 64 && intact; ++l) intact = FLevelEntities[l].Get() != nullptr;
      if (!intact) {
        ++FErrorCount;
        report("Chyba importu: " + FFileName + ": výsledek byl během importu uvolněn");
        break;
      }
    }
    bool stop = false;
    if (!e.Deleted) {
      try {
        readElement(e);
      } catch (const EDgnFile& x) {
        errorAt(pos, dgnTypeName(e.Type), x.what());
        stop = true;
      } catch (const ENelpa& x) {
        errorAt(pos, dgnTypeName(e.Type), x.what());
      } catch (const std::bad_alloc&) {
        errorAt(pos, dgnTypeName(e.Type), "nedostatek paměti");
        stop = true;
      }
      levels->UpdateRect(FLevelEntities[e.Level].Get());
    }
    if (stop) break;
    pos += length;
  }
  FBytes.clear();
  FBytes.shrink_to_fit();

  // Read again because the local pointer may be stale if the group was freed while messages were
  // handled; FLevels is null in that case.
  levels = FLevels;
  for (int l = 63; l >= 0; --l) {
    TRectEntity* level = FLevelEntities[l].Get();
    if (levels && level && level->Count() == 0) levels->FreeElement(level);
    FLevelEntities[l] = nullptr;
  }
  if (!FSkipped.empty()) {
    std::string text = "DGN " + FFileName + ": nenačtené elementy:";
    for (const auto& [name, count] : FSkipped) text += " " + name + " " + std::to_string(count);
    report(text);
  }
  // Ended by hand so that the wait cursor is gone before the message box below opens.
  waitCursor.reset();
  EndProgress();
  ProcessMessages();
  if (FErrorCount > 0)
    UI().ShowMessage("Chyba importu: " + FFileName + ": " + std::to_string(FErrorCount) +
                     " chyb, podrobnosti v protokolu");
}

void TDGNImport::readElement(const TElementView& e) {
  // Elements that are converted need the units of the design-file header.
  const int t = e.Type;
  // Mirrors the switch below and has to change with it. Types that are merely counted as skipped
  // pass even without a header.
  const bool converted = t == 2 || t == 3 || t == 4 || t == 6 || t == 11 || t == 15 || t == 16 ||
                         (t == 17 && !(FAsTMPText && F3D)) || (t == 7 && FAsTMPText && !F3D);
  if (converted && !FHeaderRead) throw EDgnElement("element před hlavičkou souboru (TCB)");
  switch (e.Type) {
  case 9:
    readHeader(e);
    return;
  case 2:
    readCell(e);
    return;
  case 3:
    readLine(e);
    return;
  case 4:
  case 6:
  case 11:
    readLineString(e);
    return;
  case 15:
    readEllipse(e);
    return;
  case 16:
    readArc(e);
    return;
  case 17:
    if (FAsTMPText && F3D) break;
    readText(e);
    return;
  case 7:
    if (FAsTMPText && !F3D) {
      readTextNode(e);
      return;
    }
    break;
  default:
    break;
  }
  // Reached by types without a reader, by texts of a 3D file when AsTMPText is set, and by text
  // nodes unless AsTMPText is set and the file is 2D.
  ++FSkipped[dgnTypeName(e.Type)];
}

void TDGNImport::readHeader(const TElementView& e) {
  // A second header is ignored, so the units stay the same for the whole file.
  if (FHeaderRead) return;
  // Reaches to the end of the third origin value, eight bytes from offset 1256, so the reads below
  // cannot run short.
  e.require(28 + 1236);
  // With _ignor3d set, all readers use the 2D offsets whatever the file's flag says.
  F3D = (e.u8(1214) & 0x40) != 0 && !FIgnor3d;
  // Multiplied in 64 bits, where two 32-bit factors cannot overflow; 10 subunits of 100 units each
  // give an FUOR of 1000.
  const int64_t subPerMaster = e.i32(1112);
  const int64_t uorPerSub = e.i32(1116);
  const int64_t uor = subPerMaster * uorPerSub;
  if (uor == 0) throw EDgnFile("jednotky souboru: UOR je 0");
  if (uor < 0 || uor > INT32_MAX) throw EDgnFile("jednotky souboru: součin UOR přetéká");
  FUOR = static_cast<int32_t>(uor);
  for (int i = 0; i < 3; ++i) {
    const double v = e.d(1240 + 8 * size_t(i)) / FUOR;
    FOrigin[i] = std::isfinite(v) ? v : 0;
  }
  // Set last, so a header that threw does not count as read.
  FHeaderRead = true;
}

// The global origin is the point in units of resolution that shows as the
// origin of master units: it is taken away (MicroStation's seed files and
// GDAL's reader and writer agree on that).
double TDGNImport::toMaster(int64_t uor, int axis) const {
  // With an FUOR of 1000 and an origin of 50, the value 250000 gives 250 - 50 = 200. FOrigin is
  // already in master units, hence the subtraction after the division.
  return double(uor) / FUOR - FOrigin[axis];
}

// Written as negated comparisons so that NaN, which fails each comparison, is refused as well.
void TDGNImport::checkRange(const TElementView&, double x, double y) const {
  if (!(std::fabs(x) <= kDgnCoordinateLimit) || !(std::fabs(y) <= kDgnCoordinateLimit))
    throw EDgnElement("souřadnice mimo rozsah (" + std::to_string(x) + ", " + std::to_string(y) +
                      ")");
}

// Takes over the feature. The readers have already required at least 38 bytes, so the two reads
// here cannot throw and leave it without an owner.
void TDGNImport::addFeature(const TElementView& e, TGeometryElement* feature) {
  if (auto* dired = As<TDireDElement>(feature)) {
    dired->FCislo = 1;
    dired->FDruh = static_cast<int16_t>((e.u8(32) & 0x0F) + 1);
    dired->FBarva = dgn::PaletteIndex(e.u8(35));
  }
  feature->Update();
  FLevelEntities[e.Level].Get()->AddAndUpdateRect(feature);
}

void TDGNImport::readCell(const TElementView& e) {
  const size_t originAt = F3D ? 112 : 84;
  e.require(originAt + (F3D ? 12 : 8));
  // Position and range are checked before anything is allocated, so a bad cell leaves nothing to
  // free.
  const double x = toMaster(e.i32(originAt), 0), y = toMaster(e.i32(originAt + 4), 1);
  checkRange(e, x, y);
  auto* feature = new TDiredPointElement;
  auto* point = new TPointElement;
  point->SetX(x);
  point->SetY(y);
  feature->SetGeometry(point);
  feature->SetName(dgn::Radix50(e.u16(38)) + dgn::Radix50(e.u16(40)));
  feature->FPresnost = 9;
  addFeature(e, feature);
}

namespace {

// Builds the polyline of a DireD line feature, freed unless handed on.
struct TDgnLineBuilder {
  TDiredLineElement* Feature = new TDiredLineElement;
  TPolyLineElement* Line = new TPolyLineElement;
  // The line is handed to the feature at once, so the destructor deletes only the feature, also
  // when addVertex throws halfway.
  TDgnLineBuilder() { Feature->SetGeometry(Line); }
  ~TDgnLineBuilder() { delete Feature; }
  TDiredLineElement* release() {
    // Done on release because it needs the complete line. The exchange leaves Feature null, so the
    // destructor then deletes nothing.
    Line->CalculateLabelProps();
    return std::exchange(Feature, nullptr);
  }
};

} // namespace

void TDGNImport::addVertex(TPolyLineElement* line, const TElementView& e, size_t at) {
  const double x = toMaster(e.i32(at), 0), y = toMaster(e.i32(at + 4), 1);
  checkRange(e, x, y);
  // The range check above comes before the allocation below, so a refused vertex leaks no
  // coordinate.
  if (!F3D) return line->AddXY(x, y);
  auto* c = new T3DCoordinate;
  c->SetX(x);
  c->SetY(y);
  c->SetZ(toMaster(e.i32(at + 8), 2));
  line->AddAndUpdateRect(c);
}

void TDGNImport::readLine(const TElementView& e) {
  const size_t step = F3D ? 12 : 8;
  e.require(36 + 2 * step);
  TDgnLineBuilder b;
  for (size_t v = 0; v < 2; ++v) addVertex(b.Line, e, 36 + v * step);
  b.Feature->FPresnost = 9;
  addFeature(e, b.release());
}

void TDGNImport::readLineString(const TElementView& e) {
  const size_t step = F3D ? 12 : 8;
  const size_t count = e.u16(36);
  // The count comes from the file, so the whole vertex list is checked before the loop: five 2D
  // vertices need 38 + 5 x 8 = 78 bytes.
  e.require(38 + count * step);
  TDgnLineBuilder b;
  for (size_t v = 0; v < count; ++v) addVertex(b.Line, e, 38 + v * step);
  b.Feature->FPresnost = 9;
  addFeature(e, b.release());
}

void TDGNImport::readArc(const TElementView& e) {
  e.require(F3D ? 100 : 80);
  const int32_t startRaw = e.i32(36);
  const uint32_t sweepRaw = static_cast<uint32_t>(e.i32(40));
  const TDgnEllipse ellipse = readEllipseBody(e, 44, F3D ? 76 : 64, 60);

  const double start = startRaw / 360000.0 * std::numbers::pi / 180;
  // The sweep is a magnitude with its direction in the top bit, not a two's complement number.
  const uint32_t magnitude = sweepRaw & 0x7FFFFFFFu;
  double sweep = magnitude / 360000.0 * std::numbers::pi / 180;
  if (!F3D && magnitude == 360u * 360000u) sweep = 0;
  double from = start, to = start + sweep;
  // A reversed sweep is turned round so that the arc still runs from the smaller angle to the
  // larger: start 90 and sweep 30 degrees become 60 to 90.
  if (sweepRaw & 0x80000000u) {
    from = start - sweep;
    to = start;
  }
  addChordedEllipse(e, ellipse, from, to, false);
}

// An ellipse is the arc of a whole turn: from the end of its primary axis
// round to it again, chorded as arcs are.
void TDGNImport::readEllipse(const TElementView& e) {
  // The body is laid out as an arc's but starts eight bytes earlier, as there is no start and
  // sweep angle.
  e.require(F3D ? 92 : 72);
  const TDgnEllipse ellipse = readEllipseBody(e, 36, F3D ? 68 : 56, 52);
  addChordedEllipse(e, ellipse, 0, kDgnTwoPi, true);
}

TDGNImport::TDgnEllipse TDGNImport::readEllipseBody(const TElementView& e, size_t axesAt,
                                                    size_t originAt, size_t rotationAt) const {
  TDgnEllipse g;
  g.A = std::fabs(e.d(axesAt)) / FUOR;
  g.B = std::fabs(e.d(axesAt + 8)) / FUOR;
  // In 3D the rotation is not read and the shape is drawn unrotated.
  g.Rotation = F3D ? 0 : dgnAngle(e.i32(rotationAt));
  g.CX = e.d(originAt) / FUOR - FOrigin[0];
  g.CY = e.d(originAt + 8) / FUOR - FOrigin[1];
  checkRange(e, g.CX, g.CY);
  if (!std::isfinite(g.A) || !std::isfinite(g.B) || g.A > kDgnCoordinateLimit ||
      g.B > kDgnCoordinateLimit)
    throw EDgnElement("poloosa oblouku mimo rozsah");
  return g;
}

void TDGNImport::addChordedEllipse(const TElementView& e, TDgnEllipse g, double from, double to,
                                   bool wholeTurn) {
  double a = g.A, b = g.B, r = g.Rotation;
  // The longer semi-axis becomes a, on which the chord step is based. Turning the frame by +90
  // degrees and the angles by -90 keeps each point in place: with axes 2 and 5 the point at 90
  // degrees, (0, 5), becomes the point at 0 on the axis of 5, which now points up.
  if (a < b) {
    std::swap(a, b);
    r += std::numbers::pi / 2;
    if (r > kDgnTwoPi) r -= kDgnTwoPi;
    from -= std::numbers::pi / 2;
    to -= std::numbers::pi / 2;
  }
  // A whole turn must not be normalized: after the swap it runs from -90 to 270 degrees, and both
  // ends would become 270 and leave no arc.
  if (!wholeTurn) {
    from = dgnNormalizeEnd(from);
    to = dgnNormalizeEnd(to);
    if (to == 0) to = kDgnTwoPi;
    // An arc that passes angle 0 gets its end one turn on: 350 to 10 degrees becomes 350 to 370.
    if (to < from) to += kDgnTwoPi;
  }

  // Keeps the middle of a chord within 0.01 master units of a circle of radius a. With a = 10 the
  // step is about 0.089 radians, some 70 chords to a turn.
  double step = 2 * dgnArcCos((a - 0.01) / a);
  // A huge axis makes the step vanish: the vertex cap bounds the loop.
  step = std::max(step, (to - from) / kDgnMaxArcVertices);
  // With a step of 0 or NaN the loop below could not advance to its end.
  if (!(step > 0)) step = kDgnTwoPi;
  const double cr = std::cos(r), sr = std::sin(r);
  TDgnLineBuilder builder;
  auto add = [&](double t) {
    const double px = a * std::cos(t), py = b * std::sin(t);
    builder.Line->AddXY(g.CX + px * cr - py * sr, g.CY + px * sr + py * cr);
  };
  // Both ends are added outside the loop, so they lie exactly on the given angles however the
  // steps add up.
  add(from);
  for (double t = from + step; t < to; t += step) add(t);
  add(to);
  // Counted over the whole file, not for one arc. Going over the limit ends the import, and the
  // builder frees the arc that did it.
  FArcVertices += builder.Line->GetCoordsCount();
  if (FArcVertices > FMaxArcVertices)
    throw EDgnFile("oblouky mají přes " + std::to_string(FMaxArcVertices) +
                   " vrcholů, čtení končí");
  builder.Feature->FPresnost = 5;
  addFeature(e, builder.release());
}

namespace {

struct TDgnFontInfo {
  int DiredFont;
  double SlopeDegrees;
};

// Gives the DireD font and a slope in degrees; fonts 30 and 31 differ only in the slope. Negative
// slopes are brought into [0, 2 pi) by readText, so -15 becomes 345 degrees.
TDgnFontInfo dgnFontOf(int dgnFont) {
  switch (dgnFont) {
  case 1:
  case 3:
  case 32:
    return {8, 0};
  case 2:
    return {4, 0};
  case 7:
    return {9, 0};
  case 23:
    return {8, 8};
  case 30:
    return {5, -15};
  case 31:
    return {5, 15};
  case 42:
    return {1, 0};
  case 43:
    return {6, 0};
  default:
    return {5, 0};
  }
}

} // namespace

void TDGNImport::readText(const TElementView& e) {
  const size_t countAt = F3D ? 74 : 58;
  const size_t count = e.u8(countAt);
  // The characters start two bytes after their count: in 2D a text of ten needs 58 + 2 + 10 = 70
  // bytes.
  e.require(countAt + 2 + count);
  const std::string text =
      CodePageToUtf8(std::string_view(reinterpret_cast<const char*>(e.Data + countAt + 2), count),
                     TCodePage::cpWindows);
  const int font = e.u8(36);
  const int32_t lengthMult = e.i32(38), heightMult = e.i32(42);
  const size_t originAt = F3D ? 62 : 50;

  if (FAsTMPText) {
    auto* current = FCurrentTmpText.Get();
    // A complex text continues the current temporary text as a new line and keeps that text's
    // style and place. Without a current one it starts its own.
    if (e.Complex && current) {
      if (!current->FText.empty()) current->FText += "\r\n";
      current->FText += text;
      current->SetName(current->FText);
      return;
    }
    auto* tmp = new TtmpText;
    // Set before FillTextStyle, which works on the current text and not on an argument.
    FCurrentTmpText = tmp;
    try {
      FillTextStyle(font);
      tmp->FText = text;
      tmp->SetName(text);
      placeTmpText(e, tmp, e.i32(46), heightMult, originAt);
    } catch (...) {
      delete tmp;
      throw;
    }
    FLevelEntities[e.Level].Get()->AddAndUpdateRect(tmp);
    return;
  }

  const double x = toMaster(e.i32(originAt), 0), y = toMaster(e.i32(originAt + 4), 1);
  checkRange(e, x, y);
  const TDgnFontInfo info = dgnFontOf(font);
  auto* feature = new TDiredTextElement;
  auto* geometry = new TTextElement;
  feature->SetGeometry(geometry);
  geometry->SetX(x);
  geometry->SetY(y);
  geometry->SetText(text);
  auto* startPoint = new T2DCoordinate(x, y);
  feature->SetStartPoint(startPoint);
  feature->FDiredFont = static_cast<uint8_t>(info.DiredFont);
  feature->FSlope = dgnNormalizeAngle(info.SlopeDegrees * std::numbers::pi / 180);
  // The divisor depends on the DireD font chosen above. With an FUOR of 1000 and a height value of
  // 1000000, the default 6 gives a height of 1 and font 8, with 20, gives 0.3.
  int k = 6;
  switch (info.DiredFont) {
  case 1:
    k = 53;
    break;
  case 4:
  case 8:
    k = 20;
    break;
  case 6:
    k = 25;
    break;
  case 9:
    k = 40;
    break;
  default:
    break;
  }
  feature->FHeight = std::fabs(6.0 / k * (heightMult / 1000.0) / FUOR);
  // The ratio of the two stored sizes; a height of 0 gives 0 instead of a division by zero.
  double widthCoef = heightMult != 0 ? double(lengthMult) / heightMult : 0;
  if (font == 3) widthCoef *= 1.2;
  if (font == 23) widthCoef *= 0.8;
  feature->FWidthCoef = widthCoef;
  feature->FDirection = F3D ? 0 : dgnAngle(e.i32(46));
  feature->FTextMode = 1;
  addFeature(e, feature);
}

void TDGNImport::placeTmpText(const TElementView& e, TtmpText* text, int32_t rotation,
                              int32_t heightMult, size_t originAt) {
  // The two range corners lie at 4 and 16 with three values each, of which the third is not used.
  // They are sorted below, so the rectangle is well formed even if the file has them swapped.
  const double minX = toMaster(e.range(4), 0), minY = toMaster(e.range(8), 1);
  const double maxX = toMaster(e.range(16), 0), maxY = toMaster(e.range(20), 1);
  checkRange(e, minX, minY);
  checkRange(e, maxX, maxY);
  const double x = toMaster(e.i32(originAt), 0), y = toMaster(e.i32(originAt + 4), 1);
  checkRange(e, x, y);
  text->SetByDoubleRect(TDoubleRect{std::min(minX, maxX), std::min(minY, maxY),
                                    std::max(minX, maxX), std::max(minY, maxY)});
  // The anchor moves, the rectangle stays.
  text->SetAbsRefX(x);
  text->SetAbsRefY(y);
  text->FTextAngle = dgnAngle(rotation);
  // Unlike FHeight in readText this does not depend on FUOR: a value of 500000 gives 3.
  text->FTextHeight = heightMult * 6.0 / 1000000.0;
}

void TDGNImport::readTextNode(const TElementView& e) {
  // Offsets are those of the 2D layout, the only one readElement sends here; the last read, the
  // origin's y, ends at byte 70.
  e.require(70);
  auto* tmp = new TtmpText;
  // The node starts without text; the complex texts after it find it here and add their lines.
  FCurrentTmpText = tmp;
  try {
    FillTextStyle(e.u8(44));
    placeTmpText(e, tmp, e.i32(58), e.i32(54), 62);
  } catch (...) {
    delete tmp;
    throw;
  }
  FLevelEntities[e.Level].Get()->AddAndUpdateRect(tmp);
}

void TDGNImport::FillTextStyle(int32_t aCode) {
  TtmpText* text = FCurrentTmpText.Get();
  if (!text) return;
  // Defaults are set first and stay when there are no TextStyles or none of them fits.
  text->FFontCode = aCode;
  text->FFontName = "Arial";
  text->FFontStyle = 0;
  text->FTextColor = clBlack;
  text->FTextSize = 0;
  if (FTMPTextColor != 0) text->FTextColor = FTMPTextColor;
  TEntity* styles = FTextStyles.Get();
  if (!styles) return;
  // Styles are found by the font code as a decimal name: font 23 looks for "23".
  auto* style = As<TParagraphStyle>(styles->FindElementName(std::to_string(aCode)));
  if (!style) return;
  text->FFontName = style->FFontName;
  text->FFontStyle = FontStyleBit(style->FFontStyle);
  text->FTextColor = style->FTextColor;
  text->FTextSize = style->FTextSize;
  // Repeated because the style has just replaced the colour; a TMPTextColor other than 0 wins over
  // both the default and the style.
  if (FTMPTextColor != 0) text->FTextColor = FTMPTextColor;
}

void RegisterDgnImportClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TDGNImport::StaticClass());
}

} // namespace kuv
