// Recursors: the depth-first walk and the recursor that runs tools.
#include "model/recursors.h"

#include "model/class_registry.h"
#include "model/prefetch.h"
#include "model/walk_path.h"

#include <algorithm>
#include <vector>

namespace kuv {

KUV_IMPLEMENT_CLASS(TRecursor, TTechnology, "T_Recurs") {
  b.FieldBoolean<&TRecursor::FNotInside>("NotInside");
  b.FieldInteger<&TRecursor::FLevel>("Level");
}

void TRecursor::DoIt() {
  FLevel = 1;
  TElement* input = GetInput();
  if (!input) return;
  StartWalk();
  if (QProcessBefore(input)) Process(input);
  if (QGoInside(input)) Walk(input);
  if (QProcessAfter(input)) Process(input);
}

void TRecursor::Walk(TElement* element) {
  auto* top = As<TEntity>(element);
  if (FNotInside || !top) return;
  // The walk keeps its own stack, one frame per entity being walked, so a
  // tree of any depth is walked without recursion.
  struct TFrame {
    TEntity* entity;
    int next;
    int count;  // taken once: children appended meanwhile are not visited
    bool after; // ask QProcessAfter for the entity once its children are done
  };
  std::vector<TFrame> stack;
  // The entities of the frames: one that holds itself (directly or further
  // down) is offered where the walk meets it again, but not gone into.
  TWalkPath path;
  ++FLevel;
  stack.push_back({top, 0, top->Count(), false});
  path.Push(top);
  while (!stack.empty()) {
    TFrame& f = stack.back();
    // Children removed by the walk itself end it early instead of reading
    // past the end of the list.
    if (f.next >= f.count || f.next >= f.entity->Count()) {
      TEntity* done = f.entity;
      bool after = f.after;
      stack.pop_back();
      path.Pop();
      --FLevel;
      if (after && QProcessAfter(done)) Process(done);
      continue;
    }
    // The elements of a large model lie all over the memory: the ones some
    // steps ahead are asked for while this one is handled, and of the owner
    // entities among those asked for earlier their child list and then their
    // first child, which a walk going inside reads next.
    constexpr int ahead = 4;
    const int known = std::min(f.count, f.entity->Count());
    if (f.next + 3 * ahead < known) PrefetchLines(f.entity->At(f.next + 3 * ahead));
    if (f.next + 2 * ahead < known) PrefetchChildrenOf(f.entity->At(f.next + 2 * ahead));
    if (f.next + ahead < known)
      if (const TElement* e = f.entity->At(f.next + ahead);
          e && (e->Flags() & TElement::flagOwnerEntity) && static_cast<const TEntity*>(e)->Count())
        __builtin_prefetch(static_cast<const TEntity*>(e)->At(0));
    TElement* child = f.entity->At(f.next++);
    if (!child) continue;
    if (QProcessBefore(child)) Process(child);
    if (QGoInside(child)) {
      auto* entity = As<TEntity>(child);
      if (entity && !FNotInside && !path.Contains(entity)) {
        ++FLevel;
        stack.push_back({entity, 0, entity->Count(), true});
        path.Push(entity);
        continue;
      }
    }
    if (QProcessAfter(child)) Process(child);
  }
}

bool TRecursor::QGoInside(TElement* element) { return As<TEntity>(element) != nullptr; }
bool TRecursor::QProcessBefore(TElement*) { return false; }
bool TRecursor::QProcessAfter(TElement*) { return false; }
void TRecursor::Process(TElement*) {}
void TRecursor::StartWalk() {}

// --- TRecursorWithTools
// ---------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TRecursorWithTools, TRecursor, "T_Recurs") {
  using T = TRecursorWithTools;
  b.FieldObject<TTool, &T::FBeforeTool>("BeforeTool");
  b.FieldObject<TTool, &T::FAfterTool>("AfterTool");
  b.FieldObject<TTool, &T::FQGoInsideTool>("QGoInsideTool");
}

namespace {

void runOn(TTool* tool, TElement* element) {
  tool->SetInput(element);
  tool->DoIt();
}

} // namespace

bool TRecursorWithTools::QGoInside(TElement* element) {
  if (!As<TEntity>(element) || !FQGoInsideTool) return true;
  runOn(FQGoInsideTool, element);
  return FQGoInsideTool->GetOutput() != nullptr;
}

bool TRecursorWithTools::QProcessBefore(TElement* element) {
  if (FBeforeTool) runOn(FBeforeTool, element);
  return false;
}

bool TRecursorWithTools::QProcessAfter(TElement* element) {
  if (FAfterTool) runOn(FAfterTool, element);
  return false;
}

void RegisterRecursorsClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TRecursorWithTools::StaticClass());
}

} // namespace kuv
