// Geometries sorted into classes of identical ones by their vertices, so that the layer checks
// meet a pile of copies once instead of pair by pair.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace kuv {

class TElement;
class TGeometry;

// Files geometries into classes: two polylines, two areas or two multi-areas
// are of one class when they have the same vertices in the same order (the
// parts of a multi-area and the holes of an area in their order too), the
// numbers compared exactly. A geometry with a vertex that is no number, and
// a geometry of any other kind, is of a class of its own. Made by a check for
// one run; it holds the geometries by address and must not outlive them.
class TIdenticalGeometries {
public:
  // Files the geometry (a second filing changes nothing) and answers its class.
  int32_t Add(TGeometry* geometry);
  // The class of a filed geometry; -1 for one not filed.
  int32_t ClassOf(const TGeometry* geometry) const;
  // The same geometry, or two filed in one class.
  bool Identical(const TGeometry* a, const TGeometry* b) const;
  // How many geometries are filed in the class.
  int32_t Members(int32_t cls) const;

private:
  std::unordered_map<const TGeometry*, int32_t> FClass;
  // The first geometry of each class that has a vertex signature, by its hash.
  std::unordered_multimap<uint64_t, const TGeometry*> FFirst;
  std::vector<int32_t> FMembers;
};

// The geometry of a feature, or nil.
TGeometry* FeatureGeometry(TElement* element);

} // namespace kuv
