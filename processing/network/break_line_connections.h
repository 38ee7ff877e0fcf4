// The network nodes of a set of lines: every point where line ends meet, with one branch per end.
#pragma once

#include "model/tools.h"

#include <cstdint>

namespace kuv {

// Finds the nodes of the lines under Input (a rectangle entity of polylines
// or features with polyline geometries) and adds them to Output, an entity
// the caller supplies. With AllNodes every node is added; otherwise only the
// nodes where exactly ConnectionsNumber line ends meet. Each node is a TNode
// with one TNodeBranch per line end and is one of its lines' owners; the
// nodes belong to Output (and whoever else takes them). Without an Output,
// or with an Input that is no entity, nothing is done.
class TFindBreakLineConnections : public TTool {
  KUV_CLASS(TFindBreakLineConnections)
public:
  void DoIt() override;

  bool GetAllNodes() const { return FAllNodes; }
  void SetAllNodes(bool value) { FAllNodes = value; }
  int32_t GetConnectionsNumber() const { return FConnectionsNumber; }
  void SetConnectionsNumber(int32_t value) { FConnectionsNumber = value; }
  // How many nodes the last run added.
  int32_t GetNodesCount() const { return FNodesCount; }

private:
  bool FAllNodes = false;
  int32_t FConnectionsNumber = 0;
  int32_t FNodesCount = 0;
};

void RegisterBreakLineConnectionClasses();

} // namespace kuv
