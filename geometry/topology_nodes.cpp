// Topology nodes and their branches (line ends ordered by direction), and the sharp-vertex marker.
#include "geometry/topology_nodes.h"

#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "geometry/plane_geometry.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "platform/application.h"
#include "platform/fixed_pool.h"

#include <cmath>
#include <exception>
#include <unordered_set>

namespace kuv {

namespace {

// Joins line ends into a graph whose faces can be walked. A node keeps its branches as its first
// children, sorted by direction, with FBranchCount marking where they end and the attached lines
// begin. A walk crosses a branch's line to the branch at its other end, then takes the next one by
// angle there, until it is back at its start. Branches refer to lines, nodes and areas through
// handles that are looked up again after handled elements have been freed. The sharp-vertex marker
// instead holds its line as a plain pointer, which it clears on removal and moves when the line is
// divided.
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;

// Past this many branches a face walk starts remembering the branches it
// met, so that a walk caught in a cycle that misses its start ends.
constexpr int32_t kRememberAfter = 4096;

using TBranchPool = TFixedPool<sizeof(TNodeBranch), 4096, 1024>;
using TNodePool = TFixedPool<(sizeof(TNode) + 7) / 8 * 8, 4096, 1024>;

// The vertex `index` counted from one end of the line (nil past the line):
// a plain line's children are read in place, other lines through their own
// vertex access.
T2DCoordinate* vertexFromEnd(TPolyLineElement* line, int count, int index, bool begin) {
  if (index >= count) return nullptr;
  // With 5 vertices, index 1 counted from the far end reads child 3.
  const int at = begin ? index : count - 1 - index;
  if (line->ClassType() != &TPolyLineElement::StaticClass()) return line->GetCoordElement(at);
  TElement* child = line->At(at);
  // The flag is tested before the cast, so a child that is no plane point comes back as nil.
  return child && (child->Flags() & TCoordinate::flagPlanePoint)
             ? static_cast<T2DCoordinate*>(child)
             : nullptr;
}

} // namespace

// --- TTopoRef ------------------------------------------------------------------------------------

void TTopoRef::Set(TElement* element) {
  // The branches of a face, or those met at one node, are given the same
  // element one after another: its handle is taken once. While no element
  // with a handle has gone since, the one remembered is alive with it.
  thread_local const TElement* lastElement = nullptr;
  // The first call can't match by accident: lastElement starts as nil, and nil elements have
  // already been dealt with.
  thread_local uint64_t lastHandle = 0;
  thread_local uint64_t lastEpoch = 0;
  const uint64_t epoch = HandledElementsFreed();
  if (!element) {
    FHandle = 0;
  } else if (element == lastElement && epoch == lastEpoch) {
    FHandle = lastHandle;
  } else {
    FHandle = element->Handle();
    lastElement = element;
    lastHandle = FHandle;
    lastEpoch = epoch;
  }
  FElement = element;
  FEpoch = epoch;
}

// Handle 0 means an empty reference. The stored pointer is returned as it is while the epoch
// stands still; after a change the handle is looked up once and the result, nil or not, serves
// until the next change.
TElement* TTopoRef::Get() const {
  if (FHandle == 0) return nullptr;
  const uint64_t epoch = HandledElementsFreed();
  if (FEpoch != epoch) {
    FElement = TElement::FromHandle(FHandle);
    FEpoch = epoch;
  }
  return FElement;
}

// --- TNodeBranch ---------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TNodeBranch, TElement, "Topology") {
  using T = TNodeBranch;
  // Only the line, its end flag, the right area and the regularity mark have setters. The
  // properties marked Stored(false) are worked out from the line or from the branch at its other
  // end.
  b.Object<TPolyLineElement, &T::GetLine, &T::SetLine>("Line");
  b.Boolean<&T::GetLineBegin, &T::SetLineBegin>("LineBegin");
  b.Float<&T::GetAngle, nullptr>("Angle").Stored(false);
  b.Float<&T::GetMAngle, nullptr>("MAngle").Stored(false);
  b.Float<&T::GetX2, nullptr>("X2").Stored(false);
  b.Float<&T::GetY2, nullptr>("Y2").Stored(false);
  b.Object<TAreaElement, &T::GetRightArea, &T::SetRightArea>("RightArea");
  b.Object<TAreaElement, &T::GetLeftArea, nullptr>("LeftArea").Stored(false);
  b.Boolean<&T::GetNotRegularArea, &T::SetNotRegularArea>("NotRegularArea");
}

TPolyLineElement* TNodeBranch::GetLine() const {
  return static_cast<TPolyLineElement*>(FLine.Get());
}
void TNodeBranch::SetLine(TPolyLineElement* value) { FLine.Set(value); }
TNode* TNodeBranch::GetNode() const { return static_cast<TNode*>(FNode.Get()); }
void TNodeBranch::SetNode(TNode* value) { FNode.Set(value); }
TAreaElement* TNodeBranch::GetRightArea() const {
  return static_cast<TAreaElement*>(FRightArea.Get());
}
void TNodeBranch::SetRightArea(TAreaElement* value) { FRightArea.Set(value); }

void* TNodeBranch::operator new(size_t size) {
  return PooledNew<TBranchPool, sizeof(TNodeBranch)>(size);
}

void TNodeBranch::operator delete(void* p, size_t size) {
  PooledDelete<TBranchPool, sizeof(TNodeBranch)>(p, size);
}

// The direction runs from the branch's own end to the next vertex. A line with one vertex uses it
// twice and so passes a zero vector on; a vertex that can't be read counts as 0, 0.
double TNodeBranch::GetAngle() const {
  TPolyLineElement* line = GetLine();
  if (!line) return 0;
  const int count = line->GetCoordsCount();
  const T2DCoordinate* first = vertexFromEnd(line, count, 0, FLineBegin);
  const T2DCoordinate* second = count < 2 ? first : vertexFromEnd(line, count, 1, FLineBegin);
  const double x0 = first ? first->GetX() : 0, y0 = first ? first->GetY() : 0;
  const double x1 = second ? second->GetX() : 0, y1 = second ? second->GetY() : 0;
  return DirectionAngle(x1 - x0, y1 - y0);
}

// Averages the directions of the segments in roughly the first half of the line, weighted by
// length, so that a tiny first segment doesn't decide the direction. Up to three vertices the
// plain angle is used.
double TNodeBranch::GetMAngle() const {
  TPolyLineElement* line = GetLine();
  if (!line) return 0;
  const int n = line->GetCoordsCount();
  if (n <= 3) return GetAngle();
  // Each direction is taken within pi of the first segment's, so that
  // directions on both sides of +X average to one near +X, not to pi.
  double first = 0, sum = 0, lengths = 0;
  double px, py;
  line->GetOrientedCoord(0, FLineBegin, px, py);
  // With 10 vertices this reads vertices 1 to 6, with 4 it reads them all.
  for (int i = 1; i <= n / 2 + 1 && i < n; ++i) {
    double x, y;
    line->GetOrientedCoord(i, FLineBegin, x, y);
    const double length = std::hypot(x - px, y - py);
    double angle = DirectionAngle(x - px, y - py);
    if (i == 1)
      first = angle;
    else if (angle - first > kPi)
      angle -= kTwoPi;
    else if (first - angle > kPi)
      angle += kTwoPi;
    // Equal segments at 350° and 10° are summed as 350 and 370, giving a mean of 360 instead of
    // 180.
    sum += angle * length;
    lengths += length;
    px = x;
    py = y;
  }
  // All segments read had zero length, so there is nothing to divide by.
  if (lengths <= 0) return GetAngle();
  // The loops below bring the mean above 0 and up to 2 pi, so a direction along +X comes out as 2
  // pi, not 0.
  double mean = sum / lengths;
  while (mean <= 0) mean += kTwoPi;
  while (mean > kTwoPi) mean -= kTwoPi;
  return mean;
}

double TNodeBranch::GetX2() const {
  TPolyLineElement* line = GetLine();
  if (!line) return 0;
  double x, y;
  line->GetOrientedCoord(1, FLineBegin, x, y);
  return x;
}

double TNodeBranch::GetY2() const {
  TPolyLineElement* line = GetLine();
  if (!line) return 0;
  double x, y;
  line->GetOrientedCoord(1, FLineBegin, x, y);
  return y;
}

// Seen from the line's other end, this branch's left side is the right side, so the area is kept
// once, on the opposite branch.
TAreaElement* TNodeBranch::GetLeftArea() const {
  TNode* node = nullptr;
  TNodeBranch* branch = nullptr;
  GiveLineSecondNodeBranch(node, branch);
  return branch ? branch->GetRightArea() : nullptr;
}

TNode* AsNode(TElement* element) {
  if (!element) return nullptr;
  const TClass* cls = element->ClassType();
  if (cls == &TNode::StaticClass()) return static_cast<TNode*>(element);
  // Classes never change once registered: those found to be no nodes stay so.
  thread_local const TClass* notNodes[4] = {};
  // The four slots are overwritten in turn. An unsigned overflow of the counter doesn't disturb
  // the turn, as 4 divides its range.
  thread_local unsigned next = 0;
  for (const TClass* known : notNodes)
    if (known == cls) return nullptr;
  if (cls->InheritsFrom(&TNode::StaticClass())) return static_cast<TNode*>(element);
  notNodes[next++ % 4] = cls;
  return nullptr;
}

// Gives both the node and the branch, or nil for both. A closed line may have both ends in one
// node; the reversed end flag still picks the opposite branch.
void TNodeBranch::GiveLineSecondNodeBranch(TNode*& node, TNodeBranch*& branch) const {
  node = nullptr;
  branch = nullptr;
  TPolyLineElement* line = GetLine();
  if (!line) return;
  // Once connected, the branch names the node at the other end. A line end
  // has one node, so when that node holds the end it is the one the owners
  // would give; asking it first spares the look through the line's owners
  // on every step of a face walk.
  if (TNode* linked = GetNode()) {
    TNodeBranch* found = linked->GetBranchOfLine(line, !FLineBegin);
    if (found && found != this) {
      node = linked;
      branch = found;
      return;
    }
  }
  // For the same reason the owners are asked from the last: a line's nodes
  // take it after the layers and lists that hold it.
  for (int i = line->GetOwnersCount() - 1; i >= 0; --i) {
    auto* candidate = AsNode(line->GetOwnerEntity(i));
    if (!candidate) continue;
    TNodeBranch* found = candidate->GetBranchOfLine(line, !FLineBegin);
    if (found && found != this) {
      node = candidate;
      branch = found;
      return;
    }
  }
}

// One step of a face walk. At a dead end the arriving branch is the only one in its node, so it is
// returned itself and the walk goes back along the same line.
TNodeBranch* TNodeBranch::GetNextNodeBranchRight(TNode*& nextNode) const {
  TNodeBranch* arriving = nullptr;
  GiveLineSecondNodeBranch(nextNode, arriving);
  if (!nextNode || !arriving) {
    nextNode = nullptr;
    return nullptr;
  }
  return nextNode->GetNextBranchLeft(arriving);
}

// Walks the face to the right of this branch, adding up each line's area share in the direction of
// travel. When the line, the node or a first step is missing it returns early with okej true and
// branchCount 1, leaving areaValue as the caller passed it.
void TNodeBranch::GiveRightAreaPropertyAndSet(double& areaValue, bool& okej, int32_t& branchCount,
                                              bool setRegularity) {
  okej = true;
  branchCount = 1;
  // Marking the start doesn't end the walk on its return, because the loop compares with this
  // before it looks at the mark.
  if (setRegularity) FNotRegularArea = true;
  try {
    TPolyLineElement* line = GetLine();
    if (!line || !GetNode()) return;
    TNode* node = nullptr;
    TNodeBranch* current = GetNextNodeBranchRight(node);
    if (!current) return;
    areaValue = line->GetSubAreaValue(FLineBegin);
    bool metMarked = false;
    std::unordered_set<const TNodeBranch*> seen;
    while (current != this && !metMarked) {
      // A marked branch ends the walk as not okej, whether or not marks are being set, so old
      // marks affect the result. Its area share and one more step are still counted before the
      // loop stops.
      if (current->FNotRegularArea)
        metMarked = true;
      else if (setRegularity)
        current->FNotRegularArea = true;
      // The count is tested first, so shorter faces never pay for the set. Beyond the limit, a
      // branch met a second time means the walk is circling without reaching its start.
      if (branchCount >= kRememberAfter && !seen.insert(current).second) {
        okej = false;
        return;
      }
      if (TPolyLineElement* currentLine = current->GetLine())
        areaValue += currentLine->GetSubAreaValue(current->FLineBegin);
      current = current->GetNextNodeBranchRight(node);
      if (!current) {
        okej = false;
        return;
      }
      ++branchCount;
      ProcessMessages();
    }
    if (metMarked) okej = false;
  } catch (const std::exception&) {
    okej = false;
  }
}

// --- TNode ---------------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TNode, TRectEntity, "Topology") {
  using T = TNode;
  b.Integer<&T::GetBranchCount, nullptr>("BranchCount").Stored(false);
  b.Float<&T::GetNodeX, &T::SetNodeX>("X");
  b.Float<&T::GetNodeY, &T::SetNodeY>("Y");
}

void* TNode::operator new(size_t size) { return PooledNew<TNodePool, sizeof(TNode)>(size); }

void TNode::operator delete(void* p, size_t size) {
  PooledDelete<TNodePool, sizeof(TNode)>(p, size);
}

// The point is created by AddLine and kept outside the child list, so the node deletes it itself.
TNode::~TNode() {
  delete FCoord;
  FCoord = nullptr;
}

double TNode::GetNodeX() const { return FCoord ? FCoord->GetX() : 0; }
double TNode::GetNodeY() const { return FCoord ? FCoord->GetY() : 0; }
// Without a point, before the first line is added, the value is dropped. Moving the point changes
// neither the lines nor the order of the branches.
void TNode::SetNodeX(double value) {
  if (FCoord) FCoord->SetX(value);
}
void TNode::SetNodeY(double value) {
  if (FCoord) FCoord->SetY(value);
}

TNodeBranch* TNode::Branch(int index) const {
  return index >= 0 && index < FBranchCount ? static_cast<TNodeBranch*>(At(index)) : nullptr;
}

// Searches only the leading branches, so an attached line gives -1. The removal methods rely on
// this to leave FBranchCount alone for lines.
int TNode::branchIndex(const TElement* branch) const {
  for (int i = 0; i < FBranchCount; ++i)
    if (At(i) == branch) return i;
  return -1;
}

TNodeBranch* TNode::GetBranchOfLine(const TPolyElement* line, bool begin) const {
  for (int i = 0; i < FBranchCount; ++i) {
    auto* branch = static_cast<TNodeBranch*>(At(i));
    // The end flag is compared first because it is a plain field, while GetLine may have to look
    // up a handle.
    if (branch->GetLineBegin() == begin && branch->GetLine() == line) return branch;
  }
  return nullptr;
}

// Ignores which end is meant: for a line with both ends here, the branch with the smaller position
// wins.
TNodeBranch* TNode::GetBranchOfLineSimp(const TPolyElement* line) const {
  for (int i = 0; i < FBranchCount; ++i) {
    auto* branch = static_cast<TNodeBranch*>(At(i));
    if (branch->GetLine() == line) return branch;
  }
  return nullptr;
}

TNodeBranch* TNode::GetNextBranchLeft(const TNodeBranch* branch) const {
  const int i = branchIndex(branch);
  if (i < 0) return nullptr;
  // Wraps from the largest angle to the smallest: with 4 branches, index 3 is followed by 0.
  return static_cast<TNodeBranch*>(At((i + 1) % FBranchCount));
}

TNodeBranch* TNode::GetNextBranchRight(const TNodeBranch* branch) const {
  const int i = branchIndex(branch);
  if (i < 0) return nullptr;
  // The count is added before taking the remainder, since -1 % 4 is -1 in C++. Index 0 of 4 thus
  // gives 3.
  return static_cast<TNodeBranch*>(At((i + FBranchCount - 1) % FBranchCount));
}

// Adding the same line end again returns its existing branch. The first line fixes the node's
// point and later ones don't move it. The branch's own node reference is not set here; it has to
// name the node at the line's other end before an area walk can start.
TNodeBranch* TNode::AddLine(TPolyElement* line, bool begin) {
  auto* polyLine = As<TPolyLineElement>(line);
  if (!polyLine || polyLine->GetCoordsCount() < 1) return nullptr;
  if (!FCoord) {
    double x, y;
    polyLine->GetOrientedCoord(0, begin, x, y);
    FCoord = new T2DCoordinate(x, y);
  }
  if (TNodeBranch* existing = GetBranchOfLine(polyLine, begin)) return existing;
  auto* branch = new TNodeBranch;
  branch->SetLine(polyLine);
  branch->SetLineBegin(begin);
  // The angle can be read only after the line and its end flag are set.
  const double angle = branch->GetAngle();
  int at = FBranchCount;
  // Inserts before the first strictly larger angle, so equal directions keep the order they were
  // added in: with 0.5, 2 and 4, another 2 goes to index 2.
  for (int i = 0; i < FBranchCount; ++i)
    if (static_cast<TNodeBranch*>(At(i))->GetAngle() > angle) {
      at = i;
      break;
    }
  InsertElement(at, branch);
  ++FBranchCount;
  // A line with both ends in this node gets two branches but is attached once.
  if (!polyLine->IsMyOwner(this)) AddAndUpdateRect(polyLine);
  return branch;
}

// Ignores a branch of another node. The count is lowered by FreeElement, so it must not be lowered
// here as well.
void TNode::FreeBranch(TNodeBranch* branch) {
  if (branchIndex(branch) < 0) return;
  FreeElement(branch);
}

void TNode::RemoveElement(TElement* element) {
  // The lookup has to come before the base call, after which the element is no longer found among
  // the children.
  if (branchIndex(element) >= 0) --FBranchCount;
  TRectEntity::RemoveElement(element);
}

void TNode::RemoveElementIndex(int index) {
  if (index >= 0 && index < FBranchCount) --FBranchCount;
  TRectEntity::RemoveElementIndex(index);
}

void TNode::FreeElement(TElement* element) {
  if (branchIndex(element) >= 0) --FBranchCount;
  TRectEntity::FreeElement(element);
}

void TNode::FreeElementIndex(int index) {
  if (index >= 0 && index < FBranchCount) --FBranchCount;
  TRectEntity::FreeElementIndex(index);
}

bool TNode::IsHit(TCoordinate* coordEl, double tolerance) {
  return coordEl && IsHitByXY(coordEl->GetX(), coordEl->GetY(), tolerance);
}

bool TNode::IsHitByXY(double x, double y, double tolerance) {
  if (!FCoord) return false;
  // The comparison is strict and the tolerance's sign is ignored, so a tolerance of 0 hits
  // nothing, not even the exact point.
  return std::hypot(x - FCoord->GetX(), y - FCoord->GetY()) < std::fabs(tolerance);
}

// Finds the node at the given end itself by asking the line's owners in order. Both results stay
// nil when no owner holds that end.
void GetNodeOfLineEnd(TPolyElement* line, bool begin, TNode*& node, TNodeBranch*& branch) {
  node = nullptr;
  branch = nullptr;
  if (!line) return;
  const int owners = line->GetOwnersCount();
  for (int i = 0; i < owners; ++i) {
    auto* candidate = AsNode(line->GetOwnerEntity(i));
    if (!candidate) continue;
    if (TNodeBranch* found = candidate->GetBranchOfLine(line, begin)) {
      node = candidate;
      branch = found;
      return;
    }
  }
}

// --- TSingularity --------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TSingularity, TRectEntity, "Topology") {
  using T = TSingularity;
  b.Integer<&T::GetCoordIndex, &T::SetCoordIndex>("CoordIndex");
  b.Float<&T::GetSX, &T::SetSX>("X");
  b.Float<&T::GetSY, &T::SetSY>("Y");
  b.Object<TPolyLineElement, &T::GetLine, &T::SetLine>("Line");
  b.Float<&T::GetAngle, &T::SetAngle>("Angle");
}

// The counter only tallies living objects and orders no other memory access, so relaxed updates
// are enough.
TSingularity::TSingularity() { alive.fetch_add(1, std::memory_order_relaxed); }

TSingularity::~TSingularity() { alive.fetch_sub(1, std::memory_order_relaxed); }

void TSingularity::SetLine(TPolyLineElement* value) {
  // The exchange works on a TElement pointer, so the field goes through a local copy and must be
  // written back afterwards.
  TElement* field = FLine;
  ExchangeFieldElement(field, value);
  FLine = static_cast<TPolyLineElement*>(field);
}

void TSingularity::RemoveElement(TElement* element) {
  // Cleared before the base call, so that the marker doesn't keep pointing to a line it has let
  // go.
  if (element == FLine) FLine = nullptr;
  TRectEntity::RemoveElement(element);
}

void TSingularity::RemoveElementIndex(int index) {
  if (index >= 0 && index < Count() && At(index) == FLine) FLine = nullptr;
  TRectEntity::RemoveElementIndex(index);
}

void TSingularity::FreeElement(TElement* element) {
  if (element == FLine) FLine = nullptr;
  TRectEntity::FreeElement(element);
}

void TSingularity::FreeElementIndex(int index) {
  if (index >= 0 && index < Count() && At(index) == FLine) FLine = nullptr;
  TRectEntity::FreeElementIndex(index);
}

void TSingularity::HandleMessage(TNelpaMessage*& message, bool& handled) {
  handled = false;
  TRectEntity::HandleMessage(message, handled);
  // The base class goes first and may change the message pointer, so it is tested again here. The
  // handled flag stays false after the marker has adjusted itself.
  if (!handled && message && message->GetMessage() == 64) on_tm_DivideGeometry(message);
}

void TSingularity::on_tm_DivideGeometry(TNelpaMessage* message) {
  if (!message || !FLine || message->GetSender() != FLine) return;
  auto* piece = As<TPolyLineElement>(message->GetData());
  if (!piece) return;
  const int32_t last = piece->GetCoordsCount() - 1;
  // The piece takes the front of the divided line and the sender keeps the rest. If the piece has
  // 4 vertices, last is 3: index 2 moves to the piece unchanged, 5 becomes 2 on the sender, and
  // the vertex at the cut, 3, becomes its vertex 0.
  if (FCoordIndex < last)
    SetLine(piece);
  else
    FCoordIndex -= last;
}

void RegisterTopologyNodeClasses() {
  static bool done = false;
  if (done) return;
  // Set before registering, so that a nested call returns at once.
  done = true;
  RegisterElementClass(&TNode::StaticClass());
  RegisterElementClass(&TNodeBranch::StaticClass());
  RegisterElementClass(&TSingularity::StaticClass());
}

} // namespace kuv
