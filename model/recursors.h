// Recursors: technologies that walk an element tree depth-first from their input.
#pragma once

#include "model/technologies.h"

#include <cstdint>

namespace kuv {

// Walks the tree below Input depth-first and lets descendants decide, through
// the Q questions, which elements Process sees and where the walk descends.
// The input is at Level 1, its children at 2 and so on. An element shared by
// several entities is visited once per path that reaches it; an entity met
// again below itself (one that holds itself) is offered there as an element
// but not gone into a second time. Not reentrant: one walk at a time per
// recursor. Children appended during the walk of their parent are not
// visited; children removed during it shift the indexes, and the walk of
// that parent ends at its new last child.
class TRecursor : public TTechnology {
  KUV_CLASS(TRecursor)
public:
  // Walks the tree below an entity (nothing with NotInside set). The walk
  // keeps a stack of its own and does not call itself for the entities
  // below, so trees of any depth are walked; an override sees the walk from
  // the input only.
  virtual void Walk(TElement* element);
  // True for an entity.
  virtual bool QGoInside(TElement* element);
  virtual bool QProcessBefore(TElement* element);
  virtual bool QProcessAfter(TElement* element);
  virtual void Process(TElement* element);
  // Runs once at the start of each walk that has an input.
  virtual void StartWalk();

  // Walks from Input; does not set st_FOCUSED.
  void DoIt() override;

  bool GetNotInside() const { return FNotInside; }
  void SetNotInside(bool value) { FNotInside = value; }
  int32_t GetLevel() const { return FLevel; }
  void SetLevel(int32_t value) { FLevel = value; }

protected:
  bool FNotInside = false;
  int32_t FLevel = 0;
};

// A recursor that runs three tools during the walk: BeforeTool and AfterTool
// on each element before and after its children, QGoInsideTool to decide
// whether to descend (its Output left non-nil means yes). The recursor does
// not own the tools; a freed tool reads nil.
class TRecursorWithTools : public TRecursor {
  KUV_CLASS(TRecursorWithTools)
public:
  // For an entity with a QGoInsideTool: runs it on the entity and answers
  // whether it left an Output; true in every other case.
  bool QGoInside(TElement* element) override;
  // Runs BeforeTool on the element; always false.
  bool QProcessBefore(TElement* element) override;
  // Runs AfterTool on the element; always false.
  bool QProcessAfter(TElement* element) override;

  TElementRef<TTool> FBeforeTool;
  TElementRef<TTool> FAfterTool;
  TElementRef<TTool> FQGoInsideTool;
};

// Registers the classes of the recursors unit (idempotent).
void RegisterRecursorsClasses();

} // namespace kuv
