// Tables of the fields that name an element they do not own, and their one check: set the
// field, free the element it names, read the field.
#pragma once

#include "model/elements.h"

#include <gtest/gtest.h>

namespace kuv::test {

// One field: a new holder of it; the element set into the field (made by
// the row); how the field reads. `made` marks a getter that makes a new
// child when the field is empty: it then reads a live child of the holder.
struct TFieldRefCase {
  const char* field;
  TElement* (*holder)();
  TElement* (*set)(TElement* holder);
  TObject* (*read)(TElement* holder);
  bool made = false;
};

// Frees the element the way its holders would: the holder when it lists
// it, else its first owner; an element nothing holds is deleted.
inline void FreeFieldTarget(TElement* holder, TElement* target) {
  if (auto* entity = As<TEntity>(holder); entity && entity->IndexOf(target) >= 0)
    entity->FreeElement(target);
  else if (TEntity* owner = target->GetOwnerEntity(0))
    owner->FreeElement(target);
  else
    delete target;
}

template <size_t N> void CheckFieldRefCases(const TFieldRefCase (&cases)[N]) {
  for (const TFieldRefCase& c : cases) {
    TElement* holder = c.holder();
    TElement* target = c.set(holder);
    ASSERT_NE(target, nullptr) << c.field;
    ASSERT_EQ(c.read(holder), target) << c.field;
    FreeFieldTarget(holder, target);
    TObject* now = c.read(holder);
    if (c.made) {
      auto* child = As<TElement>(now);
      ASSERT_NE(child, nullptr) << c.field;
      EXPECT_GE(static_cast<TEntity*>(holder)->IndexOf(child), 0) << c.field;
      EXPECT_FALSE(child->GetName().empty()) << c.field;
    } else {
      EXPECT_EQ(now, nullptr) << c.field;
    }
    delete holder;
  }
}

} // namespace kuv::test
