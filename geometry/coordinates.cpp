// Point elements and the rectangle element.
#include "geometry/coordinates.h"

#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/element_store.h"
#include "model/loading_scope.h"
#include "platform/fixed_pool.h"
#include "platform/sanitizers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#ifdef KUV_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

namespace kuv {

namespace {

// Keeps points that know which entities hold them, and rectangles built from two such points. A
// point's holds are packed into one word (nil, one holder or a tagged list), and its flags tell
// whether that word lies before the point, in its run or in a locked table. Moving a held plane
// point notes an extent change and, outside a load, hands its old position on so that the holders'
// extents follow. Vertices made together share one pooled block, given back when its live count
// reaches zero. Rectangles start on inner corners with empty marks and grow by taking in points.
constexpr double kEmptyMin = 1e30;
constexpr double kEmptyMax = -1e30;

// Sorted corners inside the range an empty rectangle marks.
bool validExtent(double minX, double minY, double maxX, double maxY) {
  // The strict bounds matter as well as the order: sorting an empty rectangle gives -1e30 to 1e30,
  // which is in order but still refused. A NaN is refused too, since comparisons with it are
  // false.
  return maxX >= minX && maxY >= minY && std::fabs(minX) < 1e30 && std::fabs(minY) < 1e30 &&
         std::fabs(maxX) < 1e30 && std::fabs(maxY) < 1e30;
}

} // namespace

// --- TCoordinate ---------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCoordinate, TElement, "Coordinates") {
  using T = TCoordinate;
  b.Integer<&T::GetCS, &T::SetCS>("CS", TOrdType::otUByte);
  b.Float<&T::GetX, &T::SetX>("X");
  b.Float<&T::GetY, &T::SetY>("Y");
}

double TCoordinate::GetX() const { return -1; }
double TCoordinate::GetY() const { return -1; }
double TCoordinate::GetZ() const { return -1; }
void TCoordinate::SetX(double) {}
void TCoordinate::SetY(double) {}
void TCoordinate::SetZ(double) {}

// The class comes from the source's run-time type and the values go through the virtual setters,
// so a 3D point keeps its Z. The source's holders are not passed on.
TCoordinate* TCoordinate::CreateDuplicate() {
  auto* copy = static_cast<TCoordinate*>(ClassType()->CreateInstance());
  copy->SetX(GetX());
  copy->SetY(GetY());
  copy->SetZ(GetZ());
  copy->SetCS(GetCS());
  return copy;
}

TDoubleRect TCoordinate::GetRegion() {
  double x = GetX(), y = GetY();
  return {x, y, x, y};
}

TElement* TCoordinate::CreateEnvelope() {
  TElement* envelope = TElement::CreateEnvelope();
  // The base decides what the envelope is; the point's values are written only when it turns out
  // to be a coordinate.
  if (auto* c = As<TCoordinate>(envelope)) {
    c->SetX(GetX());
    c->SetY(GetY());
    c->SetZ(GetZ());
  }
  return envelope;
}

void TCoordinate::Load(TValueReader& reader, TEntity* index) {
  TElement::Load(reader, index);
  // Only the low eight bits are kept, as CS has eight bits in the flag word: 300 would become 44.
  SetCS(static_cast<uint8_t>(reader.ReadInteger()));
}

void TCoordinate::Save(TValueWriter& writer) {
  TElement::Save(writer);
  writer.WriteInteger(GetCS());
}

namespace {

// The holder words of the coordinates that keep them aside (members of other
// objects, points on the stack): few, and rarely held.
struct TWordsAside {
  std::mutex lock;
  // Keyed by address, so an entry must go before its coordinate's memory is used again; the
  // destructor sees to that when kWordAside is set.
  std::unordered_map<const TCoordinate*, uintptr_t> words;
};

TWordsAside& wordsAside() {
  static auto* aside = new TWordsAside; // lives on for coordinates destroyed at exit
  return *aside;
}

} // namespace

// Reached when the word is neither before the point nor the run's own holder. A run without a
// words array has no vertex with a word of its own, so the answer is no holds.
uintptr_t TCoordinate::holderWordElsewhere() const {
  if (FFlags & kInRun) {
    const uintptr_t* words = run()->words;
    return words ? words[(FFlags >> kRunIndexShift) & 0xFF] : 0;
  }
  TWordsAside& aside = wordsAside();
  std::lock_guard hold(aside.lock);
  auto it = aside.words.find(this);
  return it == aside.words.end() ? 0 : it->second;
}

void TCoordinate::setHolderWordElsewhere(uintptr_t word) {
  if (FFlags & kInRun) {
    TRun* r = run();
    // The run's own holder needs no entry, only the flag. An older entry in words may stay behind,
    // because holderWord tests kHeldByRun first.
    if (word && word == reinterpret_cast<uintptr_t>(r->holder)) {
      FFlags |= kHeldByRun;
      return;
    }
    // The flag must go even when the new word is nil, or the vertex would still read as held by
    // the run's holder.
    FFlags &= ~kHeldByRun;
    if (!r->words) {
      if (!word) return;
      // Zeroed, so that the other vertices without kHeldByRun go on reading as unheld, and as long
      // as the capacity, so that each index fits. leaveRun frees it.
      r->words = new uintptr_t[r->capacity]();
    }
    r->words[(FFlags >> kRunIndexShift) & 0xFF] = word;
    return;
  }
  TWordsAside& aside = wordsAside();
  std::lock_guard hold(aside.lock);
  // The flag and the table entry change together: holderWord reads no flag as no holds and never
  // takes the lock then.
  if (word) {
    aside.words[this] = word;
    FFlags |= kWordAside;
  } else {
    aside.words.erase(this);
    FFlags &= ~kWordAside;
  }
}

void TCoordinate::dropHolders() {
  const uintptr_t word = holderWord();
  if (word & kHolderList) delete reinterpret_cast<std::vector<TEntity*>*>(word & ~kHolderList);
  // A word in the table or the run outlives the coordinate and has to be cleared. The word before
  // a point made alone goes with its block.
  if (FFlags & (kWordAside | kInRun)) setHolderWord(0);
}

// AddOwner comes here only when a hold is already kept. A second hold by the same entity also
// makes a list, with that entity in it twice.
void TCoordinate::addHolder(TEntity* entity) {
  if (!entity) return;
  const uintptr_t word = holderWord();
  if (!(word & kHolderList)) {
    // Shared from now on: the first holder frees it as it frees others.
    TPolyElement::VertexNoLongerPlain(this);
    auto* list = new std::vector<TEntity*>{reinterpret_cast<TEntity*>(word), entity};
    // A vector's address is even, which leaves bit 0 free to tell a list from a single holder.
    // Every use of the pointer has to mask that bit off.
    setHolderWord(reinterpret_cast<uintptr_t>(list) | kHolderList);
    return;
  }
  reinterpret_cast<std::vector<TEntity*>*>(word & ~kHolderList)->push_back(entity);
}

// The word must already be a list; both callers test kHolderList first.
void TCoordinate::removeHolder(TEntity* entity) {
  std::vector<TEntity*>& list =
      *reinterpret_cast<std::vector<TEntity*>*>(holderWord() & ~kHolderList);
  // The latest hold of the entity goes: an entity lets go of its entries from the last.
  auto it = std::find(list.rbegin(), list.rend(), entity);
  if (it == list.rend()) return;
  // Turns the reverse iterator into a forward one at the same entry: with holds A, B, A, letting
  // go of A erases the third and leaves A, B.
  list.erase(std::next(it).base());
  if (list.size() > 1) return;
  // A list has at least two holds, so the last one left goes back to being a plain word. It is
  // read out and stored before the list is deleted.
  setHolderWord(reinterpret_cast<uintptr_t>(list.front()));
  delete &list;
}

void TCoordinate::HandleTaken() const { TPolyElement::VertexNoLongerPlain(this); }

// Counts holds, not entities: one that holds the point twice counts as two.
int32_t TCoordinate::GetOwnersCount() const {
  const uintptr_t word = holderWord();
  if (!(word & kHolderList)) return word ? 1 : 0;
  return static_cast<int32_t>(
      reinterpret_cast<std::vector<TEntity*>*>(word & ~kHolderList)->size());
}

// The holders are not asked: an entity agrees to free a shared child only
// when it says so, and the plain entity never does.
bool TCoordinate::IsPossibleToFree() { return !(holderWord() & kHolderList); }

// --- T2DCoordinate, T3DCoordinate ----------------------------------------------------------------

KUV_IMPLEMENT_CLASS(T2DCoordinate, TCoordinate, "Coordinates") {}

// Called after the setter has stored the new value, so the old position has to come as arguments.
void T2DCoordinate::holdersFollow(double oldX, double oldY) {
  // A load sets values and nothing else: the extents it reads are kept.
  if (IsLoadUnderWay()) return;
  TPolyElement::HoldersFollow(this, oldX, oldY);
}

namespace {

// Runs come in capacities of powers of two from kRunFewest to kRunMost, each
// from a pool of its own, so that a layer built again takes the memory of
// the one freed.
constexpr int kRunClasses = 7;
static_assert(T2DCoordinate::kRunFewest << (kRunClasses - 1) == T2DCoordinate::kRunMost);

// A block is a 32-byte head and 32 bytes for each vertex: 160 bytes in class 0 and 8224 in class
// 6. The last argument is 819 for class 0 (131072 / 160) and is kept at 16 for class 6, where the
// division gives 15.
template <int Class>
using TRunPool =
    TFixedPool<32 + 32 * (size_t{T2DCoordinate::kRunFewest} << Class), 4096,
               std::max<size_t>(16, (size_t{1} << 17) /
                                        (32 + 32 * (size_t{T2DCoordinate::kRunFewest} << Class)))>;

// Turns the run-time class into a compile-time pool by comparing it with each class in turn. A
// class outside 0 to 6 matches none and leaves nil.
template <int... Class> void* allocateRun(int runClass, std::integer_sequence<int, Class...>) {
  void* block = nullptr;
  ((runClass == Class ? (block = TRunPool<Class>::Allocate(), 0) : 0), ...);
  return block;
}

template <int... Class>
void freeRun(int runClass, void* block, std::integer_sequence<int, Class...>) {
  ((runClass == Class ? (TRunPool<Class>::Free(block), 0) : 0), ...);
}

// Works for powers of two from kRunFewest up: 4 gives class 0, 32 gives 3 and 256 gives 6.
int runClassOf(uint32_t capacity) {
  return std::countr_zero(capacity) - std::countr_zero(uint32_t{T2DCoordinate::kRunFewest});
}

// Marks the memory of vertices that are not there (a run's room left, a vertex deleted) for the
// address sanitizer, which reports any use of it; and clears the mark.
void hideSlots(void* slots, size_t bytes) {
#ifdef KUV_ADDRESS_SANITIZER
  ASAN_POISON_MEMORY_REGION(slots, bytes);
#else
  (void)slots;
  (void)bytes;
#endif
}

void showSlots(void* slots, size_t bytes) {
#ifdef KUV_ADDRESS_SANITIZER
  ASAN_UNPOISON_MEMORY_REGION(slots, bytes);
#else
  (void)slots;
  (void)bytes;
#endif
}

} // namespace

void T2DCoordinate::MakeRun(TEntity* holder, const double* xy, int n, uint8_t cs, TElement** made) {
  // Five vertices get a capacity of 8, which is class 1 and a block of 288 bytes. n must not pass
  // kRunMost: there is no larger pool, and a vertex's index has only eight bits.
  const uint32_t capacity = std::bit_ceil(static_cast<uint32_t>(std::max(n, int{kRunFewest})));
  const int runClass = runClassOf(capacity);
  auto* r =
      static_cast<TRun*>(allocateRun(runClass, std::make_integer_sequence<int, kRunClasses>{}));
  *r = TRun{holder, nullptr, static_cast<uint32_t>(n), capacity, 0};
  char* slots = reinterpret_cast<char*>(r) + kRunSlot;
  // Each vertex starts with kHeldByRun, so its one hold costs neither an AddOwner call nor a word
  // of its own.
  const uint32_t flags = kInRun | kHeldByRun | (static_cast<uint32_t>(cs) << kCSShift);
  // Vertex i lies kRunSlot * (i + 1) bytes after the head, which is how run() finds its way back.
  // The global placement new passes by the class's operator new, so no vertex here is marked
  // kAlone.
  for (int i = 0; i < n; ++i)
    made[i] = ::new (slots + kRunSlot * static_cast<size_t>(i)) T2DCoordinate(
        TRunTag{}, xy[2 * i], xy[2 * i + 1], flags | (static_cast<uint32_t>(i) << kRunIndexShift));
  hideSlots(slots + kRunSlot * static_cast<size_t>(n),
            kRunSlot * (capacity - static_cast<uint32_t>(n)));
}

// The vertex must be done with before this call, which may free the whole block. A freed slot is
// not filled again; its memory waits for the rest of the run.
void T2DCoordinate::leaveRun(TRun* run, void* slot) {
  if (--run->live > 0) {
    hideSlots(slot, kRunSlot);
    return;
  }
  delete[] run->words;
  // The head counts as one more slot. The marks are cleared while the capacity can still be read,
  // before the pool gets the block.
  showSlots(run, kRunSlot * (run->capacity + 1));
  freeRun(runClassOf(run->capacity), run, std::make_integer_sequence<int, kRunClasses>{});
}

void T2DCoordinate::FreePlainVertices(TElement* const* vertices, size_t n, bool inRuns) {
  constexpr size_t kBatch = 64;
  void* alone[kBatch];
  size_t gathered = 0;
  // The run of the vertex before, and how many of its vertices go: a vertex
  // within its slots is one of it, unread (a run's vertices mostly come one
  // after another).
  TRun* run = nullptr;
  uintptr_t first = 0, end = 0;
  uint32_t leaving = 0;
  T2DCoordinate* left = nullptr; // one of them
  auto leave = [&] {
    if (!run) return;
    // leaveRun takes off the last one itself. With 5 live and 3 leaving, live drops to 3 here and
    // to 2 there; with all 5 leaving it drops to 1, then 0, and the run is freed.
    run->live -= leaving - 1;
    leaveRun(run, left);
    run = nullptr;
    first = end = 0;
  };
  for (size_t i = 0; i < n; ++i) {
    auto* vertex = static_cast<T2DCoordinate*>(vertices[i]);
    const auto at = reinterpret_cast<uintptr_t>(vertex);
    if (inRuns) {
      // One unsigned comparison tests both ends, as an address below first wraps to a huge number.
      // With no run at hand the range is 0 long and nothing matches.
      if (at - first < end - first) {
        ++leaving;
        if (kPoolsUnderSanitizer) hideSlots(vertex, kRunSlot);
        continue;
      }
      if (vertex->FFlags & kInRun) {
        // The run before is settled only now, so its head stays valid while its vertices are
        // counted. If the vertices of two runs alternate, each is settled in parts and freed with
        // its last part.
        leave();
        run = vertex->run();
        first = reinterpret_cast<uintptr_t>(run) + kRunSlot;
        end = first + kRunSlot * run->capacity;
        leaving = 1;
        left = vertex;
        if (kPoolsUnderSanitizer) hideSlots(vertex, kRunSlot);
        continue;
      }
    }
    // The pool's block begins at the holder word, one word before the point.
    alone[gathered++] = reinterpret_cast<char*>(vertex) - sizeof(uintptr_t);
    if (gathered == kBatch) {
      TVertexPool::FreeMany(alone, kBatch);
      gathered = 0;
    }
  }
  // The last run and the unfilled batch are still pending after the loop.
  leave();
  TVertexPool::FreeMany(alone, gathered);
}

KUV_IMPLEMENT_CLASS(T3DCoordinate, T2DCoordinate, "Coordinates") {
  b.Float<&T3DCoordinate::GetZ, &T3DCoordinate::SetZ>("Z");
}

void T2DCoordinate::Load(TValueReader& reader, TEntity* index) {
  TCoordinate::Load(reader, index);
  std::string_view raw = reader.ReadRaw(16, "the X and Y of a coordinate");
  double xy[2];
  // Built byte by byte, so the record does not depend on the machine's byte order. The cast to
  // unsigned char keeps a byte of 0x80 or more from spreading its sign into the higher bits.
  for (int k = 0; k < 2; ++k) {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
      bits |= uint64_t{static_cast<unsigned char>(raw[8 * k + i])} << (8 * i);
    xy[k] = std::bit_cast<double>(bits);
  }
  // The fields are set straight, so holders are not told and the two values make one extent
  // change.
  FX = xy[0];
  FY = xy[1];
  NoteExtentChange();
}

void T2DCoordinate::Save(TValueWriter& writer) {
  TCoordinate::Save(writer);
  char raw[16];
  const double xy[2] = {FX, FY};
  for (int k = 0; k < 2; ++k) {
    auto bits = std::bit_cast<uint64_t>(xy[k]);
    for (int i = 0; i < 8; ++i) raw[8 * k + i] = static_cast<char>(bits >> (8 * i));
  }
  writer.WriteRaw(std::string_view(raw, sizeof raw));
}

void T3DCoordinate::Load(TValueReader& reader, TEntity* index) {
  T2DCoordinate::Load(reader, index);
  FZ = reader.ReadFloat();
}

void T3DCoordinate::Save(TValueWriter& writer) {
  T2DCoordinate::Save(writer);
  writer.WriteFloat(FZ);
}

// --- TRectangle ----------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TRectangle, TElement, "Coordinates") {
  using T = TRectangle;
  b.Float<&T::GetMinX, &T::SetMinX>("MinX");
  b.Float<&T::GetMinY, &T::SetMinY>("MinY");
  b.Float<&T::GetMaxX, &T::SetMaxX>("MaxX");
  b.Float<&T::GetMaxY, &T::SetMaxY>("MaxY");
  // Width and Height are derived from the corners; setting either moves Max and leaves Min in
  // place.
  b.Float<&T::GetWidth, &T::SetWidth>("Width").Stored(false);
  b.Float<&T::GetHeight, &T::SetHeight>("Height").Stored(false);
  b.Record("DoubleRect");
}

using RectanglePool = TFixedPool<sizeof(TRectangle), 4096, 1024>;

void* TRectangle::operator new(size_t size) {
  return PooledNew<RectanglePool, sizeof(TRectangle)>(size);
}

void TRectangle::operator delete(void* p, size_t size) {
  PooledDelete<RectanglePool, sizeof(TRectangle)>(p, size);
}

TRectangle::TRectangle() : FMin(&FMinCorner), FMax(&FMaxCorner) {
  // Empty: the inner corners, which nothing holds yet, are set straight (a
  // rectangle is made for every line read).
  FMinCorner.FX = FMinCorner.FY = kEmptyMin;
  FMaxCorner.FX = FMaxCorner.FY = kEmptyMax;
  NoteExtentChange();
}

TRectangle::TRectangle(const TDoubleRect& rect) : FMin(&FMinCorner), FMax(&FMaxCorner) {
  SetMinX(rect.MinX);
  SetMinY(rect.MinY);
  SetMaxX(rect.MaxX);
  SetMaxY(rect.MaxY);
}

TRectangle::~TRectangle() {
  releaseCorner(FMin);
  releaseCorner(FMax);
}

void TRectangle::releaseCorner(TCoordinate* corner) {
  // A nil corner passes the test too, and deleting nil does nothing.
  if (corner != &FMinCorner && corner != &FMaxCorner) delete corner;
}

// The corner is nil only after SetMin was given nil; the inner one then takes its place.
TCoordinate* TRectangle::GetMin() {
  if (!FMin) [[unlikely]]
    FMin = resetCorner(FMinCorner);
  return FMin;
}

TCoordinate* TRectangle::GetMax() {
  if (!FMax) [[unlikely]]
    FMax = resetCorner(FMaxCorner);
  return FMax;
}

TCoordinate* TRectangle::resetCorner(T2DCoordinate& corner) {
  // An inner corner has no holders to follow it.
  corner.FX = 0;
  corner.FY = 0;
  NoteExtentChange();
  return &corner;
}

void TRectangle::SetMin(TCoordinate* value) {
  // Without this test, giving back the corner in use would delete it and then keep it.
  if (value == FMin) return;
  releaseCorner(FMin);
  FMin = value;
  NoteExtentChange();
  // Sorting may change the adopted corner's numbers: Min given as (10, 0) against Max (4, 8) ends
  // as (4, 0) and (10, 8).
  Sort();
}

void TRectangle::SetMax(TCoordinate* value) {
  if (value == FMax) return;
  releaseCorner(FMax);
  FMax = value;
  NoteExtentChange();
  Sort();
}

TDoubleRect TRectangle::GetDoubleRect() { return {GetMinX(), GetMinY(), GetMaxX(), GetMaxY()}; }

// The middle of an empty rectangle comes out as (0, 0), since 1e30 + (-2e30) / 2 is 0.
TDoubleCoord TRectangle::GetCenterCoord() {
  double minX = GetMinX(), minY = GetMinY();
  return {minX + (GetMaxX() - minX) / 2, minY + (GetMaxY() - minY) / 2};
}

TRectangle* TRectangle::CreateDuplicate() {
  auto* copy = static_cast<TRectangle*>(ClassType()->CreateInstance());
  copy->SetMinX(GetMinX());
  copy->SetMinY(GetMinY());
  copy->SetMaxX(GetMaxX());
  copy->SetMaxY(GetMaxY());
  return copy;
}

// Copies the numbers into the corners already in use, so adopted corners stay with their own
// rectangles.
void TRectangle::Assign(TElement* source) {
  auto* other = As<TRectangle>(source);
  if (!other || other == this) return;
  SetMinX(other->GetMinX());
  SetMinY(other->GetMinY());
  SetMaxX(other->GetMaxX());
  SetMaxY(other->GetMaxY());
}

int32_t TRectangle::GetSize() {
  // The inner corners are part of the rectangle's own size.
  int32_t size = TElement::GetSize();
  for (TCoordinate* corner : {FMin, FMax})
    if (corner && corner != &FMinCorner && corner != &FMaxCorner) size += corner->GetSize();
  return size;
}

TElement* TRectangle::CreateEnvelope() { return CreateDuplicate(); }

void TRectangle::Load(TValueReader& reader, TEntity* index) {
  TElement::Load(reader, index);
  double minX = reader.ReadFloat();
  double minY = reader.ReadFloat();
  double maxX = reader.ReadFloat();
  double maxY = reader.ReadFloat();
  SetMinX(minX);
  SetMinY(minY);
  SetMaxX(maxX);
  SetMaxY(maxY);
}

void TRectangle::Save(TValueWriter& writer) {
  TElement::Save(writer);
  writer.WriteFloat(GetMinX());
  writer.WriteFloat(GetMinY());
  writer.WriteFloat(GetMaxX());
  writer.WriteFloat(GetMaxY());
}

// Writes through the corners in use, so an adopted corner stays adopted and takes the empty marks.
void TRectangle::Reset() {
  SetMinX(kEmptyMin);
  SetMinY(kEmptyMin);
  SetMaxX(kEmptyMax);
  SetMaxY(kEmptyMax);
}

// X and Y are sorted apart by swapping numbers, not pointers, so each corner object keeps its
// role. A missing corner leaves everything as it is.
void TRectangle::Sort() {
  if (!FMin || !FMax) return;
  if (FMin->GetX() > FMax->GetX()) {
    double x = FMin->GetX();
    FMin->SetX(FMax->GetX());
    FMax->SetX(x);
  }
  if (FMin->GetY() > FMax->GetY()) {
    double y = FMin->GetY();
    FMin->SetY(FMax->GetY());
    FMax->SetY(y);
  }
}

TDoubleRect TRectangle::AsDoubleRect() {
  return {GetMinX() - 10, GetMinY() - 10, GetMaxX() + 10, GetMaxY() + 10};
}

// Taken when a corner is nil or no plane point. A nil corner first comes back at (0, 0), so the
// origin then counts as part of the extent.
void TRectangle::updateByXYSlow(double x, double y) {
  TCoordinate* min = GetMin();
  TCoordinate* max = GetMax();
  if (x < min->GetX()) min->SetX(x);
  if (x > max->GetX()) max->SetX(x);
  if (y < min->GetY()) min->SetY(y);
  if (y > max->GetY()) max->SetY(y);
}

// The numbers are taken untested, so the caller must not pass an empty extent: its marks would
// count as points.
void TRectangle::UpdateByDoubleRect(const TDoubleRect& rect) {
  UpdateByXY(rect.MinX, rect.MinY);
  UpdateByXY(rect.MaxX, rect.MaxY);
}

void TRectangle::UpdateByCoordinate(TCoordinate* coordinate) {
  if (coordinate) UpdateByXY(coordinate->GetX(), coordinate->GetY());
}

void TRectangle::UpdateByRectangle(TRectangle* rect) {
  if (!rect) return;
  double minX, minY, maxX, maxY;
  rect->GetExtent(minX, minY, maxX, maxY);
  // An empty rectangle adds nothing; its marks of 1e30 would otherwise stretch this one.
  if (!validExtent(minX, minY, maxX, maxY)) return;
  if (FMin == &FMinCorner && FMax == &FMaxCorner) {
    // The inner corners: both points taken in as UpdateByXY takes them, one
    // after the other, in one change of the extent.
    FMinCorner.FX = std::min(std::min(FMinCorner.FX, minX), maxX);
    FMaxCorner.FX = std::max(std::max(FMaxCorner.FX, minX), maxX);
    FMinCorner.FY = std::min(std::min(FMinCorner.FY, minY), maxY);
    FMaxCorner.FY = std::max(std::max(FMaxCorner.FY, minY), maxY);
    NoteExtentChange();
    return;
  }
  UpdateByXY(minX, minY);
  UpdateByXY(maxX, maxY);
}

bool TRectangle::IsValid() {
  double minX = GetMinX(), minY = GetMinY(), maxX = GetMaxX(), maxY = GetMaxY();
  return validExtent(minX, minY, maxX, maxY);
}

double TRectangle::Dimension() { return std::max(GetHeight(), GetWidth()); }

// Resizing moves only Max, so the shift by half keeps the middle in place as long as no size is
// cut off at 0. Grow(4, 2) on (0, 0)-(10, 10) gives (0, 0)-(14, 12), then (-2, -1)-(12, 11).
void TRectangle::Grow(double deltaX, double deltaY) {
  SetWidth(std::max(0.0, GetWidth() + deltaX));
  SetHeight(std::max(0.0, GetHeight() + deltaY));
  Move(-deltaX / 2, -deltaY / 2);
}

void TRectangle::GrowbyKoef(double koef) {
  try {
    double w = GetWidth(), h = GetHeight();
    // Grow takes the whole change of a side, so a width of 10 with koef 2 grows by 5, 2.5 to each
    // side.
    Grow((w * koef - w) / 2, (h * koef - h) / 2);
  } catch (...) {
  }
}

// An empty rectangle stays empty under ordinary shifts, since 1e30 + 5 rounds back to 1e30.
void TRectangle::Move(double deltaX, double deltaY) {
  TCoordinate* min = GetMin();
  TCoordinate* max = GetMax();
  min->SetX(min->GetX() + deltaX);
  min->SetY(min->GetY() + deltaY);
  max->SetX(max->GetX() + deltaX);
  max->SetY(max->GetY() + deltaY);
}

// Touching edges overlap: a MaxX of 10 meets a MinX of 10. An empty rectangle overlaps no valid
// one, as its MinX of 1e30 lies beyond the other's MaxX.
bool TRectangle::IsOverlap(TRectangle* rect) {
  if (!rect) return false;
  return !(GetMinX() > rect->GetMaxX() || GetMaxX() < rect->GetMinX() ||
           GetMinY() > rect->GetMaxY() || GetMaxY() < rect->GetMinY());
}

} // namespace kuv
