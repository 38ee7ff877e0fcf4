// The space tree: columns, the matrix and the tree of sub-spaces.
#include "mapsheets/sheets/space_tree.h"

#include "geometry/coordinates.h"
#include "model/class_registry.h"
#include "platform/exceptions.h"

#include <algorithm>
#include <cmath>

namespace kuv {

// Keeps a rectangle's sub-spaces in a matrix of columns and finds them by point. AddSpace on a
// tree passes the space to the matrix, which picks or makes a column by the space's centre X; the
// column then places it by its centre Y, and the extents grow along the way. Lookups through the
// matrix take the same path with strict bounds, so a point on a shared border belongs to neither
// side. Each column keeps a list of highest MinY values for binary search, and spaces report
// changes of extent through extentChanged so that it is dropped in time.
KUV_IMPLEMENT_CLASS(TSpaces, TRectEntity, "SpaceTree") {}
KUV_IMPLEMENT_CLASS(TSpaceMatrix, TRectEntity, "SpaceTree") {}
KUV_IMPLEMENT_CLASS(TSpaceTree, TRectEntity, "SpaceTree") {
  using T = TSpaceTree;
  // Read by name it gives the held matrix: the store's walks read every
  // element property, and a read that made a matrix would change the tree.
  b.Object<TSpaceMatrix, &T::HeldMatrix, &T::SetMatrix>("Matrix").StoredBy<&T::HasMatrix>();
}

namespace {

bool strictlyInside(double value, double min, double max) { return min < value && value < max; }

} // namespace

// --- TSpaces ---------------------------------------------------------------------------

TSpaceTree* TSpaces::GetSpace(int aIndex) {
  if (aIndex < 0 || aIndex >= Count()) return nullptr;
  return As<TSpaceTree>(At(aIndex));
}

void TSpaces::PutSpace(int aIndex, TSpaceTree* aSpaceTree) { Put(aIndex, aSpaceTree); }

bool TSpaces::IsIn(double x) { return strictlyInside(x, GetMinX(), GetMaxX()); }

TSpaceTree* TSpaces::FindSpaceByCoord(double, double y) {
  for (int i = 0; i < Count(); ++i) {
    auto* space = As<TSpaceTree>(At(i));
    if (space && strictlyInside(y, space->GetMinY(), space->GetMaxY())) return space;
  }
  return nullptr;
}

namespace {

// The MinY by which a child of a column is placed; one that is no rectangle
// entity (or no number) is never above anything.
double placingMinY(TElement* element) {
  // A NaN would break the ordering that the binary search in firstAbove relies on, so it counts as
  // the lowest value.
  auto* space = As<TRectEntity>(element);
  const double minY = space ? space->GetMinY() : -INFINITY;
  return std::isnan(minY) ? -INFINITY : minY;
}

} // namespace

void TSpaces::knowOrder() {
  // The list counts as known when it has one entry per child. MinY values 0, 5000, 2000 give 0,
  // 5000, 5000, which stays sorted even where the children are not.
  if (static_cast<int>(FHighestMinY.size()) == Count()) return;
  FHighestMinY.clear();
  FHighestMinY.reserve(static_cast<size_t>(Count()));
  double highest = -INFINITY;
  for (TElement* element : Elements()) {
    highest = std::max(highest, placingMinY(element));
    FHighestMinY.push_back(highest);
  }
}

int TSpaces::firstAbove(double y) {
  // With MinY 0, 2000 and 4000 a y of 3000 gives position 2. The first pass may use an old list;
  // if the spaces beside the place disagree, the second pass rebuilds it. The plain scan after the
  // loop answers if that fails too. A NaN y gives the count, so such a space goes last.
  for (int pass = 0; pass < 2; ++pass) {
    knowOrder();
    const int n = Count();
    // The highest MinY grows along the column: the first position where it
    // passes y is the first space whose MinY does.
    const auto found =
        std::upper_bound(FHighestMinY.begin(), FHighestMinY.end(), y,
                         [](double value, double highest) { return value < highest; });
    const int at = static_cast<int>(found - FHighestMinY.begin());
    // The spaces beside the place are read as they are now; a space moved
    // since the column last looked sends it through the list again.
    if ((at == n || placingMinY(At(at)) > y) && (at == 0 || !(placingMinY(At(at - 1)) > y)))
      return at;
    FHighestMinY.clear();
  }
  for (int i = 0; i < Count(); ++i)
    if (placingMinY(At(i)) > y) return i;
  return Count();
}

void TSpaces::AddElement(TElement* element) {
  // Taken before the base call, which changes the count. A list that was not complete is dropped
  // rather than extended, and firstAbove rebuilds it when next needed.
  const bool kept = static_cast<int>(FHighestMinY.size()) == Count();
  TRectEntity::AddElement(element);
  if (!kept || static_cast<int>(FHighestMinY.size()) + 1 != Count()) {
    FHighestMinY.clear();
    return;
  }
  const double before = FHighestMinY.empty() ? -INFINITY : FHighestMinY.back();
  FHighestMinY.push_back(std::max(before, placingMinY(element)));
}

void TSpaces::InsertElement(int index, TElement* element) {
  const bool kept = static_cast<int>(FHighestMinY.size()) == Count();
  TRectEntity::InsertElement(index, element);
  if (!kept || static_cast<int>(FHighestMinY.size()) + 1 != Count() || index < 0 ||
      index > static_cast<int>(FHighestMinY.size()) || At(index) != element) {
    FHighestMinY.clear();
    return;
  }
  const double minY = placingMinY(element);
  const auto at = static_cast<size_t>(index);
  const double before = at == 0 ? -INFINITY : FHighestMinY[at - 1];
  // In 0, 2000, 2000 a MinY of 3000 inserted at 1 gives 0, 3000, 3000, 3000. The loop can stop at
  // the first entry that is not lower, since the entries after it are no smaller.
  FHighestMinY.insert(FHighestMinY.begin() + index, std::max(before, minY));
  // Those after it rise to it where they were lower.
  for (size_t i = at + 1; i < FHighestMinY.size() && FHighestMinY[i] < minY; ++i)
    FHighestMinY[i] = minY;
}

void TSpaces::Put(int index, TElement* element) {
  TRectEntity::Put(index, element);
  // Overwriting leaves the count as it was, so the size check in knowOrder would not notice the
  // change.
  FHighestMinY.clear();
}

void TSpaces::AddSpace(TSpaceTree* aSpace) {
  GetRect()->UpdateByRectangle(aSpace->GetRect());
  // For Y 2000 to 4000 the centre 3000 puts the space after one with MinY 0 and before one with
  // MinY 4000.
  const int at = firstAbove(aSpace->GetCenterY());
  if (at < Count())
    InsertElement(at, aSpace);
  else
    AddElement(aSpace);
}

void TSpaces::UpdateRect() {
  GetRect()->Reset();
  for (int i = Count() - 1; i >= 0; --i)
    if (auto* space = As<TRectEntity>(At(i))) GetRect()->UpdateByRectangle(space->GetRect());
}

void TSpaces::FreeEmptySpaces() {
  // Runs backward, so that freeing a space does not shift those still to be visited.
  for (int i = Count() - 1; i >= 0; --i) {
    auto* space = As<TSpaceTree>(At(i));
    if (space && space->GetNoSpaces()) FreeElement(space);
  }
}

// --- TSpaceMatrix ----------------------------------------------------------------------

TSpaces* TSpaceMatrix::GetColumn(int aIndex) {
  if (aIndex < 0 || aIndex >= Count()) return nullptr;
  return As<TSpaces>(At(aIndex));
}

void TSpaceMatrix::PutColumn(int aIndex, TSpaces* aColumn) { Put(aIndex, aColumn); }

bool TSpaceMatrix::GetNoSpaces() {
  for (int i = 0; i < Count(); ++i) {
    auto* column = As<TSpaces>(At(i));
    if (column && !column->GetNoSpaces()) return false;
  }
  return true;
}

TSpaces* TSpaceMatrix::FindColumnByCoord(double x, double) {
  for (int i = 0; i < Count(); ++i) {
    auto* column = As<TSpaces>(At(i));
    if (column && column->IsIn(x)) return column;
  }
  return nullptr;
}

TSpaces* TSpaceMatrix::FindColumnForSpace(TSpaceTree* aSpace) {
  return FindColumnByCoord(aSpace->GetCenterX(), aSpace->GetCenterY());
}

TSpaces* TSpaceMatrix::InsertColumnForSpace(TSpaceTree* aSpace) {
  auto* column = new TSpaces;
  // A duplicate, because the column's rectangle grows with later spaces and must not change this
  // space's own.
  column->SetRect(aSpace->GetRect()->CreateDuplicate());
  const double centreX = aSpace->GetCenterX();
  for (int i = 0; i < Count(); ++i) {
    auto* other = As<TRectEntity>(At(i));
    // With columns starting at 0 and 10000, a centre X of 7500 puts the new one between them.
    if (other && other->GetMinX() > centreX) {
      InsertElement(i, column);
      return column;
    }
  }
  AddElement(column);
  return column;
}

void TSpaceMatrix::AddSpace(TSpaceTree* aSpace) {
  TSpaces* column = FindColumnForSpace(aSpace);
  if (!column) column = InsertColumnForSpace(aSpace);
  column->AddSpace(aSpace);
  GetRect()->UpdateByRectangle(column->GetRect());
}

void TSpaceMatrix::UpdateRect() {
  GetRect()->Reset();
  for (int i = Count() - 1; i >= 0; --i)
    if (auto* column = As<TSpaces>(At(i))) {
      column->UpdateRect();
      GetRect()->UpdateByRectangle(column->GetRect());
    }
}

void TSpaceMatrix::FreeEmptySpaces() {
  for (int i = Count() - 1; i >= 0; --i) {
    auto* column = As<TSpaces>(At(i));
    if (!column) continue;
    // Only one level is cleared: a space that has sub-spaces stays with all of them, even if those
    // have none themselves.
    column->FreeEmptySpaces();
    if (column->GetNoSpaces()) FreeElement(column);
  }
}

// --- TSpaceTree ------------------------------------------------------------------------

TSpaceMatrix* TSpaceTree::GetMatrix() {
  if (!FMatrix) {
    auto* matrix = new TSpaceMatrix;
    AddElement(matrix);
    FMatrix = matrix;
  }
  return FMatrix;
}

void TSpaceTree::SetMatrix(TSpaceMatrix* value) {
  TSpaceMatrix* present = FMatrix;
  if (present == value) return;
  // Cleared before the free, so that FMatrix does not refer to a matrix on its way out. The early
  // return above matters too: setting the held matrix again would otherwise free it.
  FMatrix = nullptr;
  if (present) FreeElement(present);
  FMatrix = value;
}

int TSpaceTree::GetColumnCount() { return GetMatrix()->Count(); }

TSpaces* TSpaceTree::GetColumn(int aIndex) {
  TSpaceMatrix* matrix = FMatrix;
  return matrix ? matrix->GetColumn(aIndex) : nullptr;
}

TSpaceTree* TSpaceTree::GetSpace(int aCol, int aRow) {
  TSpaces* column = GetColumn(aCol);
  return column ? column->GetSpace(aRow) : nullptr;
}

bool TSpaceTree::GetNoSpaces() {
  TSpaceMatrix* matrix = FMatrix;
  return !matrix || matrix->GetNoSpaces();
}

TSpaceTree* TSpaceTree::FindSpaceByCoord(double x, double y) {
  TSpaceMatrix* matrix = FMatrix;
  if (!matrix) return nullptr;
  TSpaces* column = matrix->FindColumnByCoord(x, y);
  return column ? column->FindSpaceByCoord(x, y) : nullptr;
}

TSpaceTree* TSpaceTree::FindLevelSpace(double x, double y, int aLevel) {
  TSpaceTree* space = PointIsInside(x, y) ? this : nullptr;
  // Level 0 is this space itself; on a 1:50 000 sheet level 1 gives the 1:10 000 sheet and level 2
  // the 1:5 000 one. A missing step ends the walk with nil.
  for (int level = 0; space && level < aLevel; ++level) space = space->FindSpaceByCoord(x, y);
  return space;
}

TSpaceTree* TSpaceTree::FindClassSpaceByCoord(double x, double y, const TClass* aClass) {
  // Later children are tried first, and a hit further down wins over the child itself. The matrix
  // is no TSpaceTree, so the walk passes it by; this space is not tested either.
  for (int i = Count() - 1; i >= 0; --i) {
    auto* child = As<TSpaceTree>(At(i));
    if (!child || !child->PointIsInside(x, y)) continue;
    if (child->Count() > 0)
      if (TSpaceTree* found = child->FindClassSpaceByCoord(x, y, aClass)) return found;
    if (child->InheritsFrom(aClass)) return child;
  }
  return nullptr;
}

void TSpaceTree::extentChanged() {
  // A space can have several owners, so each one that is a column is told.
  for (int i = 0; i < GetOwnersCount(); ++i)
    if (auto* column = As<TSpaces>(GetOwnerEntity(i))) column->SpaceMoved();
}

void TSpaceTree::SetMinX(double value) {
  TRectEntity::SetMinX(value);
  extentChanged();
}

void TSpaceTree::SetMinY(double value) {
  TRectEntity::SetMinY(value);
  extentChanged();
}

void TSpaceTree::SetRect(TRectangle* value) {
  TRectEntity::SetRect(value);
  extentChanged();
}

void TSpaceTree::AddSpace(TSpaceTree* aSpace) {
  TSpaceMatrix* matrix = GetMatrix();
  matrix->AddSpace(aSpace);
  GetRect()->UpdateByRectangle(matrix->GetRect());
  // Growing the rectangle directly does not go through the setters above, so the columns are told
  // here.
  extentChanged();
}

void TSpaceTree::FreeEmptySpaces() {
  if (!GetNoSpaces()) FMatrix->FreeEmptySpaces();
}

void TSpaceTree::UpdateRect() {
  GetRect()->Reset();
  // Told before the early return, so that a space left without an extent is reported too.
  extentChanged();
  if (GetNoSpaces()) return;
  TSpaceMatrix* matrix = FMatrix;
  matrix->UpdateRect();
  GetRect()->UpdateByRectangle(matrix->GetRect());
}

void TSpaceTree::Load(TValueReader& reader, TEntity* index) {
  TRectEntity::Load(reader, index);
  TElement* matrix = LoadElement(reader, index);
  if (!matrix) return;
  auto* asMatrix = As<TSpaceMatrix>(matrix);
  if (!asMatrix) throw ENelpa("matrix expected");
  // Set directly and not added again: the matrix is stored among the children, which the base Load
  // has already read.
  FMatrix = asMatrix;
}

void TSpaceTree::Save(TValueWriter& writer) {
  TRectEntity::Save(writer);
  SaveElement(FMatrix, writer);
}

void RegisterSpaceTreeClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TSpaces::StaticClass());
  RegisterElementClass(&TSpaceMatrix::StaticClass());
  RegisterElementClass(&TSpaceTree::StaticClass());
}

} // namespace kuv
