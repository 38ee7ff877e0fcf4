// Joining two lines into one where exactly two line ends meet (a pseudo-node).
#pragma once

#include "model/element_ref.h"
#include "model/tools.h"

#include <string>
#include <vector>

namespace kuv {

class TGeometryElementCollection;
class TNode;
class TNodeBranch;

// Joins the lines of the node's two branches: the first line survives and
// runs on through the second line's far end in its own direction, the node
// loses its branches, the node at the far end takes the survivor, and the
// second line is freed. With labels the survivor's label point is placed anew.
// With `absorbed` the second line is handed there instead, for the caller to
// free (FreeAbsorbedLines): no node refers to it any more.
void JoinLinesAtNode(TNode* node, TNodeBranch* b1, TNodeBranch* b2, bool labels,
                     std::vector<TElementRef<TElement>>* absorbed = nullptr);
// Frees the lines a run of joins absorbed. Large lists that hold them (the
// layer) lose them in one pass each, keeping the order of the rest.
void FreeAbsorbedLines(std::vector<TElementRef<TElement>>& absorbed);
// Places the label point of each joined line still alive once (a line may be
// listed many times) and empties the list.
void PlaceLabelsOfJoinedLines(std::vector<TElementRef<TElement>>& joined);

// Joins the plain polylines of Input at every pseudo-node, whatever they are.
// The node list lives for one run.
class TJoinSimpleLines : public TTool {
  KUV_CLASS(TJoinSimpleLines)
public:
  void DoIt() override;
};

// Joins the DireD line features of Input at pseudo-nodes when the two agree in
// kind and accuracy, bound the same areas and have partners in the same layers
// (the layers under "ObjectModel.Data.Layers"); the absorbed line, its feature
// and its partners are freed. The feature class and its Druh, Presnost and
// Symbol are reached by name, so the class comes from whichever library
// registered it. Lines (input and reference lines of the last run) and the
// working lists "Solved", "TL1s" and "TL2s" are children of the tool and stay
// until the next run or the tool's end.
class TJoinDiredLines : public TTool {
  KUV_CLASS(TJoinDiredLines)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;

  TEntity* GetRefLines() const { return FRefLines.Get(); }
  void SetRefLines(TEntity* value) { FRefLines = value; }
  bool GetJoinRefLines() const { return FJoinRefLines; }
  void SetJoinRefLines(bool value) { FJoinRefLines = value; }
  bool GetIgnorePresnost() const { return FIgnorePresnost; }
  void SetIgnorePresnost(bool value) { FIgnorePresnost = value; }
  bool GetSameDirection() const { return FSameDirection; }
  void SetSameDirection(bool value) { FSameDirection = value; }
  // "D..." sets SameDirection, "P..." IgnorePresnost (either case); anything else nothing.
  void SetNextSwitch(const std::string& value);
  // Created on first use as a child of the tool.
  TGeometryElementCollection* GetLines();

private:
  bool joinAtNode(TNode* node, TEntity* input, TEntity* layers, TEntity* solved, TEntity* tl1s,
                  TEntity* tl2s);

  TElementRef<TEntity> FRefLines;
  TElementRef<TGeometryElementCollection> FLines;
  bool FJoinRefLines = false;
  bool FIgnorePresnost = false;
  bool FSameDirection = false;
};

void RegisterPseudoNodeJoiningClasses();

} // namespace kuv
