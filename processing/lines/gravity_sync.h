// Fitting a line layer to a fixed one: ends and nodes pulled onto the fixed nodes within a capture
// distance, lines divided where the other layer has a node, shared stretches copied over.
#pragma once

#include "model/element_ref.h"
#include "model/tools.h"

#include <cstdint>
#include <string>

namespace kuv {

class TNode;
class TPolyLineElement;
class TRectEntityQTree;

// One pair of complementary lines: A1 of the fixed layer and A2 of the moving
// one, leaving a matched node in nearly the same direction. Both lines are
// children of the bridge (it is one of their owners); freeing the bridge
// leaves them with their layers.
class THBridge : public TOwnerEntity {
  KUV_CLASS(THBridge)
public:
  TElement* GetA1() const { return FA1.Get(); }
  void SetA1(TElement* value) { exchange(FA1, value); }
  TElement* GetA2() const { return FA2.Get(); }
  void SetA2(TElement* value) { exchange(FA2, value); }
  bool GetA1b() const { return FA1b; }
  void SetA1b(bool value) { FA1b = value; }
  bool GetA2b() const { return FA2b; }
  void SetA2b(bool value) { FA2b = value; }
  bool GetSameDirection() const { return FSameDirection; }
  void SetSameDirection(bool value) { FSameDirection = value; }
  bool GetDone() const { return FDone; }
  void SetDone(bool value) { FDone = value; }
  int32_t GetA1Index() const { return FA1Index; }
  void SetA1Index(int32_t value) { FA1Index = value; }
  int32_t GetA1Index1() const { return FA1Index1; }
  void SetA1Index1(int32_t value) { FA1Index1 = value; }
  int32_t GetA2Index() const { return FA2Index; }
  void SetA2Index(int32_t value) { FA2Index = value; }
  int32_t GetA2Index1() const { return FA2Index1; }
  void SetA2Index1(int32_t value) { FA2Index1 = value; }
  // Value is not nil and is A1 or A2.
  bool IsKomplementaryElement(TElement* value) const;

private:
  void exchange(TElementRef<TElement>& field, TElement* value);

  TElementRef<TElement> FA1, FA2;
  bool FA1b = false, FA2b = false, FSameDirection = false, FDone = false;
  int32_t FA1Index = 0, FA1Index1 = 0, FA2Index = 0, FA2Index1 = 0;
};

// Makes the moving layer Lines (Input when Lines is empty) fit FixedLines:
// sharp vertices of both become line ends, each layer's lines are divided
// where the other layer has a node close to their body, moving nodes within
// Gravity of a fixed node are moved onto it, and moving lines that leave such
// a node along a fixed line take its geometry. Error 1 without moving lines,
// 2 without fixed lines. The working entities (nodes, their tree, the pairs
// and the solved lists) are children of the tool until the next run or the
// tool's end; setting one frees the one before. Divided lines reach the
// features and layers that hold them by message 64 (a world must deliver it).
class TSynchronizeLinesByGravity : public TTool {
  KUV_CLASS(TSynchronizeLinesByGravity)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;

  void SimilarNodesMoving(bool aTest);
  void DivideLinesByNodes(TEntity* aNodes, TEntity* aLines);
  void DivideLineAtIndex(TElement* aL, int32_t aIndex);
  void SolveKomplementaryLines(THBridge* aHB);
  void SolveKomplementaryParts(THBridge* aHB);
  void SolveKomplementaryLinesAndParts() {}
  void CheckBridgesAndShiftIndex(TElement* aL, int32_t aIndex, int32_t aShift);
  THBridge* FindBridgeforKomplementaryLine(TElement* aL);
  // The length-weighted mean direction (radians, 0..2pi) of the segments
  // behind the vertex (A1, pointing back from it) and ahead of it (A2); 0
  // where there is no segment, both 0 for nil or no polyline.
  void FindLineAnglesAtIndex(TElement* aL, int32_t aIndex, double& A1, double& A2);

  TEntity* GetLines() const { return FLines.Get(); }
  void SetLines(TEntity* value) { FLines = value; }
  TEntity* GetFixedLines() const { return FFixedLines.Get(); }
  void SetFixedLines(TEntity* value) { FFixedLines = value; }
  double GetGravity() const { return FGravity; }
  void SetGravity(double value) { FGravity = value; }
  bool GetGIndexSetting() const { return FGIndexSetting; }
  void SetGIndexSetting(bool value) { FGIndexSetting = value; }
  bool GetTest() const { return FTest; }
  void SetTest(bool value) { FTest = value; }

  TEntity* GetDestNodes() const { return FDestNodes.Get(); }
  void SetDestNodes(TEntity* value) { exchange(FDestNodes, value); }
  TEntity* GetSrcNodes() const { return FSrcNodes.Get(); }
  void SetSrcNodes(TEntity* value) { exchange(FSrcNodes, value); }
  TRectEntityQTree* GetQTreeDest() const;
  void SetQTreeDest(TRectEntityQTree* value);
  TRectEntityQTree* GetQTreeSrc() const;
  void SetQTreeSrc(TRectEntityQTree* value);
  TEntity* GetKomplementaries() const { return FKomplementaries.Get(); }
  void SetKomplementaries(TEntity* value) { exchange(FKomplementaries, value); }
  TEntity* GetSolvedN() const { return FSolvedN.Get(); }
  void SetSolvedN(TEntity* value) { exchange(FSolvedN, value); }
  TEntity* GetSolvedL() const { return FSolvedL.Get(); }
  void SetSolvedL(TEntity* value) { exchange(FSolvedL, value); }

private:
  void exchange(TElementRef<TEntity>& field, TEntity* value);
  TEntity* findNodes(TEntity* lines, const char* name);
  void buildDestTree();
  void divideAtSingularities(TEntity* lines);
  void mark(TElement* line, int32_t value, bool add);

  TElementRef<TEntity> FLines, FFixedLines;
  TElementRef<TEntity> FDestNodes, FSrcNodes, FKomplementaries, FSolvedN, FSolvedL;
  TElementRef<TEntity> FQTreeDest, FQTreeSrc;
  double FGravity = 0;
  bool FGIndexSetting = false;
  bool FTest = false;
};

void RegisterGravitySyncClasses();

} // namespace kuv
