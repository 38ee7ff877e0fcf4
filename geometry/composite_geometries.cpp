// Composite geometries: multi-part lines, line-bounded areas, multi-part areas.
#include "geometry/composite_geometries.h"

#include "geometry/coordinates.h"
#include "geometry/plane_geometry.h"
#include "model/class_registry.h"
#include "model/elements.h"
#include "model/messages.h"

#include <algorithm>
#include <vector>

namespace kuv {

// --- TLineOrigins --------------------------------------------------------------------------------

bool TLineOrigins::Get(int index) const {
  // A negative index or one past the stored string reads as clear, so a chain whose bits were
  // never set is taken backwards throughout.
  if (index < 0) return false;
  // Eight bits go into each character although it is 16 bits wide: index 11 is bit 3 of character
  // 1.
  size_t slot = static_cast<size_t>(index) / 8;
  if (slot >= FBits.size()) return false;
  return (FBits[slot] >> (index % 8)) & 1;
}

void TLineOrigins::Set(int index, bool value) {
  if (index < 0) return;
  size_t slot = static_cast<size_t>(index) / 8;
  // The characters added here are zero, so the children between the old end and this index keep
  // reading as backwards.
  if (slot >= FBits.size()) FBits.resize(slot + 1, u'\0');
  char16_t mask = static_cast<char16_t>(1u << (index % 8));
  if (value)
    FBits[slot] = static_cast<char16_t>(FBits[slot] | mask);
  else
    FBits[slot] = static_cast<char16_t>(FBits[slot] & ~mask);
}

// The count is the number of children after the insertion, with the new child already in place. An
// empty string needs no shifting, since missing bits and moved clear bits read alike.
void TLineOrigins::Insert(int index, int count, bool value) {
  if (!Empty() && index != count - 1)
    for (int j = count - 1; j > index; --j) Set(j, Get(j - 1));
  // Runs last, once the old bit at this index has been copied upwards; set earlier, it would be
  // copied into the bit above and the old one lost. The loop goes from the top down for the same
  // reason.
  Set(index, value);
}

// Here the count is the number of children before the removal, so the call belongs before the
// child leaves. With bits 1, 0, 1 and index 0, the loop gives 0, 1, 1 and the clearing below gives
// 0, 1, 0.
void TLineOrigins::Remove(int index, int count) {
  for (int j = index; j < count - 1; ++j) Set(j, Get(j + 1));
  // The vacated last bit is cleared where the string reaches it.
  if (count > 0 && static_cast<size_t>(count - 1) / 8 < FBits.size()) Set(count - 1, false);
}

// Writes the low byte of each character, high digit first, which is enough because Set touches
// bits 0 to 7 alone. Bits 0, 2 and 8 set give characters 5 and 1, hence "0501".
std::string TLineOrigins::ToHex() const {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (char16_t c : FBits) {
    text += digits[(c >> 4) & 0xF];
    text += digits[c & 0xF];
  }
  return text;
}

// Replaces all bits held so far. A bad pair still takes up one character, so the pairs after it
// keep their places and their children.
void TLineOrigins::FromHex(const std::string& text) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  FBits.clear();
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    int high = digit(text[i]), low = digit(text[i + 1]);
    FBits += high < 0 || low < 0 ? u'\0' : static_cast<char16_t>(high * 16 + low);
  }
}

// --- chains of lines (shared by the two line-chain classes) --------------------------------------

namespace {

// The walk as it stands when no element list changed since it was left,
// else from the chain's beginning.
TChainWalk& currentWalk(TChainWalk& walk) {
  // Any element list change in the program moves this number on, not just a change to this chain.
  // That covers vertices added to a shared line from elsewhere, which the chain itself would not
  // notice.
  const uint64_t now = ListChanges();
  if (walk.Stamp != now) {
    walk = TChainWalk{};
    walk.Stamp = now;
  }
  return walk;
}

// Each line leaves out its last vertex in chain direction because the next line begins with it:
// lines of 3 and 4 vertices count 2 + 3 = 5. Children that are not polylines add nothing but still
// take up an origin bit.
int32_t chainCount(TEntity* chain, TChainWalk& known) {
  TChainWalk& walk = currentWalk(known);
  if (walk.Counted) return walk.Count;
  int32_t count = 0;
  for (int i = 0; i < chain->Count(); ++i)
    if (auto* line = As<TPolyLineElement>(chain->At(i))) count += line->GetCoordsCount() - 1;
  walk.Count = count;
  walk.Counted = true;
  return count;
}

// The vertex is in the first line for which index < s + n - 1, s being the
// sum of n - 1 over the lines before it (n a line's vertex count). The walk
// goes on from the line it stood at: the lines before that one all end at
// or before Reach, so for an index from Reach on none of them is the first.
// An index below it is found by stepping back line by line while no line
// before the walk lacks vertices (then Reach is Start and the lines ahead
// end in order), else, or when the beginning is nearer, from the start.
T2DCoordinate* chainVertex(TEntity* chain, const TLineOrigins& origins, TChainWalk& known,
                           int index) {
  // Traced with lines of 3 and 4 vertices and index 3: the first line ends at 2, so the walk moves
  // on with Start 2; the second ends at 5, so its vertex 1 in chain direction is returned.
  if (index < 0) return nullptr;
  TChainWalk& walk = currentWalk(known);
  if (index < walk.Reach) {
    // Going back costs less from the beginning when the index is smaller than its distance to
    // Start: from Start 100, index 30 restarts while index 80 steps back.
    if (!walk.Plain || index < walk.Start - index) {
      walk.Child = walk.Start = walk.Reach = 0;
      walk.Plain = true;
    } else {
      // Child is decremented before the line is read, so Start loses the share of the very line
      // the walk steps onto and again becomes the index of its first vertex.
      while (walk.Child > 0 && index < walk.Start)
        if (auto* line = As<TPolyLineElement>(chain->At(--walk.Child)))
          walk.Start -= line->GetCoordsCount() - 1;
      walk.Reach = walk.Start;
    }
  }
  // On a hit the function returns without advancing Child, so the next index is tried on the same
  // line first. After a miss the walk stands past the last child.
  for (const int count = chain->Count(); walk.Child < count; ++walk.Child) {
    auto* line = As<TPolyLineElement>(chain->At(walk.Child));
    if (!line) continue;
    const int32_t n = line->GetCoordsCount();
    const int32_t end = walk.Start + n - 1;
    if (index < end)
      return line->GetOrientedCoordElement(index - walk.Start, origins.Get(walk.Child));
    // A line without vertices has end = Start - 1, so Start drops by one while Reach keeps its
    // value. Ends then no longer rise in order, and stepping back could miss the first matching
    // line.
    if (n == 0) walk.Plain = false;
    walk.Reach = std::max(walk.Reach, end);
    walk.Start = end;
  }
  return nullptr;
}

// Supplies the vertex that the count and chainVertex leave out: the last one, in chain direction,
// of the last child that is a polyline.
T2DCoordinate* chainEnd(TEntity* chain, const TLineOrigins& origins) {
  for (int i = chain->Count() - 1; i >= 0; --i)
    if (auto* line = As<TPolyLineElement>(chain->At(i)))
      return line->GetOrientedCoordElement(line->GetCoordsCount() - 1, origins.Get(i));
  return nullptr;
}

// The search goes on past a match in the other direction, so a line listed twice, once each way,
// is found for either value.
bool hasLine(TEntity* chain, const TLineOrigins& origins, TPolyLineElement* poly, bool begin) {
  for (int i = 0; i < chain->Count(); ++i)
    if (chain->At(i) == poly && origins.Get(i) == begin) return true;
  return false;
}

// The bit is written after the child is added, when Count() - 1 is its index. It is written even
// when false, which overwrites a bit left over at that place.
void addLine(TRectEntity* chain, TLineOrigins& origins, TPolyElement* poly, bool begin) {
  if (!poly) return;
  chain->AddAndUpdateRect(poly);
  origins.Set(chain->Count() - 1, begin);
}

// The bits move only once the child is seen at the requested index; moving them for a refused
// insertion would turn the lines after it around.
void insertLine(TEntity* chain, TLineOrigins& origins, int index, TPolyLineElement* poly,
                bool begin) {
  if (!poly) return;
  chain->InsertElement(index, poly);
  if (index < 0 || index >= chain->Count() || chain->At(index) != poly) return; // not inserted
  origins.Insert(index, chain->Count(), begin);
}

// Before a child leaves the chain: the bits after it move down. Any child
// counts, since a line being destroyed no longer reads as a line here.
void lineLeaving(TEntity* chain, TLineOrigins& origins, TElement* element) {
  // With no bits stored every line already reads as backwards, so nothing has to move.
  if (!element || origins.Empty()) return;
  int index = chain->IndexOf(element);
  if (index >= 0) origins.Remove(index, chain->Count());
}

// Keeps the chain continuous when one of its lines is split: the sender is the line that was
// divided, the data its new piece. Messages whose sender is not a child, or whose objects are not
// polylines, change nothing.
void divideLine(TEntity* chain, TLineOrigins& origins, TNelpaMessage* message) {
  if (!message) return;
  auto* sender = As<TPolyLineElement>(message->GetSender());
  auto* piece = As<TPolyLineElement>(message->GetData());
  if (!sender || !piece) return;
  int index = chain->IndexOf(sender);
  if (index < 0) return;
  // In a chain A, B, C with B divided, a forwards B gives A, piece, B, C, as the chain meets B's
  // beginning first; a backwards B gives A, B, piece, C.
  bool forwards = origins.Get(index);
  // A nonzero angle on the sender gives the piece the opposite bit to the divided line; with angle
  // 0 both run the same way.
  bool pieceBit = sender->GetAngle() == 0 ? forwards : !forwards;
  // The piece holds the beginning of the divided line.
  insertLine(chain, origins, forwards ? index : index + 1, piece, pieceBit);
}

} // namespace

// --- TMultiPolyLineElement -----------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TMultiPolyLineElement, TPolyLineElement, "GeometryElements") {
  b.String<&TMultiPolyLineElement::GetLinesOriginesHex,
           &TMultiPolyLineElement::SetLinesOriginesHex>("LinesOriginesHex");
}

void TMultiPolyLineElement::RemoveElement(TElement* element) {
  // Has to come before the base call, as the index is looked up among the children while the
  // element is still listed.
  lineLeaving(this, FOrigins, element);
  TPolyLineElement::RemoveElement(element);
}

bool TMultiPolyLineElement::IsHitByXY(double x, double y, double tolerance) {
  for (int i = 0; i < Count(); ++i)
    if (auto* part = As<TGeometry>(At(i)))
      if (part->IsHitByXY(x, y, tolerance)) return true;
  return false;
}

void TMultiPolyLineElement::on_tm_DivideGeometry(TNelpaMessage* message) {
  divideLine(this, FOrigins, message);
}

int32_t TMultiPolyLineElement::GetCoordsCount() { return chainCount(this, FWalk); }

T2DCoordinate* TMultiPolyLineElement::GetCoordElement(int index) {
  return chainVertex(this, FOrigins, FWalk, index);
}

T2DCoordinate* TMultiPolyLineElement::chainEndVertex() { return chainEnd(this, FOrigins); }

void TMultiPolyLineElement::AddPolyLine(TPolyElement* poly, bool begin) {
  addLine(this, FOrigins, poly, begin);
}

// Answers the simple geometry found inside a part, not this composite; the first part in child
// order that gives one wins.
TGeometry* TMultiPolyLineElement::GetSimpleGeometryByXY(double x, double y, double tolerance) {
  for (int i = 0; i < Count(); ++i)
    if (auto* part = As<TPolyElement>(At(i)))
      if (TGeometry* hit = part->GetSimpleGeometryByXY(x, y, tolerance)) return hit;
  return nullptr;
}

// Adding up the parts includes the final segment, whose end vertex is missing from this line's own
// vertex sequence.
double TMultiPolyLineElement::GetLength() {
  double length = 0;
  for (int i = 0; i < Count(); ++i)
    if (auto* part = As<TPolyElement>(At(i))) length += part->GetLength();
  return length;
}

bool TMultiPolyLineElement::HasLine(TPolyLineElement* poly, bool begin) {
  return hasLine(this, FOrigins, poly, begin);
}

void TMultiPolyLineElement::InsertLine(int index, TPolyLineElement* poly, bool begin) {
  insertLine(this, FOrigins, index, poly, begin);
}

// --- TPolyLineAreaElement ------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TPolyLineAreaElement, TAreaElement, "GeometryElements") {
  b.String<&TPolyLineAreaElement::GetLinesOriginesHex, &TPolyLineAreaElement::SetLinesOriginesHex>(
      "LinesOriginesHex");
}

void TPolyLineAreaElement::RemoveElement(TElement* element) {
  lineLeaving(this, FOrigins, element);
  TAreaElement::RemoveElement(element);
}

bool TPolyLineAreaElement::IsHitByXY(double x, double y, double tolerance) {
  return TAreaElement::IsHitByXY(x, y, tolerance);
}

void TPolyLineAreaElement::on_tm_DivideGeometry(TNelpaMessage* message) {
  divideLine(this, FOrigins, message);
}

int32_t TPolyLineAreaElement::GetCoordsCount() { return chainCount(this, FWalk); }

T2DCoordinate* TPolyLineAreaElement::GetCoordElement(int index) {
  return chainVertex(this, FOrigins, FWalk, index);
}

T2DCoordinate* TPolyLineAreaElement::chainEndVertex() { return chainEnd(this, FOrigins); }

void TPolyLineAreaElement::AddPolyLine(TPolyElement* poly, bool begin) {
  addLine(this, FOrigins, poly, begin);
}

// Each call reverses the border, whatever the argument. The lines are appended in reverse order
// with flipped bits, then the originals are taken out: A forwards, B backwards becomes B forwards,
// A backwards.
void TPolyLineAreaElement::SetSwapBorder(bool) {
  int n = Count();
  for (int i = n - 1; i >= 0; --i)
    if (auto* line = As<TPolyLineElement>(At(i))) AddPolyLine(line, !GetOrigin(i));
  // Going down from n - 1 leaves the indices of the originals still to be removed unchanged. Since
  // the copies were appended first, a line does not drop out of the area in between.
  for (int i = n - 1; i >= 0; --i)
    if (auto* line = As<TPolyLineElement>(At(i))) RemoveElement(line);
}

bool TPolyLineAreaElement::XYIsInsideNoHoles(double x, double y) {
  // The outline a plain copy would hold, read without making one.
  thread_local std::vector<TDoubleCoord> ring;
  // Empties the vector but keeps its memory, so repeated tests on one thread seldom allocate. The
  // contents hold until the next call on that thread.
  ring.clear();
  ForEachOutlineVertex([](T2DCoordinate* vertex) {
    ring.push_back({vertex->GetX(), vertex->GetY()});
  });
  return PointInRing(ring.data(), static_cast<int>(ring.size()), x, y);
}

// The closing joint is copied too: two lines of 3 vertices each give 3 + 2 = 5 vertices, one more
// than GetCoordsCount reports. The vertices are duplicates, so editing the new area leaves the
// shared lines alone.
TAreaElement* TPolyLineAreaElement::CreateAreaElementNoHole() {
  auto* area = new TAreaElement;
  ForEachOutlineVertex(
      [area](T2DCoordinate* vertex) { area->AddElement(vertex->CreateDuplicate()); });
  area->SetRect(GetRect()->CreateDuplicate());
  area->GetRefCoords()->SetX(GetRelRefX());
  area->GetRefCoords()->SetY(GetRelRefY());
  return area;
}

TAreaElement* TPolyLineAreaElement::CreateAreaElement() {
  TAreaElement* area = CreateAreaElementNoHole();
  area->SetFixedArea(GetFixedArea());
  area->SetFixedAreaIndex(GetFixedAreaIndex());
  // Only holes that are themselves line-bounded areas are carried over, as plain outlines without
  // their fixed areas or any holes of their own.
  if (TRectEntity* holes = GetHoles())
    for (int i = 0; i < holes->Count(); ++i)
      if (auto* hole = As<TPolyLineAreaElement>(holes->At(i)))
        area->AddHole(hole->CreateAreaElementNoHole());
  return area;
}

bool TPolyLineAreaElement::HasLine(TPolyLineElement* poly, bool begin) {
  return hasLine(this, FOrigins, poly, begin);
}

void TPolyLineAreaElement::InsertLine(int index, TPolyLineElement* poly, bool begin) {
  insertLine(this, FOrigins, index, poly, begin);
}

// --- TMultiAreaElement ---------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TMultiAreaElement, TAreaElement, "GeometryElements") {}

bool TMultiAreaElement::IsHitByXY(double x, double y, double tolerance) {
  // Tests the square of half-width tolerance around the point first, which spares the parts when
  // it fails.
  if (!RegionIsInside(x - tolerance, y - tolerance, x + tolerance, y + tolerance)) return false;
  for (int i = 0; i < Count(); ++i)
    if (auto* part = As<TGeometry>(At(i)))
      if (part->IsHitByXY(x, y, tolerance)) return true;
  return false;
}

bool TMultiAreaElement::XYIsInsideNoHoles(double x, double y) {
  // The comparison with this keeps the test from calling itself endlessly should the area be among
  // its own children. Calling XYIsInside on a part makes a point in that part's hole count as
  // outside it.
  for (int i = 0; i < Count(); ++i)
    if (auto* part = As<TAreaElement>(At(i)); part && part != this && part->XYIsInside(x, y))
      return true;
  return false;
}

TGeometry* TMultiAreaElement::GetSimpleGeometryByXY(double x, double y, double tolerance) {
  for (int i = 0; i < Count(); ++i)
    if (auto* part = As<TGeometry>(At(i)))
      if (TGeometry* hit = part->GetSimpleGeometryByXY(x, y, tolerance)) return hit;
  return nullptr;
}

double TMultiAreaElement::GetArea() {
  double area = 0;
  for (int i = 0; i < Count(); ++i)
    if (auto* part = As<TPolyElement>(At(i))) area += part->GetArea();
  return area;
}

double TMultiAreaElement::GetFixedArea() {
  double area = 0;
  for (int i = 0; i < Count(); ++i)
    if (auto* part = As<TAreaElement>(At(i))) area += part->GetFixedArea();
  return area;
}

// The first part speaks for all of them; GetSameFAI tells whether the others agree. Without parts,
// or with a first child that is not an area, the answer is 0.
uint8_t TMultiAreaElement::GetFixedAreaIndex() {
  if (Count() == 0) return 0;
  auto* first = As<TAreaElement>(At(0));
  return first ? first->GetFixedAreaIndex() : 0;
}

// An area without parts counts as uniform. If the first child is not an area, the remaining ones
// are compared with 0.
bool TMultiAreaElement::GetSameFAI() {
  if (Count() == 0) return true;
  auto* first = As<TAreaElement>(At(0));
  uint8_t index = first ? first->GetFixedAreaIndex() : 0;
  for (int i = 0; i < Count(); ++i)
    if (auto* part = As<TAreaElement>(At(i)))
      if (part->GetFixedAreaIndex() != index) return false;
  return true;
}

// Does nothing, so the parts keep the direction of their borders.
void TMultiAreaElement::SetSwapBorder(bool) {}

TElement* TMultiAreaElement::GetAreaElement(int index) {
  return index >= 0 && index < Count() ? At(index) : nullptr;
}

} // namespace kuv
