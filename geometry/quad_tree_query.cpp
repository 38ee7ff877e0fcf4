// A query of a quad tree that answers each element once.
#include "geometry/quad_tree_query.h"

namespace kuv {

TElement* TQTreeQuery::First(TQTree* tree, double xmin, double ymin, double xmax, double ymax,
                             double tolerance) {
  FMet.clear();
  return unmet(FWalker.GetFirstElementForRectangle(tree, xmin, ymin, xmax, ymax, tolerance));
}

TElement* TQTreeQuery::Next() { return unmet(FWalker.GetNextElement()); }

TElement* TQTreeQuery::unmet(TElement* element) {
  while (element && !FMet.insert(element).second) element = FWalker.GetNextElement();
  return element;
}

} // namespace kuv
