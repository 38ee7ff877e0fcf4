// The nodes of a line network: every node, or the nodes where a given number of line ends meet.
#pragma once

#include "model/tools.h"

#include <cstdint>

namespace kuv {

// Builds the nodes of the lines under Input (a rectangle entity of lines)
// and hands them to the entity that is Output: every node with AllNodes, or
// with ConnectionsNumber the nodes where exactly that many line ends meet.
// Each node is a TNode with one TNodeBranch per line end and is one of the
// owners of its lines; the Output entity owns the nodes it receives, the
// others are freed. The tools of the chain report their progress. Without an
// Output entity, or when the chain fails, Output is left nil.
class TFindBreakLineConnections : public TTool {
  KUV_CLASS(TFindBreakLineConnections)
public:
  void DoIt() override;

  bool GetAllNodes() const { return FAllNodes; }
  void SetAllNodes(bool value) { FAllNodes = value; }
  int32_t GetConnectionsNumber() const { return FConnectionsNumber; }
  void SetConnectionsNumber(int32_t value) { FConnectionsNumber = value; }

private:
  bool FAllNodes = false;
  int32_t FConnectionsNumber = 0;
};

void RegisterLineConnectionClasses();

} // namespace kuv
