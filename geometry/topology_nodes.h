// Topology nodes and their branches (line ends ordered by direction), and the sharp-vertex marker.
#pragma once

#include "geometry/rect_entity.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace kuv {

class T2DCoordinate;
class TAreaElement;
class TNode;
class TNelpaMessage;
class TPolyElement;
class TPolyLineElement;

// An element reference kept by handle: it reads nil once the element is
// freed. The pointer found last is reused while no element with a handle
// has been destroyed since.
class TTopoRef {
public:
  void Set(TElement* element);
  TElement* Get() const;

private:
  uint64_t FHandle = 0;
  mutable TElement* FElement = nullptr;
  mutable uint64_t FEpoch = 0;
};

// One line end at a node. Created by TNode::AddLine as the node's child and
// freed with the node (or by the topology tools). Line, Node and RightArea
// are references that read nil once their element is freed.
class TNodeBranch : public TElement {
  KUV_CLASS(TNodeBranch)
public:
  // Networks make branches by the hundred thousand: they come from a pool.
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);

  TPolyLineElement* GetLine() const;
  void SetLine(TPolyLineElement* value);
  bool GetLineBegin() const { return FLineBegin; }
  void SetLineBegin(bool value) { FLineBegin = value; }
  TNode* GetNode() const;
  void SetNode(TNode* value);
  // Direction of the first segment leaving the node, in (0, 2pi]; 0 without a line.
  double GetAngle() const;
  // Length-weighted mean direction of the first half of the line, taken
  // across the 0/2pi seam, in (0, 2pi].
  double GetMAngle() const;
  double GetX2() const;
  double GetY2() const;
  TAreaElement* GetRightArea() const;
  void SetRightArea(TAreaElement* value);
  TAreaElement* GetLeftArea() const;
  bool GetNotRegularArea() const { return FNotRegularArea; }
  void SetNotRegularArea(bool value) { FNotRegularArea = value; }

  // The node at the line's other end and its branch for that end; both nil
  // when there is none.
  void GiveLineSecondNodeBranch(TNode*& node, TNodeBranch*& branch) const;
  // The next branch of the face on this branch's right, and its node.
  TNodeBranch* GetNextNodeBranchRight(TNode*& nextNode) const;
  // Walks the face on the right and sums its signed area (positive for a
  // bounded face). The walk ends at the start branch, at a branch already
  // marked, or when a branch repeats (inconsistent topology), so it never
  // runs longer than the network has branches; the last two give OKej false.
  void GiveRightAreaPropertyAndSet(double& areaValue, bool& okej, int32_t& branchCount,
                                   bool setRegularity);

private:
  TTopoRef FLine;
  TTopoRef FNode;
  TTopoRef FRightArea;
  bool FLineBegin = false;
  bool FNotRegularArea = false;
};

// A point where line ends meet. Its children are first its branches, in
// ascending order of Angle, then each line with an end here (the node is
// one of the line's owners). Its coordinate is its own (not a child), set
// by the first line end added. Owned by whoever holds it (the "NODES" list
// of a line-end tree leaf).
class TNode : public TRectEntity {
  KUV_CLASS(TNode)
public:
  // A network has a node at every line end met: they come from a pool too.
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);

  ~TNode() override;

  // The branch of that line end, created (and inserted by angle) when missing.
  TNodeBranch* AddLine(TPolyElement* line, bool begin);
  TNodeBranch* GetBranchOfLine(const TPolyElement* line, bool begin) const;
  TNodeBranch* GetBranchOfLineSimp(const TPolyElement* line) const;
  TNodeBranch* GetNextBranchLeft(const TNodeBranch* branch) const;
  TNodeBranch* GetNextBranchRight(const TNodeBranch* branch) const;
  // Frees one of the node's branches.
  void FreeBranch(TNodeBranch* branch);
  TNodeBranch* Branch(int index) const;

  bool IsHit(TCoordinate* coordEl, double tolerance) override;
  bool IsHitByXY(double x, double y, double tolerance) override;
  void RemoveElement(TElement* element) override;
  void RemoveElementIndex(int index) override;
  void FreeElement(TElement* element) override;
  void FreeElementIndex(int index) override;

  int32_t GetBranchCount() const { return FBranchCount; }
  T2DCoordinate* Coord() const { return FCoord; }
  double GetNodeX() const;
  double GetNodeY() const;
  void SetNodeX(double value);
  void SetNodeY(double value);

private:
  int branchIndex(const TElement* branch) const;

  T2DCoordinate* FCoord = nullptr;
  int32_t FBranchCount = 0;
};

// As<TNode>, answered from the class alone for nodes and for the few other
// classes met last (the owners of a network's lines are of a handful).
TNode* AsNode(TElement* element);

// Among the line's owners, the first node with a branch for that end.
void GetNodeOfLineEnd(TPolyElement* line, bool begin, TNode*& node, TNodeBranch*& branch);

// A sharp vertex found on a line. It is one of its line's owners (the line
// is a field, not a child). When the line is divided (message 64) it follows
// its vertex to the new piece or stays on the rest.
class TSingularity : public TRectEntity {
  KUV_CLASS(TSingularity)
public:
  TSingularity();
  ~TSingularity() override;
  // Whether any singularity lives: lines look for theirs among their owners
  // only then.
  static bool AnyAlive() { return alive.load(std::memory_order_relaxed) > 0; }
  virtual void on_tm_DivideGeometry(TNelpaMessage* message);
  void HandleMessage(TNelpaMessage*& message, bool& handled) override;
  void RemoveElement(TElement* element) override;
  void RemoveElementIndex(int index) override;
  void FreeElement(TElement* element) override;
  void FreeElementIndex(int index) override;

  int32_t GetCoordIndex() const { return FCoordIndex; }
  void SetCoordIndex(int32_t value) { FCoordIndex = value; }
  double GetSX() const { return FX; }
  void SetSX(double value) { FX = value; }
  double GetSY() const { return FY; }
  void SetSY(double value) { FY = value; }
  TPolyLineElement* GetLine() const { return FLine; }
  void SetLine(TPolyLineElement* value);
  double GetAngle() const { return FAngle; }
  void SetAngle(double value) { FAngle = value; }

private:
  int32_t FCoordIndex = 0;
  double FX = 0;
  double FY = 0;
  double FAngle = 0;
  TPolyLineElement* FLine = nullptr;
  static inline std::atomic<int> alive{0};
};

void RegisterTopologyNodeClasses();

} // namespace kuv
