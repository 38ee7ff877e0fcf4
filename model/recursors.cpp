// Recursors: the depth-first walk and the recursor that runs tools.
#include "model/recursors.h"

#include "model/class_registry.h"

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
  auto* entity = As<TEntity>(element);
  if (FNotInside || !entity) return;
  ++FLevel;
  int count = entity->Count();
  for (int i = 0; i < count; ++i) {
    // Children removed by the walk itself end it early instead of reading
    // past the end of the list.
    if (i >= entity->Count()) break;
    TElement* child = entity->At(i);
    if (!child) continue;
    if (QProcessBefore(child)) Process(child);
    if (QGoInside(child)) Walk(child);
    if (QProcessAfter(child)) Process(child);
  }
  --FLevel;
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
