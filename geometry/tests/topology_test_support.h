// Shared set-up of the topology tests: a layer of lines, the tool chain that turns it into
// nodes and areas, and the areas of the resulting tree.
#pragma once

#include "geometry/composite_geometries.h"
#include "geometry/line_end_tree.h"
#include "geometry/quad_tree.h"
#include "geometry/tests/geometry_test_support.h"
#include "geometry/topology_nodes.h"
#include "geometry/topology_tools.h"

#include <algorithm>
#include <set>
#include <vector>

namespace kuv::test {

// Owns a layer of lines and the trees built over it; frees them in the
// order the ownership rules need (areas, then the line-end tree, then lines).
class TopologyNet {
public:
  TopologyNet() { FLayer = new TPolyLineString; }
  ~TopologyNet() {
    delete FAreas;
    delete FTree;
    delete FLayer;
  }

  TPolyLineElement* Line(std::initializer_list<std::pair<double, double>> points) {
    return Add(makePoly(points));
  }
  TPolyLineElement* Add(TPolyLineElement* line) {
    FLayer->AddAndUpdateRect(line);
    return line;
  }
  TPolyLineString* Layer() const { return FLayer; }
  TSpaceLineBegEndCell* Tree() const { return FTree; }

  // Files the ends and builds the nodes (and connects them).
  void BuildNodes(bool deletePseudoNodes = false, int32_t maxCoordsCount = 0,
                  bool joinDifferentLines = false) {
    auto* read = new TReadLinesIntoQTree;
    read->SetInput(FLayer);
    read->DoIt();
    FTree = static_cast<TSpaceLineBegEndCell*>(read->GetOutput());
    delete read;
    run(new TPutNodesIntoQTree);
    auto* connect = new TNodesConector;
    connect->SetDeletePseudoNodes(deletePseudoNodes);
    connect->SetMaxCoordsCount(maxCoordsCount);
    connect->SetJoinDifferentLines(joinDifferentLines);
    run(connect);
  }

  // The whole chain up to the areas; answers every area built.
  std::vector<TAreaElement*> BuildAreas() {
    BuildNodes();
    run(new TDeleteDirectRelationsToLinesInQTree);
    run(new TRemoveSingleLinesInQTree);
    auto* areas = new TCreateAreasForQTree;
    areas->SetInput(FTree);
    areas->DoIt();
    FAreas = static_cast<TRectEntityQTree*>(areas->GetOutput());
    delete areas;
    return Areas();
  }

  std::vector<TAreaElement*> Areas() const {
    std::vector<TAreaElement*> result;
    if (!FAreas) return result;
    std::set<TElement*> seen;
    TQTreeWalker walker;
    for (TElement* e = walker.GetFirstElementForRectangle(FAreas, -1e12, -1e12, 1e12, 1e12, 0); e;
         e = walker.GetNextElement())
      if (seen.insert(e).second) result.push_back(static_cast<TAreaElement*>(e));
    return result;
  }

  // The positive faces' areas, ascending.
  std::vector<double> BoundedAreas() const {
    std::vector<double> result;
    for (TAreaElement* area : Areas())
      if (!area->GetIsHole()) result.push_back(area->GetFixedArea());
    std::sort(result.begin(), result.end());
    return result;
  }

  // Every node of every leaf.
  std::vector<TNode*> Nodes() const {
    std::vector<TNode*> result;
    std::vector<TSpaceLineBegEndCell*> stack{FTree};
    while (!stack.empty()) {
      TSpaceLineBegEndCell* cell = stack.back();
      stack.pop_back();
      for (TElement* child : cell->Elements()) {
        if (auto* sub = As<TSpaceLineBegEndCell>(child))
          stack.push_back(sub);
        else if (child->GetName() == "NODES")
          for (TElement* node : static_cast<TEntity*>(child)->Elements())
            result.push_back(static_cast<TNode*>(node));
      }
    }
    return result;
  }

private:
  void run(TTool* tool) {
    tool->SetInput(FTree);
    tool->DoIt();
    delete tool;
  }

  TPolyLineString* FLayer = nullptr;
  TSpaceLineBegEndCell* FTree = nullptr;
  TRectEntityQTree* FAreas = nullptr;
};

// Four lines around the square with lower-left corner (x, y) and side s.
inline void AddSquare(TopologyNet& net, double x, double y, double s) {
  net.Line({{x, y}, {x, y + s}});
  net.Line({{x, y + s}, {x + s, y + s}});
  net.Line({{x + s, y + s}, {x + s, y}});
  net.Line({{x + s, y}, {x, y}});
}

} // namespace kuv::test
