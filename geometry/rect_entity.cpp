// The rectangle entity and the registration of the coordinate unit.
#include "geometry/rect_entity.h"
#include "model/class_answers.h"

#include "geometry/coordinates.h"
#include "geometry/page_layout.h"
#include "model/class_registry.h"
#include "model/element_store.h"
#include "platform/locale_text.h"

#include <algorithm>

namespace kuv {

namespace {

// The reference-point fractions of the positions 1..9.
struct RefPair {
  double x, y;
};
// Position p is entry p - 1: position 6 is {0.5, 1}, the middle of the top edge. GetRefPosition
// compares with ==, which works because 0, 0.5 and 1 are exact in binary.
constexpr RefPair refPositions[9] = {{0, 0},   {0, 0.5}, {0, 1},   {0.5, 0}, {0.5, 0.5},
                                     {0.5, 1}, {1, 0},   {1, 0.5}, {1, 1}};

// The extent's width or height: 1e-5 where the rectangle's is exactly 0.
double sizeOrEpsilon(double size) { return size == 0 ? 1e-5 : size; }

} // namespace

// The entries without Stored(false) are Index, the lower-left corner, the size and the absolute
// reference point; the rest can be worked out from these. A nullptr getter or setter marks a
// property that can only be set or only be read.
KUV_IMPLEMENT_CLASS(TRectEntity, TOwnerEntity, "Coordinates") {
  using T = TRectEntity;
  b.Integer<&T::GetIndex, &T::SetIndex>("Index");
  b.Float<&T::GetMinX, &T::SetMinX>("MinX");
  b.Float<&T::GetMinY, &T::SetMinY>("MinY");
  b.Float<&T::GetMaxX, &T::SetMaxX>("MaxX").Stored(false);
  b.Float<&T::GetMaxY, &T::SetMaxY>("MaxY").Stored(false);
  b.Boolean<&T::GetIsValid, nullptr>("IsValid").Stored(false);
  b.Float<&T::GetWidth, &T::SetWidth>("Width");
  b.Float<&T::GetHeight, &T::SetHeight>("Height");
  b.Float<&T::GetCenterX, nullptr>("CenterX").Stored(false);
  b.Float<&T::GetCenterY, nullptr>("CenterY").Stored(false);
  b.Float<&T::GetX, &T::SetX>("X").Stored(false);
  b.Float<&T::GetY, &T::SetY>("Y").Stored(false);
  b.Float<&T::GetRelRefX, &T::SetRelRefX>("RelRefX").Stored(false);
  b.Float<&T::GetRelRefY, &T::SetRelRefY>("RelRefY").Stored(false);
  b.Float<&T::GetDeltaRefX, &T::SetDeltaRefX>("DeltaRefX").Stored(false);
  b.Float<&T::GetDeltaRefY, &T::SetDeltaRefY>("DeltaRefY").Stored(false);
  b.Float<&T::GetAbsRefX, &T::SetAbsRefX>("AbsRefX");
  b.Float<&T::GetAbsRefY, &T::SetAbsRefY>("AbsRefY");
  b.String<&T::GetHorizAllign, &T::SetHorizAllign>("HorizAllign").Stored(false);
  b.String<&T::GetVertAllign, &T::SetVertAllign>("VertAllign").Stored(false);
  b.Integer<&T::GetRefPosition, &T::SetRefPosition>("RefPosition", TOrdType::otUByte).Stored(false);
  b.Float<nullptr, &T::SetDeltaX>("DeltaX").Stored(false);
  b.Float<nullptr, &T::SetDeltaY>("DeltaY").Stored(false);
  b.Boolean<nullptr, &T::SetUpdateNoReset>("UpdateNoReset").Stored(false);
  b.Object<TElement, nullptr, &T::SetUpdateByElement>("UpdateByElement").Stored(false);
}

// During this destructor the virtual keepsInside answers for this class, so false. A subclass with
// inside parts must therefore have nulled both pointers through dropRect and dropRefCoords before
// it gets here, or delete would run on its own memory.
TRectEntity::~TRectEntity() {
  // A class that keeps its parts inside itself has let go of them in its
  // own destructor already.
  delete FRect;
  delete FRefCoords;
}

// An override must answer false for nil: dropRect and dropRefCoords also ask when nothing was
// created yet, and letGo would then call a destructor through nil.
bool TRectEntity::keepsInside(const TElement*) const { return false; }

namespace {

// A held part kept inside its entity is destroyed in place; any other is freed.
void letGo(TElement* part, bool inside) {
  if (inside)
    part->~TElement();
  else
    delete part;
}

} // namespace

// Clearing the pointer lets the next GetRect make a fresh rectangle and turns a later delete into
// a no-op.
void TRectEntity::dropRect() {
  letGo(FRect, keepsInside(FRect));
  FRect = nullptr;
}

void TRectEntity::dropRefCoords() {
  letGo(FRefCoords, keepsInside(FRefCoords));
  FRefCoords = nullptr;
}

// Even a plain read such as GetMinX creates the rectangle. The other methods come through here
// instead of using FRect, so that a subclass's override is respected.
TRectangle* TRectEntity::GetRect() {
  if (!FRect) FRect = new TRectangle;
  return FRect;
}

// Takes ownership of value. Without the test for the same pointer, the rectangle would be freed
// and then kept. Nil is accepted: the next GetRect creates a new one.
void TRectEntity::SetRect(TRectangle* value) {
  if (value == FRect) return;
  dropRect();
  FRect = value;
  NoteExtentChange();
}

TCoordinate* TRectEntity::GetRefCoords() {
  if (!FRefCoords) FRefCoords = new T2DCoordinate;
  return FRefCoords;
}

void TRectEntity::SetRefCoords(TCoordinate* value) {
  if (value == FRefCoords) return;
  dropRefCoords();
  FRefCoords = value;
}

// Takes a duplicate, because SetRect makes this entity the owner and two entities sharing one
// rectangle would both free it. A source that is no rectangle entity changes nothing.
void TRectEntity::Assign(TElement* source) {
  auto* other = As<TRectEntity>(source);
  if (!other || other == this) return;
  FIndex = other->FIndex;
  SetRect(other->GetRect()->CreateDuplicate());
}

// Reads the fields and not the getters, so that measuring does not create the parts it measures.
int32_t TRectEntity::GetSize() {
  int32_t size = TOwnerEntity::GetSize();
  // A part kept inside is counted in the entity's own size.
  if (FRect && !keepsInside(FRect)) size += FRect->GetSize();
  if (FRefCoords && !keepsInside(FRefCoords)) size += FRefCoords->GetSize();
  return size;
}

// The four floats must be read in the order Save writes them, after the base class's part.
void TRectEntity::Load(TValueReader& reader, TEntity* index) {
  TOwnerEntity::Load(reader, index);
  double minX = reader.ReadFloat();
  double minY = reader.ReadFloat();
  double maxX = reader.ReadFloat();
  double maxY = reader.ReadFloat();
  SetByDoubleRect({minX, minY, maxX, maxY});
}

void TRectEntity::Save(TValueWriter& writer) {
  TOwnerEntity::Save(writer);
  writer.WriteFloat(GetMinX());
  writer.WriteFloat(GetMinY());
  writer.WriteFloat(GetMaxX());
  writer.WriteFloat(GetMaxY());
}

// The envelope gets the extent copied into a rectangle of its own; one that is no rectangle entity
// is returned without an extent.
TElement* TRectEntity::CreateEnvelope() {
  TElement* envelope = TOwnerEntity::CreateEnvelope();
  if (auto* entity = As<TRectEntity>(envelope)) entity->GetRect()->Assign(GetRect());
  return envelope;
}

double TRectEntity::GetMinX() { return GetRect()->GetMinX(); }
double TRectEntity::GetMinY() { return GetRect()->GetMinY(); }
double TRectEntity::GetMaxX() { return GetRect()->GetMaxX(); }
double TRectEntity::GetMaxY() { return GetRect()->GetMaxY(); }

void TRectEntity::GetExtent(double& minX, double& minY, double& maxX, double& maxY) {
  GetRect()->GetExtent(minX, minY, maxX, maxY);
}
// The edge setters leave the reference fractions alone, so the absolute reference point shifts
// with the extent.
void TRectEntity::SetMinX(double value) { GetRect()->SetMinX(value); }
void TRectEntity::SetMinY(double value) { GetRect()->SetMinY(value); }
void TRectEntity::SetMaxX(double value) { GetRect()->SetMaxX(value); }
void TRectEntity::SetMaxY(double value) { GetRect()->SetMaxY(value); }
bool TRectEntity::GetIsValid() { return GetRect()->IsValid(); }
// A width of exactly 0 reads as 1e-5, which keeps the division in SetDeltaRefX finite.
double TRectEntity::GetWidth() { return sizeOrEpsilon(GetRect()->GetWidth()); }
double TRectEntity::GetHeight() { return sizeOrEpsilon(GetRect()->GetHeight()); }

// Keeps MinX and the absolute reference point, and refits the fraction. With 0..10 and fraction
// 0.5 the point is at 5; SetWidth(20) gives 0..20 and fraction 0.25. The point has to be read
// first, since it is computed from the old width. Shrinking can push the fraction over 1: width 4
// gives 1.25.
void TRectEntity::SetWidth(double value) {
  double absX = GetAbsRefX();
  SetMaxX(GetMinX() + value);
  SetAbsRefX(absX);
}

void TRectEntity::SetHeight(double value) {
  double absY = GetAbsRefY();
  SetMaxY(GetMinY() + value);
  SetAbsRefY(absY);
}

double TRectEntity::GetCenterX() { return GetRect()->GetCenterCoord().X; }
double TRectEntity::GetCenterY() { return GetRect()->GetCenterCoord().Y; }
double TRectEntity::GetX() { return GetMinX() + GetRelRefX() * GetWidth(); }
double TRectEntity::GetY() { return GetMinY() + GetRelRefY() * GetHeight(); }

// Shifts the whole extent until its reference point lies at value, keeping size and fraction:
// 0..10 with fraction 0.5 and value 20 moves by 15 to 15..25. An invalid rectangle has no place to
// move from, so both edges are set to value.
void TRectEntity::SetX(double value) {
  if (GetRect()->IsValid()) {
    Move(value - GetX(), 0);
  } else {
    SetMinX(value);
    SetMaxX(value);
  }
}

void TRectEntity::SetY(double value) {
  if (GetRect()->IsValid()) {
    Move(0, value - GetY());
  } else {
    SetMinY(value);
    SetMaxY(value);
  }
}

double TRectEntity::GetRelRefX() { return GetRefCoords()->GetX(); }
double TRectEntity::GetRelRefY() { return GetRefCoords()->GetY(); }

// Holds the absolute point still and moves the rectangle under it, the reverse of SetAbsRefX. For
// 0..10 with fraction 0, setting 0.5 moves by 0 - 5 to -5..5, and the point stays at 0. The old
// distance must be taken before the fraction changes.
void TRectEntity::SetRelRefX(double value) {
  if (value == GetRelRefX()) return;
  double oldDelta = GetDeltaRefX();
  GetRefCoords()->SetX(value);
  Move(oldDelta - GetDeltaRefX(), 0);
}

void TRectEntity::SetRelRefY(double value) {
  if (value == GetRelRefY()) return;
  double oldDelta = GetDeltaRefY();
  GetRefCoords()->SetY(value);
  Move(0, oldDelta - GetDeltaRefY());
}

// Changes both fractions first, so that the rectangle is moved once and not once per axis.
void TRectEntity::SetRelRefCoords(double x, double y) {
  if (x == GetRelRefX() && y == GetRelRefY()) return;
  double oldDeltaX = GetDeltaRefX(), oldDeltaY = GetDeltaRefY();
  GetRefCoords()->SetX(x);
  GetRefCoords()->SetY(y);
  Move(oldDeltaX - GetDeltaRefX(), oldDeltaY - GetDeltaRefY());
}

double TRectEntity::GetDeltaRefX() { return GetRelRefX() * GetWidth(); }
double TRectEntity::GetDeltaRefY() { return GetRelRefY() * GetHeight(); }

// Turns a distance from the left edge into a fraction, 5 of width 10 into 0.5, and so moves the
// rectangle as SetRelRefX does. A zero width arrives here as 1e-5; the 1e-20 limit catches
// negative widths, which give 0.
void TRectEntity::SetDeltaRefX(double value) {
  double width = GetWidth();
  SetRelRefX(value == 0 || width < 1e-20 ? 0 : value / width);
}

void TRectEntity::SetDeltaRefY(double value) {
  double height = GetHeight();
  SetRelRefY(value == 0 || height < 1e-20 ? 0 : value / height);
}

// The result is not clamped: in 10..20 the value 15 gives 0.5 and 25 gives 1.5. An inverted range
// (max below min) gives 0.
double TRectEntity::RefFraction(double value, double min, double max) {
  const double size = sizeOrEpsilon(max - min);
  return size < 1e-20 ? 0 : (value - min) / size;
}

// Only the fraction changes and the rectangle stays, whereas SetX moves the rectangle.
void TRectEntity::SetAbsRefX(double value) {
  GetRefCoords()->SetX(RefFraction(value, GetMinX(), GetMaxX()));
}

void TRectEntity::SetAbsRefY(double value) {
  GetRefCoords()->SetY(RefFraction(value, GetMinY(), GetMaxY()));
}

void TRectEntity::SetAbsRef(double x, double y) {
  TCoordinate* ref = GetRefCoords();
  TRectangle* rect = GetRect();
  double minX, minY, maxX, maxY;
  rect->GetExtent(minX, minY, maxX, maxY);
  ref->SetX(RefFraction(x, minX, maxX));
  // Moving the point may have moved the extent of what holds it.
  rect->GetExtent(minX, minY, maxX, maxY);
  ref->SetY(RefFraction(y, minY, maxY));
}

// Only the exact fractions have names; 0.25 reads as "OTHER", which SetHorizAllign ignores, so
// writing the answer back changes nothing.
std::string TRectEntity::GetHorizAllign() {
  double x = GetRelRefX();
  return x == 0 ? "LEFT" : x == 0.5 ? "CENTER" : x == 1 ? "RIGHT" : "OTHER";
}

std::string TRectEntity::GetVertAllign() {
  double y = GetRelRefY();
  return y == 0 ? "DOWN" : y == 0.5 ? "CENTER" : y == 1 ? "TOP" : "OTHER";
}

// Case does not matter, and unknown words are ignored. A known word goes through SetRelRefX, so it
// moves the rectangle and not the point.
void TRectEntity::SetHorizAllign(const std::string& value) {
  std::string upper = LocaleUpperCase(value);
  if (upper == "LEFT")
    SetRelRefX(0);
  else if (upper == "CENTER")
    SetRelRefX(0.5);
  else if (upper == "RIGHT")
    SetRelRefX(1);
}

void TRectEntity::SetVertAllign(const std::string& value) {
  std::string upper = LocaleUpperCase(value);
  if (upper == "DOWN")
    SetRelRefY(0);
  else if (upper == "CENTER")
    SetRelRefY(0.5);
  else if (upper == "TOP")
    SetRelRefY(1);
}

TRefPosition TRectEntity::GetRefPosition() {
  double x = GetRelRefX(), y = GetRelRefY();
  for (int i = 0; i < 9; ++i)
    if (refPositions[i].x == x && refPositions[i].y == y) return static_cast<TRefPosition>(i + 1);
  return 0;
}

// Ignores 0 as well, the answer of GetRefPosition for a point off the grid.
void TRectEntity::SetRefPosition(TRefPosition value) {
  if (value < 1 || value > 9) return;
  SetRelRefCoords(refPositions[value - 1].x, refPositions[value - 1].y);
}

// True grows the rectangle by the children without emptying it first; false only empties it.
void TRectEntity::SetUpdateNoReset(bool value) {
  if (value)
    Update();
  else
    GetRect()->Reset();
}

// Goes edge by edge through the setters, the minimum ones being virtual: an override of SetMinX
// may still see the old MaxX.
void TRectEntity::SetByDoubleRect(const TDoubleRect& rect) {
  SetMinX(rect.MinX);
  SetMinY(rect.MinY);
  SetMaxX(rect.MaxX);
  SetMaxY(rect.MaxY);
}

namespace {

enum class TRectKind : unsigned char { other, coordinate, rectEntity };

// What an element adds to a rectangle, answered by its class alone: entities
// gather elements of a handful of classes, one after another.
TRectKind rectKindOf(TElement* element) {
  // One cache per thread, so no lock is needed. Keying by class is enough because As depends on
  // the class alone.
  thread_local TRecentClassAnswers<TRectKind> known;
  return known.Get(element->ClassType(), [element] {
    return As<TCoordinate>(element)   ? TRectKind::coordinate
           : As<TRectEntity>(element) ? TRectKind::rectEntity
                                      : TRectKind::other;
  });
}

} // namespace

// Only ever grows the rectangle. The static_casts rely on the kind found by rectKindOf; nil and
// elements of other kinds add nothing.
void TRectEntity::UpdateRect(TElement* element) {
  if (!element) return;
  switch (rectKindOf(element)) {
  case TRectKind::coordinate:
    GetRect()->UpdateByCoordinate(static_cast<TCoordinate*>(element));
    break;
  case TRectKind::rectEntity:
    GetRect()->UpdateByRectangle(static_cast<TRectEntity*>(element)->GetRect());
    break;
  case TRectKind::other:
    break;
  }
}

// Costs one element's work, where Update would go through all children again.
void TRectEntity::AddAndUpdateRect(TElement* element) {
  UpdateRect(element);
  AddElement(element);
}

// Takes the children's rectangles as they are, without updating them first. Since nothing shrinks,
// a child that moved inwards needs ResetAndUpdate.
void TRectEntity::Update() {
  for (int i = 0; i < Count(); ++i) UpdateRect(At(i));
}

void TRectEntity::ResetAndUpdate() {
  GetRect()->Reset();
  Update();
}

// Moves the rectangle only, not the children; the absolute reference point goes along because its
// fraction is unchanged.
void TRectEntity::Move(double deltaX, double deltaY) { GetRect()->Move(deltaX, deltaY); }

bool TRectEntity::IsInsideRegion(double minX, double minY, double maxX, double maxY) {
  double x1, y1, x2, y2;
  GetExtent(x1, y1, x2, y2);
  return x1 >= minX && x2 <= maxX && y1 >= minY && y2 <= maxY;
}

bool TRectEntity::RegionIsInside(double minX, double minY, double maxX, double maxY) {
  double x1, y1, x2, y2;
  GetExtent(x1, y1, x2, y2);
  return minX >= x1 && maxX <= x2 && minY >= y1 && maxY <= y2;
}

// True unless the two lie apart on some axis. Touching edges count: 0..10 is over 10..20.
bool TRectEntity::IsOverRegion(double minX, double minY, double maxX, double maxY) {
  double x1, y1, x2, y2;
  GetExtent(x1, y1, x2, y2);
  return !(x1 > maxX || x2 < minX || y1 > maxY || y2 < minY);
}

bool TRectEntity::IsOverRegionEx(double minX, double minY, double maxX, double maxY) {
  return IsOverRegion(minX, minY, maxX, maxY);
}

bool TRectEntity::PointIsInside(double x, double y) {
  double x1, y1, x2, y2;
  GetExtent(x1, y1, x2, y2);
  return x1 <= x && x <= x2 && y1 <= y && y <= y2;
}

// The base test ignores the tolerance and takes the extent with its edges; a nil coordinate is no
// hit.
bool TRectEntity::IsHit(TCoordinate* coordEl, double) {
  return coordEl && PointIsInside(coordEl->GetX(), coordEl->GetY());
}

bool TRectEntity::IsHitByXY(double x, double y, double) { return PointIsInside(x, y); }

// Unlike in IsOverRegion, touching is not enough: 0..10 with 10..20 leaves no width and gives a
// default TDoubleRect, while 0..10 with 5..20 gives 5..10.
TDoubleRect TRectEntity::InterSectByRect(const TDoubleRect& rect) {
  TDoubleRect result;
  result.MinX = std::max(GetMinX(), rect.MinX);
  result.MaxX = std::min(GetMaxX(), rect.MaxX);
  if (result.MaxX <= result.MinX) return {};
  result.MinY = std::max(GetMinY(), rect.MinY);
  result.MaxY = std::min(GetMaxY(), rect.MaxY);
  if (result.MaxY <= result.MinY) return {};
  return result;
}

// Uses the raw edges and not GetWidth, so a single point gives 0 and not 1e-5.
double TRectEntity::GetMaxLength() {
  TRectangle* rect = GetRect();
  return std::max(rect->GetMaxX() - rect->GetMinX(), rect->GetMaxY() - rect->GetMinY());
}

void RegisterCoordinateClasses() {
  static bool done = false;
  if (done) return;
  // Set before the loop, so that a call made during registration returns at once.
  done = true;
  for (const TClass* cls :
       {&T2DCoordinate::StaticClass(), &T3DCoordinate::StaticClass(), &TRectangle::StaticClass(),
        &TDrawRectangle::StaticClass(), &TText::StaticClass(), &TRectEntity::StaticClass(),
        &TSelectedElement::StaticClass(), &TPathRectInfoElement::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
