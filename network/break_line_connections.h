// The network nodes of a set of lines: every point where line ends meet, with one branch per end;
// the features whose lines end at given nodes.
#pragma once

#include "geometry/line_end_tree.h"
#include "model/element_ref.h"
#include "model/tools.h"

#include <cstdint>

namespace kuv {

class TProjection;

// Finds the nodes of the lines under Input (a rectangle entity of polylines
// or features with polyline geometries) and adds them to Output; without an
// Output a new TOwnerEntity becomes Output, and the caller frees it. With
// AllNodes every node is added; otherwise only the nodes where exactly
// ConnectionsNumber line ends meet (below 1: free ends). Each node is a TNode
// with one TNodeBranch per line end, connected to the nodes at its lines'
// other ends, and is one of its lines' owners. With ByProjection only the
// lines meeting the projection's model view take part, and only the nodes
// strictly inside it are kept. Projection is a reference that reads nil once
// the projection is freed.
class TFindBreakLineConnections : public TTool {
  KUV_CLASS(TFindBreakLineConnections)
public:
  void DoIt() override;

  bool GetAllNodes() const { return FAllNodes; }
  void SetAllNodes(bool value) { FAllNodes = value; }
  int32_t GetConnectionsNumber() const { return FConnectionsNumber; }
  void SetConnectionsNumber(int32_t value) { FConnectionsNumber = value; }
  bool GetByProjection() const { return FByProjection; }
  void SetByProjection(bool value) { FByProjection = value; }
  TProjection* GetProjection() const { return FProjection.Get(); }
  void SetProjection(TProjection* value);
  // How many nodes the last run added.
  int32_t GetNodesCount() const { return FNodesCount; }

private:
  bool FAllNodes = false;
  bool FByProjection = false;
  int32_t FConnectionsNumber = 0;
  int32_t FNodesCount = 0;
  TElementRef<TProjection> FProjection;
};

// Per leaf of a line-end tree: adds the leaf's nodes of ConnectionsNumber
// branches (every node for 0) to Output, walking each leaf's list backwards.
class TFindSingleNodesInQTree : public TProchazecListuQTreeGauge {
  KUV_CLASS(TFindSingleNodesInQTree)
public:
  int32_t GetConnectionsNumber() const { return FConnectionsNumber; }
  void SetConnectionsNumber(int32_t value) { FConnectionsNumber = value; }

protected:
  void ProcessLeaf(TSpaceLineBegEndCell* leaf) override;

private:
  int32_t FConnectionsNumber = 0;
};

// Turns the nodes under Input into the features of LinesEntity whose lines
// end there: Output is a new TOwnerEntity (the caller's) holding each such
// feature once, in the order first met.
class TFindLinesInNodesForEntity : public TTool {
  KUV_CLASS(TFindLinesInNodesForEntity)
public:
  void DoIt() override;
  TEntity* GetLinesEntity() const { return FLinesEntity.Get(); }
  void SetLinesEntity(TEntity* value) { FLinesEntity = value; }

private:
  TElementRef<TEntity> FLinesEntity;
};

void RegisterBreakLineConnectionClasses();

} // namespace kuv
