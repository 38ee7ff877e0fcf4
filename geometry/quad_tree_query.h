// A query of a quad tree over a rectangle that answers each element once.
#pragma once

#include "geometry/quad_tree.h"

#include <unordered_set>

namespace kuv {

// The walk of TQTreeWalker without its repeats: an element stored in several
// leaves that the search touches comes back once, at its first leaf. Each
// query (First) starts with nothing met. A plain object on the caller's
// stack; the tree must outlive the query.
class TQTreeQuery {
public:
  // The first element over the rectangle grown by the tolerance; nil for none.
  TElement* First(TQTree* tree, double xmin, double ymin, double xmax, double ymax,
                  double tolerance);
  // The next element not met before in this query; nil when it is over.
  TElement* Next();

private:
  TElement* unmet(TElement* element);

  TQTreeWalker FWalker;
  std::unordered_set<const TElement*> FMet;
};

} // namespace kuv
