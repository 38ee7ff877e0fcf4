// The space tree: a rectangle divided into sub-spaces kept in a matrix of
// columns, so that a point finds its sub-space by column and then by row.
#pragma once

#include "geometry/rect_entity.h"
#include "model/element_ref.h"

#include <vector>

namespace kuv {

class TSpaceTree;

// One column of a matrix: its children are spaces ordered from south to
// north; its extent is the union of theirs. Beside its list it keeps, for
// each position, the highest MinY of the spaces up to it, so that AddSpace
// finds its place without reading every space: kept on appending and
// inserting, dropped when an entry is overwritten or the count changes
// otherwise, and when one of its spaces tells it that its extent changed
// (SpaceMoved); the spaces on either side of a place found are read anew.
class TSpaces : public TRectEntity {
  KUV_CLASS(TSpaces)
public:
  using TRectEntity::UpdateRect;

  void AddElement(TElement* element) override;
  void InsertElement(int index, TElement* element) override;
  void Put(int index, TElement* element) override;
  // A space of the column changed its extent.
  void SpaceMoved() { FHighestMinY.clear(); }

  // The space at a row position (0 = southernmost), nil out of range.
  TSpaceTree* GetSpace(int aIndex);
  void PutSpace(int aIndex, TSpaceTree* aSpaceTree);
  bool GetNoSpaces() const { return Count() == 0; }
  // True when x lies strictly between the column's MinX and MaxX.
  bool IsIn(double x);
  // The first space with MinY < y < MaxY, or nil.
  TSpaceTree* FindSpaceByCoord(double x, double y);
  // Grows the column by the space and inserts it before the first space
  // whose MinY is greater than the new one's centre Y.
  virtual void AddSpace(TSpaceTree* aSpace);
  // The extent anew from the spaces.
  void UpdateRect();
  // Frees every space without sub-spaces.
  void FreeEmptySpaces();

private:
  // The first position whose space's MinY is above y (the count when none).
  int firstAbove(double y);
  void knowOrder();

  // The highest MinY up to each position; empty when not known.
  std::vector<double> FHighestMinY;
};

// The matrix of a space tree: its children are the columns, west to east.
class TSpaceMatrix : public TRectEntity {
  KUV_CLASS(TSpaceMatrix)
public:
  using TRectEntity::UpdateRect;

  // The column at a position (0 = westernmost), nil out of range.
  TSpaces* GetColumn(int aIndex);
  void PutColumn(int aIndex, TSpaces* aColumn);
  // True when there is no column or every column is empty.
  bool GetNoSpaces();
  // The first column with MinX < x < MaxX, or nil.
  TSpaces* FindColumnByCoord(double x, double y);
  // The first column that holds the space's centre X strictly inside.
  TSpaces* FindColumnForSpace(TSpaceTree* aSpace);
  // A new column with the space's rectangle, put in X order.
  TSpaces* InsertColumnForSpace(TSpaceTree* aSpace);
  virtual void AddSpace(TSpaceTree* aSpace);
  void UpdateRect();
  // Frees the spaces without sub-spaces, then the columns left empty.
  void FreeEmptySpaces();
};

// A space that can hold sub-spaces. Its matrix is one of its children as
// well, so it is stored, freed and walked with them.
class TSpaceTree : public TRectEntity {
  KUV_CLASS(TSpaceTree)
public:
  using TRectEntity::UpdateRect;

  // Created empty and added as a child on first read.
  TSpaceMatrix* GetMatrix();
  // Frees the present matrix and keeps the new one without adding it.
  void SetMatrix(TSpaceMatrix* value);
  // The matrix without creating it.
  TSpaceMatrix* HeldMatrix() const { return FMatrix; }
  bool HasMatrix() const { return FMatrix != nullptr; }

  int GetColumnCount();
  TSpaces* GetColumn(int aIndex);
  // The space at column aCol and row aRow, nil when either is missing.
  TSpaceTree* GetSpace(int aCol, int aRow);
  bool GetNoSpaces();
  // The direct sub-space that holds the point strictly inside, or nil.
  TSpaceTree* FindSpaceByCoord(double x, double y);
  // The space aLevel steps below this tree that holds the point, or nil.
  TSpaceTree* FindLevelSpace(double x, double y, int aLevel);
  // The deepest space of the class among the direct children (not the
  // matrix) and their descendants that holds the point, or nil.
  TSpaceTree* FindClassSpaceByCoord(double x, double y, const TClass* aClass);

  virtual void AddSpace(TSpaceTree* aSpace);
  virtual void FreeEmptySpaces();
  // The extent anew from the matrix; empty without sub-spaces.
  void UpdateRect();
  void SetMinX(double value) override;
  void SetMinY(double value) override;
  void SetRect(TRectangle* value) override;

  // Record: the rectangle entity's, then the matrix's number in the
  // stream, -1 without one.
  void Load(TValueReader& reader, TEntity* index) override;
  void Save(TValueWriter& writer) override;

protected:
  // Tells the columns that hold the space that its extent changed.
  void extentChanged();

private:
  TElementRef<TSpaceMatrix> FMatrix;
};

void RegisterSpaceTreeClasses();

} // namespace kuv
