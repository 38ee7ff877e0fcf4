// The shapefile import.
#include "exchange/shape_import.h"

#include "exchange/dired_elements.h"
#include "exchange/registers.h"
#include "exchange/shape_elements.h"
#include "exchange/shape_table.h"
#include "geometry/composite_geometries.h"
#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/geometry_types.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/technologies.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/file_io.h"
#include "platform/in_out_error.h"
#include "platform/paths.h"
#include "platform/process_switches.h"
#include "platform/screen_cursors.h"
#include "platform/ui_service.h"
#include "script/cond_creator.h"
#include "script/operator_tree.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kuv {

// A ring of the polygon record being read: its points, its signed area
// (positive clockwise), its extent, the ring whose hole it is (-1: an area
// of its own) and the area made of it.
struct TShapeRing {
  // From is the first point and To the one after the last, both as indexes into the points of the
  // record.
  int32_t From = 0;
  int32_t To = 0;
  double Area = 0;
  TDoubleRect Box;
  // An index into FRings, so it stays valid only while that list keeps its order.
  int32_t Owner = -1;
  // Set only for rings with no owner; holes are built later and go straight into their owner's
  // area.
  TAreaElement* Made = nullptr;
};

KUV_IMPLEMENT_CLASS(TShapeFileImport, TTool, "T_shpimp") {
  using T = TShapeFileImport;
  b.String<&T::GetFileName, &T::SetFileName>("FileName").Stored(false);
  b.String<&T::GetSType, &T::SetSType>("SType");
  b.Integer<&T::GetiType, &T::SetiType>("iType");
  b.String<&T::GetCondition, &T::SetCondition>("Condition").Stored(false);
  b.Integer<&T::GetFileLength, nullptr>("FileLength").Stored(false);
  b.Object<TBlockRegister, &T::GetRegister, nullptr>("Register").Stored(false);
}

std::string TShapeFileImport::NumberToPropertyName(int32_t number) {
  return number == 0 ? "FileName" : "Output";
}

// Positional reads of a file through one buffer that is reused, so that a
// large file costs no more memory than its largest record and a few MB.
class TShapeFileWindow {
public:
  ~TShapeFileWindow() {
    if (FFd >= 0) ::close(FFd);
  }
  // False when the path names no regular file that can be opened.
  bool Open(const std::string& path) {
    FFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    // The descriptor is already a member here, so a path refused for being a directory or a device
    // is still closed by the destructor.
    if (FFd < 0 || ::fstat(FFd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    FSize = info.st_size;
    return true;
  }
  int64_t Size() const { return FSize; }
  // The bytes from `from` up to `to` (0 <= from <= to <= Size); nil when
  // the file holds fewer now or cannot be read.
  const unsigned char* At(int64_t from, int64_t to) {
    // Bytes already in the buffer are served without a read. A returned pointer is good only until
    // a later call misses the buffer, because that call overwrites or replaces it; callers copy
    // what they need longer.
    if (from >= FStart && to <= FStart + FLength)
      return reinterpret_cast<const unsigned char*>(FBuffer.get()) + (from - FStart);
    // At least 4 MB is read ahead where the file has it, so a run of small records costs one read
    // for many. The end of the file cuts this down, and a request beyond the end gives nil.
    const int64_t want = std::min(std::max(to - from, kChunk), FSize - from);
    if (want < to - from) return nullptr;
    // The buffer only grows. Its old content need not be kept, as it is about to be read over.
    if (static_cast<size_t>(want) > FCapacity) {
      FBuffer.reset(new char[static_cast<size_t>(want)]);
      FCapacity = static_cast<size_t>(want);
    }
    int64_t done = 0;
    // A read may deliver less than asked or be interrupted by a signal, so it goes on until the
    // wanted bytes are there. Zero means that the file has become shorter since it was opened.
    while (done < want) {
      const ssize_t n = ::pread(FFd, FBuffer.get() + done, static_cast<size_t>(want - done),
                                static_cast<off_t>(from + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += n;
    }
    // The window is recorded even after a short read, so that FStart and FLength always describe
    // what the buffer really holds.
    FStart = from;
    FLength = done;
    if (done < to - from) return nullptr;
    return reinterpret_cast<const unsigned char*>(FBuffer.get());
  }

private:
  static constexpr int64_t kChunk = int64_t(4) << 20;
  int FFd = -1;
  int64_t FSize = 0;
  std::unique_ptr<char[]> FBuffer;
  size_t FCapacity = 0;
  int64_t FStart = 0;
  int64_t FLength = 0;
};

TShapeFileImport::TShapeFileImport() = default;

TShapeFileImport::~TShapeFileImport() {
  delete FConditionTree;
  if (FWaitCursor) SetWaitCursor(false);
}

void TShapeFileImport::SetFileName(const std::string& value) {
  // Assigning the name opens the file at once. Everything known of the former file is dropped
  // first, so after an exception FLoaded is false and the reading methods return nothing instead
  // of mixing two files.
  FFileName = value;
  FFile.reset();
  FLoaded = false;
  FHeader = TShpFileHeader();
  FRegister = nullptr;
  FHasRecord = false;
  auto file = std::make_unique<TShapeFileWindow>();
  if (!file->Open(ResolvePath(value))) throw EInOutError(2, "Soubor " + value + " nelze otevřít");
  const unsigned char* header =
      file->Size() >= int64_t(TShpFileHeader::Size) ? file->At(0, TShpFileHeader::Size) : nullptr;
  if (!header)
    throw ENelpa(value + ": hlavička je zkrácená: " + std::to_string(file->Size()) + " bajtů ze " +
                 std::to_string(TShpFileHeader::Size));
  // The header is copied, because the buffer it lies in is reused for the records.
  std::copy_n(header, TShpFileHeader::Size, FHeader.Bytes);
  FFile = std::move(file);
  FPosition = TShpFileHeader::Size;
  FRecordIndex = 0;
  FHasRecord = false;
  FLoaded = true;
  // The type and its letter follow the header of the file and replace whatever was set before the
  // name was assigned.
  FiType = FHeader.GetShapeType();
  FSType = ShpTypeLetter(FiType);
}

int32_t TShapeFileImport::GetFileLength() const {
  // The header's length can exceed an int32_t, since it is twice an unsigned 32-bit word count. It
  // is cut to the largest int32_t instead of turning negative.
  return FLoaded ? static_cast<int32_t>(std::min<int64_t>(FHeader.GetFileLength(),
                                                          std::numeric_limits<int32_t>::max()))
                 : 0;
}

TBlockRegister* TShapeFileImport::GetRegister() {
  // The register is looked up by file name on the first use and then remembered; SetFileName
  // clears the reference, so the next file gets its own.
  if (TBlockRegister* reg = FRegister.Get()) return reg;
  if (TRegister* root = FindOrCreateRegister())
    FRegister = root->GetAndCreateBlockRegister(FFileName, "TShapeBlockRegister");
  return FRegister.Get();
}

std::string TShapeFileImport::where() const {
  // The record is told by its position in the file, counted from 1, and by the byte where it
  // starts. The number stored in the record may differ.
  return FFileName + ", záznam " + std::to_string(FRecordIndex) + " (bajt " +
         std::to_string(FRecordStart) + ")";
}

void TShapeFileImport::report(const std::string& text) {
  // Each reported problem is counted, and readRecords closes with a line giving the total.
  ++FErrors;
  TWorld* world = World();
  TTechnology* main = world ? world->GetMainTool() : nullptr;
  (main ? static_cast<TElement*>(main) : this)->PostTextMsg(tm_AddToProtocol, text, main);
}

bool TShapeFileImport::prepareCondition() {
  delete FConditionTree;
  FConditionTree = nullptr;
  // An empty condition is a success without a tree, and finish then accepts every feature. False
  // means that a condition was given but could not be compiled.
  if (FCondition.empty()) return true;
  try {
    FConditionTree = CompileCondition(FCondition);
  } catch (const ENelpa&) {
    return false;
  }
  return FConditionTree != nullptr;
}

TElement* TShapeFileImport::finish(TElement* feature) {
  // The feature is registered before the condition is tried, so the condition sees it already in
  // its register.
  if (TBlockRegister* reg = GetRegister()) reg->RegisterObject(feature);
  if (FConditionTree) {
    bool accepted = true;
    try {
      FConditionTree->SetParamItem(0, feature);
      accepted = FConditionTree->IsTrue();
    } catch (const ENelpa&) {
      // A condition that raises leaves accepted at true: the feature stays in, and readRecords
      // reports how many there were. Only a condition that evaluates to false removes one.
      ++FConditionErrors;
    }
    if (!accepted) {
      delete feature; // taken out of its register slot as it goes
      return nullptr;
    }
  }
  // From here on the feature is rebuilt only when the switch asks for it. The condition has by
  // then been applied to the shape element itself, with its own properties.
  if (!SHPAsDiredSwitch()) return feature;
  auto* shape = As<TSHPFileElement>(feature);
  TDireDElement* dired = nullptr;
  if (As<TSHPAreaElement>(shape)) {
    auto* area = new TDiredAreaElement;
    area->FDruh = 1;
    dired = area;
  } else if (As<TSHPLineElement>(shape)) {
    dired = new TDiredLineElement;
  } else {
    dired = new TDiredPointElement;
  }
  dired->FBarva = shape->FBarva;
  dired->FZnacka = shape->FZnacka;
  TGeometry* geometry = shape->GetGeometry();
  if (geometry) {
    // The geometry is taken out of the shape element before the new feature receives it, so that
    // it never has two parents. The shape element is then kept as the properties of the new
    // feature.
    shape->RemoveElement(geometry);
    dired->SetGeometry(geometry);
  }
  dired->SetProperties(shape);
  return dired;
}

namespace {

// The extent of points (x, y pairs of little-endian doubles).
TDoubleRect extentOf(const unsigned char* points, int64_t from, int64_t to) {
  TDoubleRect r;
  if (from >= to) return r;
  // The first point sets all four bounds, so the result does not depend on the default values of
  // the rectangle. An empty range returns that default.
  r.MinX = r.MaxX = ShpGetDouble(points + 16 * from);
  r.MinY = r.MaxY = ShpGetDouble(points + 16 * from + 8);
  for (int64_t i = from + 1; i < to; ++i) {
    const double x = ShpGetDouble(points + 16 * i), y = ShpGetDouble(points + 16 * i + 8);
    r.MinX = std::min(r.MinX, x);
    r.MaxX = std::max(r.MaxX, x);
    r.MinY = std::min(r.MinY, y);
    r.MaxY = std::max(r.MaxY, y);
  }
  return r;
}

// The signed area of the ring of points, summed as the areas sum their
// vertices: positive when the ring runs clockwise.
double ringSignedArea(const unsigned char* points, int64_t from, int64_t to) {
  if (from >= to) return 0;
  const double firstX = ShpGetDouble(points + 16 * from);
  const double firstY = ShpGetDouble(points + 16 * from + 8);
  double lastX = firstX, lastY = firstY, sum = 0;
  for (int64_t i = from + 1; i < to; ++i) {
    const double x = ShpGetDouble(points + 16 * i), y = ShpGetDouble(points + 16 * i + 8);
    // Each edge adds the signed area between itself and the x axis. The square (0,0), (0,1),
    // (1,1), (1,0) gets 1 * 2 / 2 = 1 from its top edge and 0 from the others, so it is clockwise.
    sum += (x - lastX) * (y + lastY) / 2;
    lastX = x;
    lastY = y;
  }
  // The closing edge is added here, so an open ring gives the same area as a closed one, whose
  // closing edge has no length.
  return sum + (firstX - lastX) * (firstY + lastY) / 2;
}

// Where the point lies against the closed ring: 1 inside, -1 outside, 0 on its edge.
int pointAgainstRing(const unsigned char* points, int64_t from, int64_t to, double x, double y) {
  bool inside = false;
  // The walk starts with the edge from the last point to the first. The range must not be empty,
  // as the last point is read at once.
  double ax = ShpGetDouble(points + 16 * (to - 1)), ay = ShpGetDouble(points + 16 * (to - 1) + 8);
  for (int64_t i = from; i < to; ++i) {
    const double bx = ShpGetDouble(points + 16 * i), by = ShpGetDouble(points + 16 * i + 8);
    // The point is on the edge when it is collinear with both ends and lies within their box. The
    // comparison is exact, without a tolerance.
    if ((bx - ax) * (y - ay) == (by - ay) * (x - ax) && std::min(ax, bx) <= x &&
        x <= std::max(ax, bx) && std::min(ay, by) <= y && y <= std::max(ay, by))
      return 0;
    // Counts the edges that cross the ray to the right of the point; an odd number means inside.
    // The test for the heights takes one end as open, so a shared vertex is not counted twice and
    // a horizontal edge never reaches the division. In a square from 0 to 2, the point (1,1)
    // crosses only the side at x = 2.
    if ((ay > y) != (by > y) && x < ax + (y - ay) * (bx - ax) / (by - ay)) inside = !inside;
    ax = bx;
    ay = by;
  }
  return inside ? 1 : -1;
}

// The points as a polyline or area with that extent.
template <class Poly>
Poly* makePoly(const unsigned char* points, int64_t from, int64_t to, const TDoubleRect& extent) {
  auto* poly = new Poly;
  poly->ReserveElements(static_cast<int>(to - from));
  for (int64_t i = from; i < to; ++i)
    poly->AddElement(
        new T2DCoordinate(ShpGetDouble(points + 16 * i), ShpGetDouble(points + 16 * i + 8)));
  // The extent is handed over ready-made, so it need not be worked out again from the new
  // coordinates.
  poly->SetByDoubleRect(extent);
  return poly;
}

template <class Poly> Poly* makePoly(const unsigned char* points, int64_t from, int64_t to) {
  return makePoly<Poly>(points, from, to, extentOf(points, from, to));
}

// The outer ring holds the hole: the hole's extent lies in the outer's and
// its first vertex off the outer's edge lies inside (one wholly on the edge counts as held).
bool ringHolds(const unsigned char* points, const TShapeRing& outer, const TShapeRing& hole) {
  // The boxes are compared first, which rules out most far-off pairs without walking the ring.
  if (hole.Box.MinX < outer.Box.MinX || hole.Box.MaxX > outer.Box.MaxX ||
      hole.Box.MinY < outer.Box.MinY || hole.Box.MaxY > outer.Box.MaxY)
    return false;
  for (int64_t i = hole.From; i < hole.To; ++i) {
    const int where = pointAgainstRing(points, outer.From, outer.To, ShpGetDouble(points + 16 * i),
                                       ShpGetDouble(points + 16 * i + 8));
    // A single vertex off the edge decides for the whole hole. That is enough as long as the rings
    // of a record do not cross each other.
    if (where != 0) return where > 0;
  }
  return true;
}

} // namespace

bool TShapeFileImport::readParts(const unsigned char* content, int64_t size, int64_t& numPoints,
                                 const unsigned char*& points) {
  // The content starts behind the shape type. On success FParts holds the usable parts as
  // half-open point ranges and may be empty; points refers into the file window and is good until
  // its next read.
  FParts.clear();
  if (size < static_cast<int64_t>(TShpArcRec::Size)) {
    report(where() + ": záznam má za typem tvaru " + std::to_string(size) +
           " bajtů, pro obdélník a počty se čeká 40");
    return false;
  }
  TShpArcRec box;
  std::copy_n(content, TShpArcRec::Size, box.Bytes);
  const int64_t numParts = box.GetNumParts();
  numPoints = box.GetNumPoints();
  // The counts are checked against the real size before anything is reserved or read by them;
  // 64-bit arithmetic keeps large counts from overflowing. A closed square in one part needs 40 +
  // 4 + 5 * 16 = 124 bytes. Content longer than needed is accepted.
  if (numParts < 0 || numPoints < 0 || 40 + 4 * numParts + 16 * numPoints > size) {
    report(where() + ": " + std::to_string(numParts) + " částí a " + std::to_string(numPoints) +
           " bodů se nevejde do " + std::to_string(size) + " bajtů záznamu");
    return false;
  }
  const unsigned char* starts = content + 40;
  points = starts + 4 * numParts;
  FParts.reserve(static_cast<size_t>(numParts));
  for (int64_t i = 0; i < numParts; ++i) {
    const int64_t from = ShpGetLE32(starts + 4 * i);
    // A part ends where the next one starts, and the last ends with the points. Starts 0 and 5
    // with 9 points give the ranges 0 to 5 and 5 to 9.
    const int64_t to = i + 1 < numParts ? ShpGetLE32(starts + 4 * (i + 1)) : numPoints;
    if (from < 0 || from >= numPoints || to > numPoints || to <= from) {
      report(where() + ": část " + std::to_string(i + 1) + " vede od bodu " + std::to_string(from) +
             " do " + std::to_string(to) + ", mimo " + std::to_string(numPoints) +
             " bodů záznamu; část se vynechává");
      // Only the bad part is left out; the rest of the record is still read. As a start is also
      // the end of the part before it, one wrong start can cost two parts.
      continue;
    }
    FParts.emplace_back(static_cast<int32_t>(from), static_cast<int32_t>(to));
  }
  return true;
}

TElement* TShapeFileImport::readArea(const unsigned char* content, int64_t size, int32_t recNo,
                                     int32_t shapeType) {
  int64_t numPoints = 0;
  const unsigned char* points = nullptr;
  if (!readParts(content, size, numPoints, points)) return nullptr;
  TAreaElement* geometry = nullptr;
  // The rings: the first part whatever its size, the others of four points
  // or more; outer rings run clockwise (zero or positive signed area),
  // holes counter-clockwise.
  FRings.clear();
  int outers = 0;
  for (size_t p = 0; p < FParts.size(); ++p) {
    const auto [from, to] = FParts[p];
    if (!FRings.empty() && to - from < 4) continue; // a ring needs four points
    TShapeRing ring;
    ring.From = from;
    ring.To = to;
    ring.Area = ringSignedArea(points, from, to);
    ring.Box = extentOf(points, from, to);
    if (ring.Area >= 0) ++outers;
    FRings.push_back(ring);
  }
  // With one outer ring every hole is its hole, wherever it stands. With
  // several, each hole goes to the smallest outer ring that holds it; one
  // that lies in none is an area of its own, and so is every ring of a
  // record without an outer ring.
  int32_t onlyOuter = -1;
  // A single outer ring is found once here, which spares the holes the search by position.
  if (outers == 1)
    for (size_t k = 0; k < FRings.size() && onlyOuter < 0; ++k)
      if (FRings[k].Area >= 0) onlyOuter = static_cast<int32_t>(k);
  for (TShapeRing& hole : FRings) {
    if (hole.Area >= 0 || outers == 0) continue;
    if (onlyOuter >= 0) {
      hole.Owner = onlyOuter;
      continue;
    }
    double smallest = 0;
    for (size_t k = 0; k < FRings.size(); ++k) {
      const TShapeRing& outer = FRings[k];
      // Rings that are holes cannot own, and an outer ring no smaller than the best one so far is
      // passed over before the costlier test. When outers of area 100 and 16 both hold the hole,
      // the one of 16 gets it, in whichever order they stand.
      if (outer.Area < 0 || (hole.Owner >= 0 && outer.Area >= smallest)) continue;
      if (ringHolds(points, outer, hole)) {
        hole.Owner = static_cast<int32_t>(k);
        smallest = outer.Area;
      }
    }
  }
  // The areas in the order of their rings, then the holes into them.
  TMultiAreaElement* multi = nullptr;
  for (TShapeRing& ring : FRings) {
    if (ring.Owner >= 0) continue;
    ring.Made = makePoly<TAreaElement>(points, ring.From, ring.To, ring.Box);
    // A single area stays a plain geometry. The multi-area is made only when a second one turns
    // up, and then takes in the first so that the order is kept.
    if (!geometry) {
      geometry = ring.Made;
      continue;
    }
    if (!multi) {
      multi = new TMultiAreaElement;
      multi->AddAndUpdateRect(geometry);
      geometry = multi;
    }
    multi->AddAndUpdateRect(ring.Made);
  }
  // The holes wait until all areas exist, because a hole may stand before its outer ring in the
  // file. Made is set for every owner: only rings of zero or positive area own holes, and these
  // have no owner themselves.
  for (const TShapeRing& ring : FRings)
    if (ring.Owner >= 0)
      FRings[static_cast<size_t>(ring.Owner)].Made->AddHole(
          makePoly<TAreaElement>(points, ring.From, ring.To, ring.Box));
  if (multi) {
    // The reference point of the last area.
    auto* last = As<TAreaElement>(multi->At(multi->Count() - 1));
    multi->SetAbsRefX(last->GetX());
    multi->SetAbsRefY(last->GetY());
  }
  auto* feature = new TSHPAreaElement;
  feature->FRecNo = recNo;
  feature->FShapeType = shapeType;
  feature->FBarva = 10;
  feature->FZnacka = 1;
  // A record without usable parts still gives a feature, only without geometry, so its number is
  // not lost.
  if (geometry) feature->SetGeometry(geometry);
  return finish(feature);
}

TElement* TShapeFileImport::readLine(const unsigned char* content, int64_t size, int32_t recNo,
                                     int32_t shapeType) {
  int64_t numPoints = 0;
  const unsigned char* points = nullptr;
  if (!readParts(content, size, numPoints, points)) return nullptr;
  TPolyLineElement* geometry = nullptr;
  TPolyLineElement* first = nullptr;
  for (size_t p = 0; p < FParts.size(); ++p) {
    const auto [from, to] = FParts[p];
    // The first part is taken whatever its length, even with a single point, while later parts
    // need two.
    if (!first) {
      first = geometry = makePoly<TPolyLineElement>(points, from, to);
      continue;
    }
    if (to - from < 2) continue; // a line part needs two points
    // The geometry is still the first line here only when no second part has come yet. The first
    // line then becomes the first member of the new multi-line, so a record of one part remains a
    // plain line.
    if (geometry == first) {
      auto* multi = new TMultiPolyLineElement;
      multi->AddPolyLine(first, true);
      multi->UpdateRect(first);
      geometry = multi;
    }
    auto* part = makePoly<TPolyLineElement>(points, from, to);
    geometry->AddPolyLine(part, true);
    // Adding a part is followed by widening the extent with it, here and for the first part above.
    geometry->UpdateRect(part);
  }
  auto* feature = new TSHPLineElement;
  feature->FRecNo = recNo;
  feature->FShapeType = shapeType;
  feature->FBarva = 13;
  feature->FZnacka = 0;
  if (geometry) feature->SetGeometry(geometry);
  return finish(feature);
}

TElement* TShapeFileImport::readPoint(const unsigned char* content, int64_t size, int32_t recNo,
                                      int32_t shapeType) {
  // Only X and Y are used. Longer content is accepted and its remaining bytes are ignored.
  if (size < static_cast<int64_t>(TShpPointRec::Size)) {
    report(where() + ": záznam má za typem tvaru " + std::to_string(size) +
           " bajtů, pro X a Y se čeká 16");
    return nullptr;
  }
  TShpPointRec rec;
  std::copy_n(content, TShpPointRec::Size, rec.Bytes);
  auto* point = new TPointElement;
  point->SetX(rec.GetX());
  point->SetY(rec.GetY());
  auto* feature = new TSHPPointElement;
  feature->FRecNo = recNo;
  feature->FShapeType = shapeType;
  feature->FBarva = 13;
  feature->FZnacka = 0;
  feature->SetGeometry(point);
  return finish(feature);
}

int64_t TShapeFileImport::dataEnd() const {
  // Reading stops at the shorter of the two lengths: a header that states 1000 bytes on a file of
  // 800 gives 800, and bytes behind the stated length are not taken for records.
  return FLoaded ? std::min<int64_t>(FHeader.GetFileLength(), FFile->Size()) : 0;
}

bool TShapeFileImport::SkipNextRec() {
  if (!FLoaded) return false;
  // The position moves past a record only on the next call, so the current one can be read until
  // then. When a call fails, the position stays at the record that could not be taken.
  if (FHasRecord) FPosition = FRecordEnd;
  FHasRecord = false;
  const int64_t end = dataEnd();
  if (FPosition >= end) return false;
  ++FRecordIndex;
  FRecordStart = FPosition;
  if (FPosition + static_cast<int64_t>(TShpFileRecHeader::Size) > end) {
    report(where() + ": hlavička záznamu je zkrácená koncem dat");
    return false;
  }
  const unsigned char* header =
      FFile->At(FPosition, FPosition + static_cast<int64_t>(TShpFileRecHeader::Size));
  if (!header) {
    report(where() + ": soubor končí před hlavičkou záznamu");
    return false;
  }
  std::copy_n(header, TShpFileRecHeader::Size, FRecHeader.Bytes);
  const int64_t length = FRecHeader.GetRecLength();
  // The content must at least hold the 4-byte shape type, which is read together with the 8 bytes
  // of the record header. Negative lengths are refused by the same test.
  if (length < 4) {
    report(where() + ": délka obsahu " + std::to_string(length / 2) + " slov, čekají se aspoň 2");
    return false;
  }
  // The stored length does not count the record header, hence the 8 bytes. The end is checked
  // against the data before the read, so a false length cannot ask for a huge buffer.
  const int64_t recordEnd = FPosition + 8 + length;
  if (recordEnd > end) {
    report(where() + ": jeho " + std::to_string(length) +
           " bajtů obsahu přesahuje konec dat v bajtu " + std::to_string(end));
    return false;
  }
  const unsigned char* record = FFile->At(FPosition, recordEnd);
  if (!record) {
    report(where() + ": soubor končí uvnitř záznamu");
    return false;
  }
  // The content passed on starts behind the shape type: a point record of 20 bytes leaves 16 for X
  // and Y. The pointer lies in the window's buffer and lasts until the next record is fetched.
  FContent = record + TShpFileRecHeader::Size;
  FContentSize = recordEnd - (FPosition + static_cast<int64_t>(TShpFileRecHeader::Size));
  FRecordEnd = recordEnd;
  FHasRecord = true;
  return true;
}

bool TShapeFileImport::handConditionReady() {
  // The condition is compiled again only when its text has changed. One that cannot be compiled is
  // therefore reported once and not for each record, and nothing is read until it is replaced.
  if (!FConditionPrepared || FPreparedCondition != FCondition) {
    FConditionPrepared = true;
    FPreparedCondition = FCondition;
    if (!prepareCondition())
      report(FFileName + ": podmínku nelze přeložit, nenačte se žádný prvek: " + FCondition);
  }
  return FCondition.empty() || FConditionTree;
}

TElement* TShapeFileImport::ReadArea(int32_t aRecNo, int32_t aShapeType) {
  // Needs a successful SkipNextRec before it. The number and the type come from the caller and are
  // only stored in the feature; they are not compared with the record. Null also comes back when
  // the condition rejects the feature.
  if (!FHasRecord || !handConditionReady()) return nullptr;
  return readArea(FContent, FContentSize, aRecNo, aShapeType);
}

TElement* TShapeFileImport::ReadLine(int32_t aRecNo, int32_t aShapeType) {
  if (!FHasRecord || !handConditionReady()) return nullptr;
  return readLine(FContent, FContentSize, aRecNo, aShapeType);
}

TElement* TShapeFileImport::ReadPoint(int32_t aRecNo, int32_t aShapeType) {
  if (!FHasRecord || !handConditionReady()) return nullptr;
  return readPoint(FContent, FContentSize, aRecNo, aShapeType);
}

template <class Add> void TShapeFileImport::readRecords(TKind kind, Add add) {
  if (!FLoaded) return;
  FErrors = 0;
  FConditionErrors = 0;
  // The condition is compiled afresh for each run and marked as prepared, so that reading single
  // records afterwards does not compile the same text again.
  const bool conditionOk = prepareCondition();
  FConditionPrepared = true;
  FPreparedCondition = FCondition;
  if (!conditionOk) {
    ++FErrors;
    SetError(1);
    UI().ShowMessage("Condition processing Error\r\n" + FCondition);
    return;
  }
  // The wait cursor stays until the tool is freed.
  SetWaitCursor(true);
  FWaitCursor = true;
  const int64_t declared = FHeader.GetFileLength();
  const int64_t size = FFile->Size();
  const int64_t end = dataEnd();
  StartProgress("SHP import: " + FFileName, 0, GetFileLength());
  if (declared > size)
    report(FFileName + ": hlavička udává délku souboru " + std::to_string(declared) +
           " bajtů, soubor má " + std::to_string(size) + "; čte se do jeho konce");
  // The progress is shown about a hundred times over the file; for 50000 bytes of data the step is
  // 500. The lower bound of 1 keeps it above zero for very small files.
  const int64_t step = std::max<int64_t>(end / 100, 1);
  int64_t mark = 0;
  // Reading starts again from the first record, so the tool can run repeatedly on one file, and a
  // record fetched before by SkipNextRec is given up.
  FPosition = TShpFileHeader::Size;
  FRecordIndex = 0;
  FHasRecord = false;
  try {
    while (SkipNextRec()) {
      const int64_t after = FRecordStart + static_cast<int64_t>(TShpFileRecHeader::Size);
      if (after > mark) {
        SetProgress(static_cast<int32_t>(std::min<int64_t>(after, INT32_MAX)));
        SetProgressText("Čtení: " + FFileName + "; " + std::to_string(after) + "(" +
                        std::to_string(GetFileLength()) + ")");
        ProcessMessages();
        mark += step;
      }
      const int32_t recNo = FRecHeader.GetRecNo();
      const int32_t type = FRecHeader.GetShapeType();
      TElement* feature = nullptr;
      // Each record is judged by its own type and not by the one in the file header. Records of an
      // unwanted or unknown type are passed over without a report.
      switch (type) {
      case shpPolygon:
      case shpPolygonZ:
        if (kind == kindAll || kind == kindAreas)
          feature = readArea(FContent, FContentSize, recNo, type);
        break;
      case shpPolyLine:
      case shpPolyLineZ:
      case shpPolyLineM:
        if (kind == kindAll || kind == kindLines)
          feature = readLine(FContent, FContentSize, recNo, type);
        break;
      case shpPoint:
        if (kind == kindAll || kind == kindPoints)
          feature = readPoint(FContent, FContentSize, recNo, type);
        break;
      default:
        break;
      }
      // Null stands for a damaged record or one that the condition rejected; the reading goes on
      // with the next. An accepted feature is handed to the caller's layer.
      if (feature) add(feature);
    }
  } catch (const std::exception& e) {
    report(where() + ": " + e.what());
  }
  FHasRecord = false;
  if (FConditionErrors > 0)
    report(FFileName + ": podmínku nešlo vyhodnotit u " + std::to_string(FConditionErrors) +
           " prvků, ty zůstaly");
  // The text is put together before report raises the count, so the total does not include this
  // line itself.
  if (FErrors > 0)
    report("SHP import: " + FFileName + ": " + std::to_string(FErrors) +
           " problémů, viz řádky výše");
  EndProgress();
  ProcessMessages();
}

void TShapeFileImport::DoIt() {
  TTool::DoIt();
  SetError(0);
  if (!FLoaded) return;
  if (!GetOutput()) SetOutput(new TGeometryElementCollection);
  auto* output = As<TEntity>(GetOutput());
  // An output that cannot hold elements stops the import before any record is read.
  if (!output) return;
  readRecords(kindAll, [&](TElement* feature) { output->AddElement(feature); });
  // The features are added without touching the extent, which is then worked out once for the
  // whole output.
  if (auto* rect = As<TRectEntity>(output)) rect->ResetAndUpdate();
}

namespace {

template <class C> C* newLayer(const std::string& name) {
  auto* layer = new C;
  layer->SetName(name);
  return layer;
}

} // namespace

TAreaCollection* TShapeFileImport::ReadAreas() {
  if (!FLoaded) return nullptr;
  // The layer is new on each call and is left to the caller. It comes back empty, not null, when
  // the condition cannot be compiled or no record is of this kind; only an unloaded file gives
  // null. Lines and points below work the same way.
  auto* layer = newLayer<TAreaCollection>(FFileName);
  readRecords(kindAreas, [&](TElement* feature) { layer->AddAndUpdateRect(feature); });
  return layer;
}

TPolyLineCollection* TShapeFileImport::ReadLines() {
  if (!FLoaded) return nullptr;
  auto* layer = newLayer<TPolyLineCollection>(FFileName);
  readRecords(kindLines, [&](TElement* feature) { layer->AddAndUpdateRect(feature); });
  return layer;
}

TPointCollection* TShapeFileImport::ReadPoints() {
  if (!FLoaded) return nullptr;
  auto* layer = newLayer<TPointCollection>(FFileName);
  readRecords(kindPoints, [&](TElement* feature) { layer->AddAndUpdateRect(feature); });
  return layer;
}

void RegisterShapeImportClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TShapeFileImport::StaticClass());
}

} // namespace kuv
