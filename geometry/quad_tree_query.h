// A query of a quad tree over a rectangle that answers each element once.
#pragma once

#include "geometry/quad_tree.h"

#include <cstdint>
#include <vector>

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
  // Records the element as met in this query: false when it was met before.
  bool meet(const TElement* element);
  void grow();

  TQTreeWalker FWalker;
  // The elements met, by address, in an open table whose places carry the
  // number of the query that filled them: a new query forgets them all by
  // taking the next number, and the elements themselves are never read.
  struct TMet {
    const TElement* element = nullptr;
    uint32_t query = 0;
  };
  std::vector<TMet> FMet;
  uint32_t FQuery = 0;
  size_t FMetCount = 0;
};

} // namespace kuv
