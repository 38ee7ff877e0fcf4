// The condition recursor: a recursor with tools whose steps are chosen by three condition texts.
#pragma once

#include "model/recursors.h"

#include <string>

namespace kuv {

class TCondition;
class TOwnerEntity;

// Runs BeforeTool (pre-order) on the elements of the walk that satisfy
// BeforeCondition, AfterTool (post-order) on those that satisfy
// AfterCondition, and descends only into entities that satisfy
// GoInsideCondition (then asking QGoInsideTool too, when one is set; without
// a go-inside condition the tool is not asked). Conditions are
// compiled without script variables, so their names read the element under
// test. Each DoIt with an input compiles the non-empty texts anew; an empty
// text keeps the tree of an earlier run, or none. The recursor owns the
// compiled trees and frees them with itself. A syntax error raises
// SyntaxExcept out of DoIt, before the walk; trees compiled before the bad
// text stay replaced.
class TCustomRecursor : public TRecursorWithTools {
  KUV_CLASS(TCustomRecursor)
public:
  ~TCustomRecursor() override;

  // Output, made a new owner entity "Selected elements" when it is nil. The
  // recursor adds nothing to it and never frees it.
  TOwnerEntity* GetSelectedElements();

  bool QGoInside(TElement* element) override;
  bool QProcessBefore(TElement* element) override;
  bool QProcessAfter(TElement* element) override;
  // Compiles BeforeCondition, AfterCondition and GoInsideCondition.
  void StartWalk() override;

  std::string FBeforeCondition;
  std::string FAfterCondition;
  std::string FGoInsideCondition;

private:
  TCondition* FBeforeTree = nullptr;
  TCondition* FAfterTree = nullptr;
  TCondition* FGoInsideTree = nullptr;
};

// Registers the classes of this unit with the class registry (idempotent).
void RegisterCustomRecursorClasses();

} // namespace kuv
