// Selectors: recursors that collect the elements of a tree that satisfy a condition.
#pragma once

#include "model/recursors.h"

#include <cstdint>
#include <string>

namespace kuv {

class TCondition;
class TCondCreator;
class TOwnerEntity;

// Walks the tree below Input and adds every selected element to Output, an
// owner entity named "Selected elements" that the first run creates and
// later runs reuse without emptying it (so elements selected twice stand
// twice). The output becomes one more owner of each selected element;
// whoever takes the output owns it, the selector never frees it. The
// condition text is compiled anew at the start of every run by a sub-tool
// "Condition Creator"; the compiled tree is kept in the parameter list. A
// blank condition raises SyntaxExcept "Ocekavam indentifikator" at 1, and
// compilation errors raise the compiler's SyntaxExcept; either leaves the
// output as the start of the run made it.
class TSelector : public TRecursor {
  KUV_CLASS(TSelector)
public:
  // The output entity, created when there is none.
  TOwnerEntity* GetSelectedElements();
  // Frees the previous tree (FreeParameter) and keeps the given one in the
  // parameter list.
  void SetConditionTree(TCondition* tree);
  // The compiled tree (nil before the first run, or once freed elsewhere).
  TCondition* GetConditionTree() const;

  bool QProcessBefore(TElement* element) override;
  bool QProcessAfter(TElement* element) override;
  void StartWalk() override;

  std::string FCond;

protected:
  // Whether the compiled condition holds for the element.
  bool test(TElement* element);
  // Adds the element to the output.
  void select(TElement* element);
  // The compiler, made as a sub-tool on first use.
  TCondCreator* condCreator();

  // The tree and the compiler by handle: freed elsewhere, they read as nil.
  uint64_t FCondition = 0;
  uint64_t FCondCreator = 0;
};

// Selects every matching owner element or owner entity in the tree, the
// input included.
class TAllSelector : public TSelector {
  KUV_CLASS(TAllSelector)
public:
  bool QGoInside(TElement* element) override;
  void Process(TElement* element) override;
};

// Selects the topmost matches of every branch: it does not descend below a
// selected element, and still tests its siblings.
class TFirstSelector : public TSelector {
  KUV_CLASS(TFirstSelector)
public:
  bool QGoInside(TElement* element) override;
  void Process(TElement* element) override;
  void Walk(TElement* element) override;
  void StartWalk() override;

  bool Ffound = false;
};

// Selects only the first match in depth-first order (the input first).
class TAbsFirstSelector : public TSelector {
  KUV_CLASS(TAbsFirstSelector)
public:
  bool QGoInside(TElement* element) override;
  void Process(TElement* element) override;
  void StartWalk() override;

  bool Ffound = false;
};

// Selects the matches at depths 1 (the input) to Maxlevel, or with
// OnlyLevel at depth Maxlevel only.
class TLevelSelector : public TSelector {
  KUV_CLASS(TLevelSelector)
public:
  bool QGoInside(TElement* element) override;
  bool QProcessBefore(TElement* element) override;
  void Process(TElement* element) override;

  int32_t FMaxLevel = 0;
  bool FOnlyLevel = false;
};

// Registers the classes of this unit with the class registry (idempotent).
void RegisterSelectorsClasses();

} // namespace kuv
