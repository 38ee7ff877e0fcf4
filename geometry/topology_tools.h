// Topology tools: nodes from the line-end tree, node connection and pseudo-node joining, removal
// of dangling lines, and areas built by walking faces.
#pragma once

#include "geometry/line_end_tree.h"
#include "model/tools.h"

#include <cstdint>

namespace kuv {

class TAreaElement;
class TNode;
class TNodeBranch;
class TPolyLineElement;
class TRectEntityQTree;

// Places the label points of areas built from lines. The symbology library
// provides one (SetAreaLabelPlacer); without it the areas keep the label
// point their geometry gives them. Not owned by the geometry library.
class TAreaLabelPlacer {
public:
  virtual ~TAreaLabelPlacer() = default;
  // Called once for every bounded face when its area is built.
  virtual void PlaceLabelPoint(TAreaElement* area) = 0;
  // Called once over the finished list of areas.
  virtual void PlaceLabelPoints(TEntity* areas) = 0;
};

void SetAreaLabelPlacer(TAreaLabelPlacer* placer);
TAreaLabelPlacer* GetAreaLabelPlacer();

// Gathers the line ends of one leaf of the line-end tree into the leaf's
// "NODES" entity: ends closer than 0.0001 on both axes share a node.
class TPutLinesIntoNodes : public TProchazecLinii {
  KUV_CLASS(TPutLinesIntoNodes)
public:
  void DoIt() override;

private:
  void fileEnds(TSpaceLineBegEndCell* leaf, TEntity* list, bool begin, TEntity*& nodes);
};

// Builds the nodes of every leaf, then merges the nodes that lie within
// 0.0001 of each other across the borders of neighbouring leaves.
class TPutNodesIntoQTree : public TProchazecListuQTreeGauge {
  KUV_CLASS(TPutNodesIntoQTree)
public:
  void DoIt() override;

protected:
  void ProcessLeaf(TSpaceLineBegEndCell* leaf) override;
};

// Connects the branches of one node to the nodes at their lines' other ends;
// with DeletePseudoNode it first tries to join the two lines of a node of
// degree two (the node is then freed).
class TNodeConector : public TTool {
  KUV_CLASS(TNodeConector)
public:
  void DoIt() override;
  // Joins the node's two lines into the first; false when not allowed.
  bool JoinAtPseudoNode(TNode* node);

  bool GetJoinDifferentLines() const { return FJoinDifferentLines; }
  void SetJoinDifferentLines(bool value) { FJoinDifferentLines = value; }
  bool GetDeletePseudoNode() const { return FDeletePseudoNode; }
  void SetDeletePseudoNode(bool value) { FDeletePseudoNode = value; }
  int32_t GetMaxCoordsCount() const { return FMaxCoordsCount; }
  void SetMaxCoordsCount(int32_t value) { FMaxCoordsCount = value; }

private:
  bool FJoinDifferentLines = false;
  bool FDeletePseudoNode = false;
  int32_t FMaxCoordsCount = 0;
};

// Runs a TNodeConector on every node of every leaf.
class TNodesConector : public TProchazecListuQTreeGauge {
  KUV_CLASS(TNodesConector)
public:
  bool GetJoinDifferentLines() const { return FJoinDifferentLines; }
  void SetJoinDifferentLines(bool value) { FJoinDifferentLines = value; }
  bool GetDeletePseudoNodes() const { return FDeletePseudoNodes; }
  void SetDeletePseudoNodes(bool value) { FDeletePseudoNodes = value; }
  int32_t GetMaxCoordsCount() const { return FMaxCoordsCount; }
  void SetMaxCoordsCount(int32_t value) { FMaxCoordsCount = value; }

protected:
  void ProcessLeaf(TSpaceLineBegEndCell* leaf) override;

private:
  bool FJoinDifferentLines = false;
  bool FDeletePseudoNodes = false;
  int32_t FMaxCoordsCount = 0;
};

// Frees the "BEGINS" and "ENDS" lists of every leaf.
class TDeleteDirectRelationsToLinesInQTree : public TProchazecListuQTreeGauge {
  KUV_CLASS(TDeleteDirectRelationsToLinesInQTree)
protected:
  void ProcessLeaf(TSpaceLineBegEndCell* leaf) override;
};

// Removes dangling chains from the topology: a node with a single branch
// goes with the branch at its line's other end, and so on along the chain
// until no node has a single branch. The lines themselves stay.
class TRemoveSingleLinesInQTree : public TProchazecListuQTreeGauge {
  KUV_CLASS(TRemoveSingleLinesInQTree)
public:
  void DoIt() override;

protected:
  void ProcessLeaf(TSpaceLineBegEndCell* leaf) override;

private:
  TEntity* FSingles = nullptr;
};

// Builds the area of the face on the right of the branch that is Input:
// Output is a new TPolyLineAreaElement (the caller's), or nil.
class TCreateAreaForBranch : public TTool {
  KUV_CLASS(TCreateAreaForBranch)
public:
  void DoIt() override;
  double GetAreaValue() const { return FAreaValue; }

private:
  double FAreaValue = 0;
};

// Builds an area for every face of the network whose line-end tree is
// Input; Output is a new TRectEntityQTree of the areas (the caller's).
class TCreateAreasForQTree : public TProchazecListuQTreeGauge {
  KUV_CLASS(TCreateAreasForQTree)
public:
  void DoIt() override;
  int32_t AreasCount() const { return FAreasCount; }

protected:
  void ProcessLeaf(TSpaceLineBegEndCell* leaf) override;

private:
  TRectEntityQTree* FAreas = nullptr;
  int32_t FAreasCount = 0;
  // The areas made in the walk, in their order, held by FHeld until the tree
  // takes them all at its end (an area freed meanwhile leaves FHeld).
  TEntity* FHeld = nullptr;
};

void RegisterTopologyToolClasses();

} // namespace kuv
