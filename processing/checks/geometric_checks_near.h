// The geometric checks that compare a feature with those checked before or with the lines of its
// map: lines running onto lines, points too close to points, points on (or off) lines.
#pragma once

#include "model/element_ref.h"
#include "processing/checks/geometric_checks.h"

#include <memory>
#include <string>

namespace kuv {

class TEntity;
class TGeometry;
class TIntegerPropertyFilter;
class TPolyLineElement;
class TQTree;
class TQTreeTopLin;
class TRectEntityQTree;

// A line against the lines checked before it by the same check: error
// 5020 + State, where State is 1 when the line was changed by joining it with
// them, 2 when it runs onto another line, 3 when nothing of it is left. No
// error element is made. Every line checked is added to the check's tree, as
// a working copy: the joining changes the copies, never the checked lines.
class TCheckPolyLineOverlay : public TCheckSpaceEntitySingleValue {
  KUV_CLASS(TCheckPolyLineOverlay)
public:
  TCheckPolyLineOverlay();
  ~TCheckPolyLineOverlay() override;

  int32_t GetErrorNumber() override;
  std::string GetErrorMsg() override;
  bool CheckInput() override;
  // Creates the tree on first use and inserts the geometry.
  void AddToQTree(TGeometry* geometry);

  // The tree of the lines checked so far; nil before the first. It belongs
  // to the check and goes with it.
  TQTreeTopLin* GetQTree() const;
  double GetTolerance() const { return FTolerance; }
  void SetTolerance(double value) { FTolerance = value; }

private:
  struct TStoredLines;
  int32_t compareWithStoredLines(TGeometry* line);
  // Stores the copy for the line (freed when the tree cannot take it).
  void storeCopy(TPolyLineElement* copy, TGeometry* line);
  // Takes the copy out of the tree and the maps, and frees it.
  void forgetCopy(TElement* copy);

  std::unique_ptr<TStoredLines> FStored;
  TElementRef<TQTreeTopLin> FQTree;
  double FTolerance = 0;
};

// A point or text against those checked before: the later of two whose
// reference positions lie closer than Tolerance fails with error 6021.
class TCheckPointPointDistance : public TCheckSpaceEntitySingleValue {
  KUV_CLASS(TCheckPointPointDistance)
public:
  ~TCheckPointPointDistance() override;

  int32_t GetErrorNumber() override;
  std::string GetErrorMsg() override;
  bool CheckInput() override;
  void AddToQTree(TGeometry* geometry);

  TRectEntityQTree* GetQTree() const;
  double GetTolerance() const { return FTolerance; }
  void SetTolerance(double value) { FTolerance = value; }

private:
  bool findNearPoint(TGeometry* point);

  TElementRef<TRectEntityQTree> FQTree;
  double FTolerance = 0;
};

// A DireD point against the DireD lines of its map (or of Lines): with
// InTolerance set every point must lie on a line, with it clear none may;
// a failure is error 6021. The lines are gathered once, at the first point
// examined. A filter on an integer property may restrict the points examined.
class TCheckPointLineDistance : public TCheckSpaceEntitySingleValue {
  KUV_CLASS(TCheckPointLineDistance)
public:
  ~TCheckPointLineDistance() override;

  int32_t GetErrorNumber() override;
  std::string GetErrorMsg() override;
  bool CheckInput() override;
  void AddToQTree(TGeometry* geometry);

  TQTreeTopLin* GetQTree() const;
  double GetTolerance() const { return FTolerance; }
  void SetTolerance(double value) { FTolerance = value; }
  bool GetInTolerance() const { return FInTolerance; }
  void SetInTolerance(bool value) { FInTolerance = value; }
  TEntity* GetLines() const { return FLines.Get(); }
  void SetLines(TEntity* value) { FLines.Set(value); }
  // The filter, created on first access as a child of the check.
  TIntegerPropertyFilter* GetFilter();
  std::string GetPropertyName();
  void SetPropertyName(const std::string& value);
  std::string GetValuesString();
  void SetValuesString(const std::string& value);
  bool GetExclude();
  void SetExclude(bool value);

private:
  // The lines of Lines, or of the first line layer of the point's model.
  void addLinesToQTree(TElement* point);
  bool findNearLine(TGeometry* point);

  TElementRef<TQTreeTopLin> FQTree;
  TElementRef<TEntity> FLines;
  TElementRef<TIntegerPropertyFilter> FFilter;
  double FTolerance = 0;
  bool FInTolerance = false;
  bool FLinesGathered = false;
};

void RegisterGeometricNearCheckClasses();

} // namespace kuv
