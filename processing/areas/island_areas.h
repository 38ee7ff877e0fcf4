// Island areas: the outlines of the groups of touching areas of one class of an area layer.
#pragma once

#include "model/technologies.h"

#include <string>

namespace kuv {

class TClass;
class TPolyLineAreaElement;
class TPolyLineElement;

// Takes the boundary lines of the area features of Input (areas made of
// shared lines), drops every line that does not lie on the outer edge of the
// RefAreaClass areas (a line between two of them, or of none), and builds
// areas from the remaining lines. Of those, the faces that lie inside the
// reference areas are the islands: they become Output, named "1", "2", ...
// in the order they were built (with holes where a group surrounds other
// ground). Output belongs to the caller; the layer is not changed.
class TCreateIslandAreas : public TTool {
  KUV_CLASS(TCreateIslandAreas)
public:
  void DoIt() override;
  // Releases from the list the lines that TestLine drops.
  void FreeInnerLines(TEntity* Lines);
  // Whether the line is dropped: nil, or bounding no reference area or two.
  bool TestLine(TPolyLineElement* aLine);
  void SetIslandNumbers();

  const std::string& GetRefAreaClassName() const { return FRefAreaClassName; }
  // Also sets RefAreaClass (nil for a name not registered).
  void SetRefAreaClassName(const std::string& value);
  const TClass* GetRefAreaClass() const { return FRefAreaClass; }
  void SetRefAreaClass(const TClass* value) { FRefAreaClass = value; }
  bool GetClearHoles() const { return FClearHoles; }
  void SetClearHoles(bool value) { FClearHoles = value; }

private:
  // Frees the built faces that lie outside every reference area.
  void dropFacesOutsideIslands();
  // Whether the face lies on the reference side of its first outer line.
  bool faceIsIsland(TPolyLineAreaElement* face);

  std::string FRefAreaClassName;
  const TClass* FRefAreaClass = nullptr;
  bool FClearHoles = false;
};

void RegisterIslandAreaClasses();

} // namespace kuv
