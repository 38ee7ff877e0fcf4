// Geometries sorted into classes of identical ones by their vertices.
#include "processing/checks/identical_geometries.h"

#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"

#include <cmath>
#include <cstring>

namespace kuv {

namespace {

// Writes the vertex count before the vertices, so that rings of different lengths cannot run into
// each other: (0,0), (5,0) gives 2, 0, 0, 5, 0.
void ringOf(TPolyElement* poly, std::vector<double>& out) {
  const int32_t n = poly->GetCoordsCount();
  out.push_back(n);
  for (int32_t i = 0; i < n; ++i) {
    out.push_back(poly->GetX(i));
    out.push_back(poly->GetY(i));
  }
}

// No hole list and an empty one both give 0 and so count as equal. A member that is no area leaves
// -1, which keeps its place and cannot be taken for a vertex count.
void holesOf(TAreaElement* area, std::vector<double>& out) {
  TRectEntity* holes = area->GetHoles();
  const int32_t n = holes ? holes->Count() : 0;
  out.push_back(n);
  for (int32_t i = 0; i < n; ++i)
    if (auto* hole = As<TAreaElement>(holes->At(i)))
      ringOf(hole, out);
    else
      out.push_back(-1);
}

// The numbers that make the geometry what it is, in order, with its kind and
// the lengths of its rings among them; false for a geometry of another kind
// or with a number that is none.
bool signatureOf(const TGeometry* constGeometry, std::vector<double>& out) {
  // The cast only serves the calls below; the geometry is read and not changed.
  auto* geometry = const_cast<TGeometry*>(constGeometry);
  out.clear();
  // A multi-area is an area as well, so it must be tested first, or its parts would be left out.
  // The leading 3, 2 or 1 keeps a line and an area with the same vertices apart.
  if (auto* multi = As<TMultiAreaElement>(geometry)) {
    out.push_back(3);
    out.push_back(multi->Count());
    for (int32_t i = 0; i < multi->Count(); ++i)
      if (auto* part = As<TAreaElement>(multi->At(i))) {
        ringOf(part, out);
        holesOf(part, out);
      } else {
        out.push_back(-1);
      }
    ringOf(multi, out);
    holesOf(multi, out);
  } else if (auto* area = As<TAreaElement>(geometry)) {
    out.push_back(2);
    ringOf(area, out);
    holesOf(area, out);
  } else if (auto* line = As<TPolyLineElement>(geometry)) {
    out.push_back(1);
    ringOf(line, out);
  } else {
    return false;
  }
  // NaN is not equal even to itself, so such a signature could never match; the caller gives the
  // geometry a class of its own.
  for (double value : out)
    if (std::isnan(value)) return false;
  return true;
}

// Equal signatures must give equal hashes. As 0 and -0 compare equal but differ in their bits,
// both are hashed as 0. Different signatures may share a hash, which Add settles by comparing the
// numbers.
uint64_t hashOf(const std::vector<double>& numbers) {
  uint64_t hash = 1469598103934665603ull;
  for (double value : numbers) {
    if (value == 0) value = 0; // -0 is 0
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    hash = (hash ^ bits) * 1099511628211ull;
    hash ^= hash >> 29;
  }
  return hash;
}

} // namespace

// Looks for an earlier geometry with the same signature and otherwise opens a new class. Filing A,
// a copy of A and then a different B gives classes 0, 0 and 1, with member counts 2 and 1.
int32_t TIdenticalGeometries::Add(TGeometry* geometry) {
  if (const auto known = FClass.find(geometry); known != FClass.end()) return known->second;
  std::vector<double> own, other;
  int32_t cls = -1;
  if (signatureOf(geometry, own)) {
    const uint64_t hash = hashOf(own);
    const auto [from, to] = FFirst.equal_range(hash);
    // Signatures are not stored but read again from the first geometry of each class, so filed
    // geometries must stay alive and unchanged while more are added. The lookup in FClass succeeds
    // because whatever enters FFirst is also entered there before Add returns.
    for (auto it = from; it != to && cls < 0; ++it)
      if (signatureOf(it->second, other) && other == own) cls = FClass.at(it->second);
    // Only the first of a class is kept for comparison, so a further copy is compared once with
    // its class and not with every earlier copy.
    if (cls < 0) FFirst.emplace(hash, geometry);
  }
  if (cls < 0) {
    cls = static_cast<int32_t>(FMembers.size());
    FMembers.push_back(0);
  }
  FClass.emplace(geometry, cls);
  ++FMembers[static_cast<size_t>(cls)];
  return cls;
}

int32_t TIdenticalGeometries::ClassOf(const TGeometry* geometry) const {
  const auto found = FClass.find(geometry);
  return found == FClass.end() ? -1 : found->second;
}

bool TIdenticalGeometries::Identical(const TGeometry* a, const TGeometry* b) const {
  if (a == b) return true;
  const int32_t cls = ClassOf(a);
  // Two geometries that were never filed both have class -1; the test for >= 0 keeps them from
  // passing as identical.
  return cls >= 0 && cls == ClassOf(b);
}

// A class out of range, including the -1 that ClassOf gives, has 0 members.
int32_t TIdenticalGeometries::Members(int32_t cls) const {
  return cls >= 0 && cls < static_cast<int32_t>(FMembers.size())
             ? FMembers[static_cast<size_t>(cls)]
             : 0;
}

TGeometry* FeatureGeometry(TElement* element) {
  auto* feature = As<TGeometryElement>(element);
  return feature ? feature->GetGeometry() : nullptr;
}

} // namespace kuv
