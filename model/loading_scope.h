// The "load under way" mark: while a reader loads elements, setters keep values and act on nothing
// outside.
#pragma once

namespace kuv {

// Marks a load under way on the calling thread for its lifetime (loads may
// nest). Every reader of element files (binary, XML, old stream) holds one
// while it creates elements and sets their properties. A setter that acts on
// the world outside the elements (renames, dates or changes the mode of a
// file, writes a file, posts a message, runs a script or starts a process)
// only keeps its value while IsLoadUnderWay() answers true.
class TLoadScope {
public:
  TLoadScope();
  ~TLoadScope();
  TLoadScope(const TLoadScope&) = delete;
  TLoadScope& operator=(const TLoadScope&) = delete;
};

namespace detail {
// The count of loads under way on this thread.
extern constinit thread_local int loadsUnderWay;
} // namespace detail

// Lifts the mark for its lifetime: what runs while a load pumps pending
// messages (the handlers of element messages) is not part of the load.
// Inline, as every delivered message takes one.
class TLoadPause {
public:
  TLoadPause() : FSaved(detail::loadsUnderWay) { detail::loadsUnderWay = 0; }
  ~TLoadPause() { detail::loadsUnderWay = FSaved; }
  TLoadPause(const TLoadPause&) = delete;
  TLoadPause& operator=(const TLoadPause&) = delete;

private:
  int FSaved;
};

// True while a load is under way on the calling thread.
bool IsLoadUnderWay();

} // namespace kuv
