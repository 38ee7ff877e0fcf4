#pragma once
// Answers that follow from an element's class alone, kept for the last few
// classes met: loops over many elements meet one or two classes by the
// hundred thousand, and the answer then costs a compare instead of a walk up
// the class tree. One instance per call site, thread_local where threads may
// share it.
namespace kuv {

class TClass;

template <class Value> class TRecentClassAnswers {
public:
  // The answer for the class, asking answer() once per class while it stays
  // among the last four met.
  template <class Answer> Value Get(const TClass* cls, Answer answer) {
    for (const TEntry& entry : FEntries)
      if (entry.Class == cls) return entry.Answer;
    TEntry& entry = FEntries[FNext++ % kEntries];
    entry.Class = cls;
    entry.Answer = answer();
    return entry.Answer;
  }

private:
  static constexpr unsigned kEntries = 4;
  struct TEntry {
    const TClass* Class = nullptr;
    Value Answer{};
  };
  TEntry FEntries[kEntries];
  unsigned FNext = 0;
};

} // namespace kuv
