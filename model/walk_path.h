// The path of a depth-first walk: which elements the walk is inside of at the moment.
#pragma once

#include <cstddef>
#include <unordered_set>
#include <vector>

namespace kuv {

class TElement;

// The elements a depth-first walk is inside of, from the top down. A walk
// asks Contains before it goes into an element: an element already on the
// path holds itself (directly or through its children), and going into it
// again would never end. Short paths are searched as they are; a long one
// keeps an index, so a walk of any depth asks in constant time.
class TWalkPath {
public:
  bool Contains(const TElement* element) const;
  // Goes into the element (one not on the path).
  void Push(const TElement* element);
  // Leaves the element entered last.
  void Pop();
  size_t Depth() const { return FPath.size(); }
  bool Empty() const { return FPath.empty(); }

private:
  static constexpr size_t kIndexFrom = 32;
  std::vector<const TElement*> FPath;
  std::unordered_set<const TElement*> FIndex; // the path, while it is longer than kIndexFrom
};

} // namespace kuv
