// The path of a depth-first walk.
#include "model/walk_path.h"

#include <algorithm>

namespace kuv {

// Keeps the path as a stack and adds a hash index only while it is longer than kIndexFrom; an
// empty index therefore means searching the path itself.
bool TWalkPath::Contains(const TElement* element) const {
  if (FIndex.empty()) return std::find(FPath.begin(), FPath.end(), element) != FPath.end();
  return FIndex.count(element) != 0;
}

void TWalkPath::Push(const TElement* element) {
  FPath.push_back(element);
  if (!FIndex.empty())
    FIndex.insert(element);
  else if (FPath.size() > kIndexFrom)
    FIndex.insert(FPath.begin(), FPath.end());
}

void TWalkPath::Pop() {
  if (FPath.empty()) return;
  if (!FIndex.empty()) {
    FIndex.erase(FPath.back());
    // Leaving the 33rd element drops the index, as 32 remain.
    if (FPath.size() <= kIndexFrom + 1) FIndex.clear();
  }
  FPath.pop_back();
}

} // namespace kuv
