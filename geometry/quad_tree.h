// The quad tree of rectangle entities, its walker and the script tools that fill and ask it.
#pragma once

#include "geometry/rect_entity.h"
#include "model/extent_changes.h"
#include "model/tools.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kuv {

class TNelpaMessage;

// A node of a quad tree covering the closed square [QXMin, QXMin + QWidth] x
// [QYMin, QYMin + QWidth]; the rectangle entity's extent is kept equal to the
// square. Its children are either exactly four sub-nodes (in the order
// lower-left, lower-right, upper-left, upper-right) or, in a leaf, the indexed
// elements. The root belongs to whoever created it; every other node is owned
// by its parent and freed with it. A leaf is one more owner of each element
// stored in it: releasing a leaf (Empty, a split, destroying the tree) frees
// only elements that no other owner holds. Leaves split; nodes never merge.
//
// A leaf past the threshold splits only when the split separates its entries
// (they would not all go to the same quarters) or hands them all down to one
// quarter. Entries that would all go to the same two or more quarters stay
// together in the leaf, however many: splitting them would only copy each of
// them into every one of those quarters, and the copies again at each level
// below, down to cells of width 1. The leaf remembers how far its entries
// were found inseparable, so each insertion weighs only the new ones.
// This class knows no element extent: the subclasses define what is stored
// (GetElementRect, and a split threshold when MaxLeafCount is 0 or less);
// inserting into a plain TQTree raises "Abstract Error".
class TQTree : public TRectEntity {
  KUV_CLASS(TQTree)
public:
  // Set on every node from its construction on (among the element flags):
  // walks tell nodes from indexed elements without asking for the class.
  enum : uint32_t { flagQuadNode = 1u << 2 };

  TQTree();
  // Lets go of the indexed elements and frees the nodes below at once (see releaseSubtree).
  ~TQTree() override;
  // Nodes of the system's own tree class come from a pool: a tree is made
  // and freed node by node, by the thousand.
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);

  // The split threshold: MaxLeafCount when above 0, else the class default.
  virtual int32_t GetMaxLeafCount();
  // Stores the element in this leaf when it meets the square (ElementMeetsSquare).
  virtual void AddToLeaf(TElement* element);
  // The element's extent; false when the element has none (it is then never stored).
  virtual bool GetElementRect(TElement* element, double& xmin, double& ymin, double& xmax,
                              double& ymax);
  // Whether a stored element lies over a query rectangle (closed test).
  virtual bool ElementIsOverRectangle(TElement* element, double xmin, double ymin, double xmax,
                                      double ymax);
  // Message 64: indexes the new piece from this node, without growing the tree.
  virtual void on_tm_DivideGeometry(TNelpaMessage* message);

  void HandleMessage(TNelpaMessage*& message, bool& handled) override;
  // As an entity adds: final, so that the fills may list entries themselves (appendEntry).
  void AddElement(TElement* element) final { TEntity::AddElement(element); }
  // Entries taken out make the leaf weigh its entries anew at the next split.
  void RemoveElement(TElement* element) override;
  void FreeAll() override;
  // The corner is the square's: setting MinX or MinY moves the square.
  void SetMinX(double value) override;
  void SetMinY(double value) override;

  // Gives the root the aligned square of the rectangle; children untouched.
  void SetForRectangle(double xmin, double ymin, double xmax, double ymax);
  // Inserts the element into every leaf it meets; the tree does not grow.
  void Add(TElement* element);
  // Grows the tree to cover the element, then inserts it as Add does. An
  // extent the integer grid cannot take (not finite, beyond 2^40, or a
  // square wider than the 32-bit QWidth) raises "Chyba při rozšiřování QTree".
  void Extend(TElement* element);
  // Extends the tree with the elements in their order, to the result Extend
  // gives taking each in turn: the same cells, and in each leaf the same
  // entries in the same order (nil elements are passed over). Into an empty
  // rectangle-entity tree the insertion is replayed on plain data first
  // (partly on a second thread) and the tree made from it at once.
  // `meanwhile`, when given, runs once on the calling thread after every
  // element has been read (while a second thread may be settling the
  // replay, before the calling thread joins in): it must change neither the
  // elements given (nor free any of them) nor this tree. Its exceptions are
  // passed on (a replayed fill then leaves the tree as it was). `places`,
  // when given, receives the places in `elements` of the leaves' entries in
  // the order CopyCellsPlaced reads them when the tree was made at once, and
  // is left empty otherwise.
  void ExtendAll(TElement* const* elements, size_t count,
                 const std::function<void()>& meanwhile = {},
                 std::vector<uint32_t>* places = nullptr);
  // Grows the root's square over the rectangle; the old subtree becomes one
  // cell of the new subdivision. Raises "Chyba při rozšiřování QTree" (and
  // changes nothing) when it cannot place the old square.
  void ExtendQuad(double xmin, double ymin, double xmax, double ymax);
  // Makes this new, empty tree the copy of the source's cells, each entry of
  // its leaves that is from[i] replaced by to[i], in the same order: the tree
  // that filling it with the elements `to` makes when the source was filled
  // with the elements `from`, in that order, starting as this tree does, and
  // each to[i] lies in the plane as from[i] (the same extent, the same answer
  // of IsOverRegionEx for every rectangle). False, with the tree emptied, for
  // a source of another class or threshold, one that is no tree of four
  // quarters to a cell, or an entry found in no `from`.
  bool CopyCellsMapped(TQTree* source, TElement* const* from, TElement* const* to, size_t count);
  // Ahead of freeing the trees (roots), lets go of their entries that are
  // among the elements given, or are the geometries of the features among
  // them: such an element drops every node of the trees from its owners in
  // one pass over its owner list, its other owners kept in their order (as
  // the trees' release leaves them), and the leaves drop those entries. An
  // element that no other owner holds keeps its entries, for the release to
  // free it. The rest (the cells, the other entries) goes when the trees
  // are freed, in the order their release takes it. The elements are read
  // in their order, each owner list once, where the release reaches an
  // owner list once per entry in the order of the cells. Out of memory, it
  // leaves everything to the release.
  static void LetGoOfListed(TQTree* const* trees, size_t treeCount, TElement* const* elements,
                            size_t count);
  // CopyCellsMapped with the place of each entry in `from` given, as
  // ExtendAll gave them filling the source with `from`: the j-th entry of
  // the source's leaves (in the order the copy reads them) is replaced by
  // to[places[j]]. False, with the tree emptied, as CopyCellsMapped, and when
  // the places are not those of the source's entries (a source changed since).
  bool CopyCellsPlaced(TQTree* source, const std::vector<uint32_t>& places, TElement* const* from,
                       TElement* const* to, size_t count);
  // Releases the elements of every leaf; the cells stay.
  void Empty();
  bool IsOverRectangle(double xmin, double ymin, double xmax, double ymax) const;
  // The point lies in the square, lower edges excluded, upper edges included.
  bool XYIsIn(double x, double y) const;
  bool HasLeafOverRectangle(double xmin, double ymin, double xmax, double ymax);
  bool HasElementOverRectangle(double xmin, double ymin, double xmax, double ymax);
  // The first owner that is a quad-tree node (nil for the root) and this
  // node's position among its children (-1 without one).
  void GetPaterAndSelfIndex(TQTree*& pater, int& index);

  int32_t GetLevel() const { return FLevel; }
  void SetLevel(int32_t value) { FLevel = value; }
  bool GetIsLeaf() const;
  double GetQXMin() const { return FQXMin; }
  double GetQYMin() const { return FQYMin; }
  void SetQXMin(double value);
  void SetQYMin(double value);
  int32_t GetQWidth() const { return FQWidth; }
  void SetQWidth(int32_t value);
  int32_t GetQMinWidth() const { return FQMinWidth; }
  void SetQMinWidth(int32_t value) { FQMinWidth = value; }
  int32_t GetElements_Count() const;
  int32_t GetLeavesCount() const;
  int32_t GetMaxLeafCountSetting() const { return FMaxLeafCount; }
  void SetMaxLeafCount(int32_t value) { FMaxLeafCount = value; }

protected:
  // Inserts the element with its extent into every leaf under this node
  // that it meets, splitting leaves that grow past the threshold.
  void PutIntoLeaves(TElement* element, double xmin, double ymin, double xmax, double ymax);
  void SplitLeaf();
  // Whether a leaf keeps the element within the square: here the element's
  // extent overlaps or touches it. AddToLeaf applies it to the leaf's own
  // square, the split rule to the quarters.
  virtual bool ElementMeetsSquare(TElement* element, double xmin, double ymin, double xmax,
                                  double ymax);

  int32_t FLevel = 0;
  double FQXMin = 0;
  double FQYMin = 0;
  int32_t FQWidth = 0;
  int32_t FQMinWidth = 1;
  int32_t FMaxLeafCount = 0;

private:
  // Four empty nodes of this node's class covering its quarters, one level down.
  void makeQuarters(TQTree* quarters[4]);
  // The quarters (bits 0 to 3) that would keep the element after a split.
  unsigned quartersOf(TElement* element);
  // Whether splitting this leaf separates its entries or hands them all to one quarter.
  bool splitSeparates();

  // The first FInseparable entries, the last of them FInseparableLast, all go
  // to the quarters FInseparableQuarters.
  int32_t FInseparable = 0;
  unsigned FInseparableQuarters = 0;
  const TElement* FInseparableLast = nullptr;
  void syncRect();
  // Lists the element (not nil) in this node as AddElement does, into a list that exists.
  void appendEntry(TElement* element) {
    element->AddOwner(this);
    FElements.Add(element);
  }
  // Lists the entries in the leaves, counts[j] of them in a row for
  // leaves[j], and adds each leaf to its entries' owners, element by element
  // (in the order of the keys): entries of one key are one element, which
  // may also have other keys (below keyCount). Each element gets its owners
  // in the order that adding the entries leaf by leaf gives them. Raising,
  // it lists nothing and adds no owner.
  static void listEntriesByElement(TQTree* const* leaves, const uint32_t* counts, size_t leafCount,
                                   TElement* const* entries, const uint32_t* keys, size_t keyCount);
  // Empties this node and every node below it: each leaf lets go of its
  // elements, freeing those that no other owner holds, and the nodes below
  // are freed once all are empty, the deepest first. The nodes are gone
  // through as a list, however deep the tree.
  void releaseSubtree();

  // CopyCellsMapped and CopyCellsPlaced (the latter with `places`).
  bool copyCells(TQTree* source, TElement* const* from, TElement* const* to, size_t count,
                 const std::vector<uint32_t>* places);

  class TShadowFill;
  friend class TShadowFill;
  class TFillReader;
  friend class TQTreeWalker;
  friend class TFindRectEntityInQTreeByXY;
  // For walks, as they were when ExtentChanges stood at FBoxesStamp, in the
  // order of the children: in a leaf each entry's extent, in an inner node
  // (FBoxesAreCells) each child node's square. An entry whose extent is not
  // held in plane corners, or an element among the cells, has negative NaNs
  // (it is asked each time); in a leaf, one that is no rectangle entity, or a
  // node, positive NaNs (never returned).
  // The entry itself beside its box: a walk over current boxes reads no other memory of the node.
  struct TEntryBox {
    double xmin, ymin, xmax, ymax;
    TElement* element;
  };
  // What a walk entering the node reads, together: the stamp, where the boxes
  // are and how many, and the boxes of up to four cells kept in the node itself.
  uint64_t FBoxesStamp = ~uint64_t{0};
  TEntryBox* FBoxData = nullptr;
  int32_t FBoxCount = 0;
  bool FBoxesAreCells = false;
  TEntryBox FCellBoxes[4];
  // Beside each of those cells: the cell's own boxes as a walk found them
  // current at the count `stamp`, so that a walk entering the cell while
  // nothing changed since reads the boxes without the cell.
  struct TCellLink {
    uint64_t stamp = ~uint64_t{0};
    const TEntryBox* boxes = nullptr;
    int32_t count = 0;
    bool cells = false;
  };
  TCellLink FCellLinks[4];
  // The boxes of a leaf, or of more than four cells.
  std::vector<TEntryBox> FBoxes;
  // In a leaf, beside each box: whether the entry's hit by a point is known to
  // lie within its extent (the class's own test keeps to it), so that a point
  // away from the box need not ask the entry.
  std::vector<uint8_t> FHitInBox;
  // Every change of the element list moves the count too.
  bool boxesCurrent() const { return FBoxesStamp == ExtentChanges(); }
  void takeBoxes();
  // The child node whose square holds the point (XYIsIn), the first in order; nil for none.
  TQTree* childByXY(double x, double y);
  // The first element of this leaf hit by the point within the tolerance; nil for none.
  TRectEntity* firstHitByXY(double x, double y, double tolerance);
};

static_assert((TQTree::flagQuadNode & (TElement::ModelFlags | TRectEntity::flagRectEntity)) == 0,
              "the quad-tree nodes' flag is a bit of its own");

// The quad tree of rectangle entities used throughout the system: it stores
// TRectEntity elements that their own IsOverRegionEx places in a leaf; other
// elements are ignored. A leaf splits above 64 elements unless MaxLeafCount
// says otherwise.
class TRectEntityQTree : public TQTree {
  KUV_CLASS(TRectEntityQTree)
public:
  int32_t GetMaxLeafCount() override;
  void AddToLeaf(TElement* element) override;
  bool GetElementRect(TElement* element, double& xmin, double& ymin, double& xmax,
                      double& ymax) override;

  // Adds a rectangle entity with Extend (the tree grows to cover it); nil is ignored.
  void SetNextRectEntity(TRectEntity* value);

protected:
  // A rectangle entity whose own IsOverRegionEx meets the square.
  bool ElementMeetsSquare(TElement* element, double xmin, double ymin, double xmax,
                          double ymax) override;
};

// The walk over the elements of a quad tree that lie over a search rectangle
// grown by a tolerance, leaf by leaf in child order, depth first. A plain
// object made on the stack by its caller; it refers to the tree without
// owning it, so the tree must outlive the walk. An element stored in several
// leaves that the search touches is returned once per such leaf.
class TQTreeWalker {
public:
  virtual ~TQTreeWalker() = default;

  // Whether the node's square overlaps or touches the search rectangle grown
  // by Tolerance on every side.
  virtual bool CellIsOverSearch(TQTree* node);

  // Starts a walk at the tree (its root) and answers the first element, nil
  // when there is none or the tree lies away from the grown rectangle.
  TElement* GetFirstElementForRectangle(TQTree* tree, double xmin, double ymin, double xmax,
                                        double ymax, double tolerance);
  // The next element of the walk, nil when it is over.
  TElement* GetNextElement();

  double Xmin() const { return FXmin; }
  double Ymin() const { return FYmin; }
  double Xmax() const { return FXmax; }
  double Ymax() const { return FYmax; }
  double Tolerance() const { return FTolerance; }

protected:
  double FXmin = 0;
  double FYmin = 0;
  double FXmax = 0;
  double FYmax = 0;
  double FTolerance = 0;
  TQTree* FTree = nullptr;
  TQTree* FNode = nullptr;
  TQTree* FStart = nullptr;
  int FIndex = 0;

private:
  // Climbs from FNode to its parent, at the place after FNode; from the
  // node the walk started at, ends the walk.
  void climb();
  // Starts the walk at the deepest cell that holds the search alone.
  void startInside();
  // The next element over the search in the leaf FNode, whose extents are
  // current (FKnownBoxes), of a tree that keeps the plain test, from FIndex
  // on; nil at the leaf's end (FIndex is then past its last entry).
  TElement* nextInLeaf(double xmin, double ymin, double xmax, double ymax);
  // Whether the boxes of FNode are known current (read or taken anew now).
  bool knowBoxes();

  // The boxes of FKnownNode as they were current at the count FKnownStamp.
  const TQTree* FKnownNode = nullptr;
  const TQTree::TEntryBox* FKnownBoxes = nullptr;
  int FKnownCount = 0;
  bool FKnownCells = false;
  uint64_t FKnownStamp = 0;

  // The way down from the node the walk started at: each parent and the
  // place of the next node in it, so that climbing needs no search of the
  // parent. A place the tree no longer holds (the tree changed during the
  // walk) or a way deeper than the array is climbed as the cells tell.
  struct TStep {
    TQTree* parent;
    int index;
  };
  static constexpr int kPathCapacity = 64;
  TStep FPath[kPathCapacity];
  int FDepth = 0;
  // The cells the last startInside went down through, from the root of
  // FDownTree, while ExtentChanges stood at FDownStamp: a walk of the same
  // tree with nothing changed since starts from the deepest of them that
  // holds its search (walks one after another over neighbouring places
  // share most of the way down).
  TQTree* FDown[kPathCapacity];
  int FDownCount = 0;
  const TQTree* FDownTree = nullptr;
  uint64_t FDownStamp = 0;
  // The tree tests its elements by their rectangles alone (it keeps the
  // plain test): the walk makes that test itself.
  bool FPlainTest = false;
  // This walk keeps the plain CellIsOverSearch: the squares of the cells are
  // read where their parent keeps them.
  bool FPlainCells = false;
};

// Fills a rectangle-entity quad tree with the rectangle entities among the
// children of its Input (growing the tree as needed), reporting progress and
// letting the application process messages as it goes. Without an Output it
// makes a TRectEntityQTree named "REQT" and answers it as Output; that tree
// belongs to the caller. An Output of another class leaves everything as it was.
class TAddEntityToQTree : public TTool {
  KUV_CLASS(TAddEntityToQTree)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
};

// Finds the element at (X, Y) in the rectangle-entity quad tree that is its
// Input: the first element of the one leaf containing the point that is hit
// within Tolerance becomes Output (nil when none). Does nothing while Busy.
class TFindRectEntityInQTreeByXY : public TTool {
  KUV_CLASS(TFindRectEntityInQTreeByXY)
public:
  void DoIt() override;

  double GetX() const { return FX; }
  void SetX(double value) { FX = value; }
  double GetY() const { return FY; }
  void SetY(double value) { FY = value; }
  double GetTolerance() const { return FTolerance; }
  void SetTolerance(double value) { FTolerance = value; }

private:
  double FX = 0;
  double FY = 0;
  double FTolerance = 0;
};

// Answers "true" or "false": whether an element of the quad tree that is its
// Input lies over the rectangle of REntity. Without a tree or REntity the
// Result stays as it was. REntity is not owned; a freed one reads nil.
class TQTreeHasElementOverRectangle : public TResultTool {
  KUV_CLASS(TQTreeHasElementOverRectangle)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;

  TRectEntity* GetREntity() const { return FREntity; }
  void SetREntity(TRectEntity* value) { FREntity = value; }

private:
  TElementRef<TRectEntity> FREntity;
};

// Registers the classes of the quad-tree unit (idempotent).
void RegisterQuadTreeClasses();

} // namespace kuv
