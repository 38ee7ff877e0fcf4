// The short-line solver: one end node of a short line is moved onto the other, the lines that end
// there follow, and the line, now of no length, goes.
#pragma once

#include "model/element_ref.h"
#include "processing/checks/error_solvers.h"

namespace kuv {

class TBooleanTool;
class TGeometryElementCollection;
class TNode;
class TNodeBranch;
class TPolyLineCollection;
class TPolyLineElement;

// Input is the short line's geometry. The lines around it (within 1 of its
// extent) are sorted into base lines (BaseLines, whose nodes stay unless
// BaseAdmin is set), test lines (rejected by LineTestTool: their nodes never
// move) and ordinary lines (Lines). The nodes of the short line are marked
// by name: "1" free, "0" on a base line, "3" on a test line, "2" the one to
// move. With Test set nothing moves; with Swap set the other end moves.
class TSolveShortLine : public TSolveErrors {
  KUV_CLASS(TSolveShortLine)
public:
  void DoIt() override;

  // Empties the found lines and the nodes (TestLin keeps its lines).
  void ClearOutputs();
  void FindLines();
  // Builds the topology of the lines found, marks the two nodes and chooses
  // the one to move.
  void MakeNodes();
  // Moves the chosen node onto the other and cleans up.
  void Finish();

  TEntity* GetLines() const { return FLines; }
  void SetLines(TEntity* value) { FLines = value; }
  TEntity* GetBaseLines() const { return FBaseLines; }
  void SetBaseLines(TEntity* value) { FBaseLines = value; }
  TBooleanTool* GetLineTestTool() const { return FLineTestTool; }
  // Frees the present tool and adopts the given one as a child.
  void SetLineTestTool(TBooleanTool* value);
  bool GetTestAll() const { return FTestAll; }
  void SetTestAll(bool value) { FTestAll = value; }
  bool GetBaseAdmin() const { return FBaseAdmin; }
  void SetBaseAdmin(bool value) { FBaseAdmin = value; }
  bool GetSwap() const { return FSwap; }
  void SetSwap(bool value) { FSwap = value; }
  bool GetTest() const { return FTest; }
  void SetTest(bool value) { FTest = value; }

  TPolyLineElement* GetLine() const;
  TNode* GetNode1() const { return FNode1; }
  TNode* GetNode2() const { return FNode2; }
  TNodeBranch* GetBranch1() const { return FNode1 ? FBranch1 : nullptr; }
  TNodeBranch* GetBranch2() const { return FNode2 ? FBranch2 : nullptr; }
  TPolyLineCollection* GetBaseLin();
  TPolyLineCollection* GetTestLin();
  TPolyLineCollection* GetLin();
  TPolyLineCollection* GetGeomLines();
  TGeometryElementCollection* GetNodes();

private:
  TPolyLineCollection* collection(TElementRef<TPolyLineCollection>& field, const char* name);
  // Whether the line test passes the geometry (no tool passes everything).
  bool passes(TElement* geometry);
  // Names the node by the lines at it; answers its count of base lines.
  int mark(TNode* node, TNodeBranch* own);
  // The angle at the node between the short line and its other line.
  double straightness(TNode* node, TNodeBranch* own);
  // The angle at the node between its two base lines met right of the short line.
  double baseAngle(TNode* node, TNodeBranch* own);

  TElementRef<TEntity> FLines;
  TElementRef<TEntity> FBaseLines;
  TElementRef<TBooleanTool> FLineTestTool;
  bool FTestAll = false;
  bool FBaseAdmin = false;
  bool FSwap = false;
  bool FTest = false;
  TElementRef<TPolyLineCollection> FBaseLin;
  TElementRef<TPolyLineCollection> FTestLin;
  TElementRef<TPolyLineCollection> FLin;
  TElementRef<TPolyLineCollection> FGeomLines;
  TElementRef<TGeometryElementCollection> FNodes;
  TElementRef<TNode> FNode1;
  TElementRef<TNode> FNode2;
  TNodeBranch* FBranch1 = nullptr; // children of the nodes: valid while the node lives
  TNodeBranch* FBranch2 = nullptr;
};

void RegisterShortLineSolverClasses();

} // namespace kuv
