// The condition recursor: a recursor with tools whose steps are chosen by three condition texts.
#include "script/custom_recursor.h"

#include "model/class_registry.h"
#include "script/cond_creator.h"
#include "script/operator_tree.h"

#include <utility>

namespace kuv {

// Filters a recursor's walk through up to three compiled conditions, one for each of the
// pre-order, post-order and descend steps. StartWalk turns the texts into trees, and the three Q
// methods then put the element at hand into the tree's parameter 0 and call the inherited step
// only when the tree is true. The trees are kept between walks, so a tree stays in force until a
// later compile replaces it or the recursor is destroyed.
KUV_IMPLEMENT_CLASS(TCustomRecursor, TRecursorWithTools, "t_CustomRecursor") {
  using T = TCustomRecursor;
  b.FieldString<&T::FBeforeCondition>("BeforeCondition");
  b.FieldString<&T::FAfterCondition>("AfterCondition");
  b.FieldString<&T::FGoInsideCondition>("GoInsideCondition");
}

TCustomRecursor::~TCustomRecursor() {
  delete FBeforeTree;
  delete FAfterTree;
  delete FGoInsideTree;
}

TOwnerEntity* TCustomRecursor::GetSelectedElements() {
  auto* output = As<TOwnerEntity>(GetOutput());
  if (!output) {
    output = new TOwnerEntity;
    output->SetName("Selected elements");
    SetOutput(output);
  }
  return output;
}

namespace {

// Whether the element satisfies the compiled condition.
bool holds(TCondition* tree, TElement* element) {
  // The tree is shared by all elements of the walk, so parameter 0 must be set before each
  // evaluation; otherwise the condition would test the element of the previous call.
  tree->SetParamItem(0, element);
  return tree->IsTrue();
}

} // namespace

void TCustomRecursor::StartWalk() {
  TCondCreator creator;
  for (auto [text, tree] :
       {std::pair{&FBeforeCondition, &FBeforeTree}, std::pair{&FAfterCondition, &FAfterTree},
        std::pair{&FGoInsideCondition, &FGoInsideTree}}) {
    if (text->empty()) continue;
    creator.SetCommand(*text);
    try {
      creator.DoIt();
    } catch (...) {
      // The creator leaves the bare condition behind even when it fails.
      delete As<TCondition>(creator.GetOutput());
      creator.SetOutput(nullptr);
      throw;
    }
    // The old tree is deleted only after the new text has compiled, so a syntax error leaves this
    // member pointing at a tree that is still alive.
    delete *tree;
    *tree = As<TCondition>(creator.GetOutput());
    // Detaches the tree from the creator, which is used again for the next text; from here the
    // member alone owns it.
    creator.SetOutput(nullptr);
  }
}

bool TCustomRecursor::QProcessBefore(TElement* element) {
  // The inherited result is dropped and the answer is false in either case. Without a tree the
  // inherited step is not called at all.
  if (FBeforeTree && holds(FBeforeTree, element)) TRecursorWithTools::QProcessBefore(element);
  return false;
}

bool TCustomRecursor::QProcessAfter(TElement* element) {
  if (FAfterTree && holds(FAfterTree, element)) TRecursorWithTools::QProcessAfter(element);
  return false;
}

bool TCustomRecursor::QGoInside(TElement* element) {
  // A missing tree means the opposite here: the walk descends everywhere, while a missing before
  // or after tree runs nothing.
  if (!FGoInsideTree) return true;
  return holds(FGoInsideTree, element) && TRecursorWithTools::QGoInside(element);
}

void RegisterCustomRecursorClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TCustomRecursor::StaticClass());
}

} // namespace kuv
