// The quad tree over a layer's features that a layer check builds for one run.
#pragma once

#include "geometry/quad_tree.h"
#include "model/elements.h"

#include <string>

namespace kuv {

// Fills a rectangle-entity quad tree named `name` with the features of the
// layer (through TAddEntityToQTree, whose progress follows noProgress) and
// frees it when the run's scope ends. Tree() is nil when none was made.
class TLayerQuadTree {
public:
  TLayerQuadTree(TEntity* layer, const std::string& name, bool noProgress) {
    TAddEntityToQTree adder;
    adder.SetNoProgress(noProgress);
    adder.SetInput(layer);
    adder.DoIt();
    FTree = As<TRectEntityQTree>(adder.GetOutput());
    adder.SetOutput(nullptr);
    if (FTree) FTree->SetName(name);
  }
  ~TLayerQuadTree() { DestroyElement(FTree); }
  TLayerQuadTree(const TLayerQuadTree&) = delete;
  TLayerQuadTree& operator=(const TLayerQuadTree&) = delete;

  TRectEntityQTree* Tree() const { return FTree; }

private:
  TRectEntityQTree* FTree = nullptr;
};

// Fills the rectangle-entity quad tree with the features of the layer
// without progress.
inline void FillLayerQTree(TRectEntityQTree* tree, TEntity* layer) {
  TAddEntityToQTree adder;
  adder.SetNoProgress(true);
  adder.SetInput(layer);
  adder.SetOutput(tree);
  adder.DoIt();
}

// A new rectangle-entity quad tree named `name`, filled with the features of
// the layer without progress; it belongs to the caller.
inline TRectEntityQTree* NewLayerQTree(TEntity* layer, const std::string& name) {
  auto* tree = new TRectEntityQTree;
  tree->SetName(name);
  FillLayerQTree(tree, layer);
  return tree;
}

// The element that the search finds at the point in the tree with tolerance 0
// (the first of the point's leaf that holds it); nil without a tree.
inline TElement* FindInQTreeAt(TFindRectEntityInQTreeByXY* finder, TRectEntityQTree* tree, double x,
                               double y) {
  if (!tree) return nullptr;
  finder->SetInput(tree);
  finder->SetX(x);
  finder->SetY(y);
  finder->SetTolerance(0);
  finder->DoIt();
  return finder->GetOutput();
}

} // namespace kuv
