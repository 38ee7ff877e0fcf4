// Areas from lines: cleaning a line layer, building an area for every face of its network,
// assigning islands as holes, and placing the label points.
#pragma once

#include "geometry/line_end_tree.h"
#include "model/element_ref.h"
#include "model/sorted_entities.h"
#include "model/technologies.h"

#include <cstdint>

namespace kuv {

class TRectEntityQTree;
class TSpaceLineBegEndCell;

// Cleans the lines of Input (TClearLines) and builds their areas
// (TAreasFromClearLines); Output is the list of areas (the caller's).
class TCreateAreasFromLinesTool : public TSeqTechnology {
  KUV_CLASS(TCreateAreasFromLinesTool)
public:
  TCreateAreasFromLinesTool();
};

// Joins the lines under Input (a rectangle entity) in place; Output is Input.
class TClearLines : public TTool {
  KUV_CLASS(TClearLines)
public:
  void DoIt() override;
  double GetSnapDistance() const { return FSnapDistance; }
  // 0 or less becomes 0.01.
  void SetSnapDistance(double value) { FSnapDistance = value > 0 ? value : 0.01; }
  bool GetSelfTest() const { return FSelfTest; }
  void SetSelfTest(bool value) { FSelfTest = value; }
  TEntity* GetFixedLines() const;
  void SetFixedLines(TEntity* value);
  bool GetOnlyEnds() const { return FOnlyEnds; }
  void SetOnlyEnds(bool value) { FOnlyEnds = value; }

private:
  double FSnapDistance = 0.01;
  bool FSelfTest = true;
  TElementRef<TElement> FFixedLines;
  bool FOnlyEnds = false;
};

// Builds the areas of the faces of the clean lines under Input (a rectangle
// entity); Output is a new TAreaString of the areas (the caller's), islands
// assigned as holes. QTree keeps the line-end tree of the last run.
class TAreasFromClearLines : public TTool {
  KUV_CLASS(TAreasFromClearLines)
public:
  void DoIt() override;
  TSpaceLineBegEndCell* GetQTree() const { return FQTree; }

protected:
  void ForgetChild(TElement* child) override;

private:
  void setQTree(TSpaceLineBegEndCell* tree);

  TSpaceLineBegEndCell* FQTree = nullptr;
};

// Gathers every area under Input, holes included, into Output (a new
// TAreaString, the caller's), gives each hole-flagged face to the smallest
// area around it, and leaves only the regular areas in the list.
class TSubAreasLinear : public TTool {
  KUV_CLASS(TSubAreasLinear)
public:
  void DoIt() override;
};

// Sorts areas ascending by the absolute value of FixedArea.
class TSortAreasByAbsWholeArea : public TSortElementsByFloat {
  KUV_CLASS(TSortAreasByAbsWholeArea)
public:
  int32_t CompareElements(TElement* E1, TElement* E2) override;
};

// Gives each hole-flagged area of the area tree (Input) to the smallest
// area of the tree around it.
class TSubAreaMakerInQTree : public TProchazecPlochGauge {
  KUV_CLASS(TSubAreaMakerInQTree)
public:
  void DoIt() override;
  void Process(TElement* element) override;
  TRectEntityQTree* GetAreaQTree() const;
  void SetAreaQTree(TRectEntityQTree* value);

private:
  TElementRef<TElement> FAreaQTree;
};

void RegisterAreasFromLinesClasses();

} // namespace kuv
