// The nearest-right binary search of lists kept in ascending order.
#pragma once

namespace kuv {

// Searches n entries kept in ascending order; compare(i) is the order of the
// key against entry i (<0, 0 or >0). Answers in `found` the index of an equal
// entry (-1: none) and in `nearest` the position where the key belongs (-1:
// after the last entry). The last and the first entry are tried before
// bisecting, so appending in order costs one comparison. A key equal to
// entries lands directly after the equal entry the search meets first, which
// need not be the last of them.
template <class Compare>
void NearestRightSearch(int n, Compare&& compare, int& found, int& nearest) {
  found = -1;
  nearest = -1;
  if (n == 0) return;
  int c = compare(n - 1);
  if (c > 0) return;
  if (c == 0) {
    found = n - 1;
    return;
  }
  if (n == 1) {
    nearest = 0;
    return;
  }
  c = compare(0);
  if (c < 0) {
    nearest = 0;
    return;
  }
  if (c == 0) {
    found = 0;
    nearest = 1;
    return;
  }
  int low = 0, high = n - 1;
  for (;;) {
    nearest = high;
    if (high - low <= 1) return;
    int middle = low + (high - low) / 2;
    c = compare(middle);
    if (c < 0) {
      high = middle;
    } else if (c > 0) {
      low = middle;
    } else {
      found = middle;
      nearest = middle + 1;
      return;
    }
  }
}

} // namespace kuv
