// Two-operand geometry operations: the union of two areas bounded by shared lines, and the
// difference and intersection, which are not available.
#pragma once

#include "model/technologies.h"

#include <string>

namespace kuv {

class TGeometry;
class TPolyLineAreaElement;

// The base of the operations: Geometry1 and Geometry2 are the operands (not
// owned); the result is Output, which the tool owns: setting it frees the
// previous result and adopts the new one as a child, so a result that
// another entity took over outlives the tool. Error codes: 0 done, 1 an
// operand is no area (or the first is of a class the operation does not
// take), 2 an operand is missing, 3 the operands' classes differ, 4 the
// areas share no boundary line, 6 the operation is not available.
class TGeometryTool : public TTool {
  KUV_CLASS(TGeometryTool)
public:
  std::string NumberToPropertyName(int32_t number) override;
  // Whether the operands suit the operation; sets Error. The base takes none.
  virtual bool CHeckParameters();
  void SetOutput(TElement* element) override;

  TGeometry* GetGeometry1() const;
  void SetGeometry1(TGeometry* value);
  TGeometry* GetGeometry2() const;
  void SetGeometry2(TGeometry* value);

protected:
  void ForgetChild(TElement* child) override;

  TElementRef<TGeometry> FGeometry1;
  TElementRef<TGeometry> FGeometry2;
};

// The union of two areas bounded by shared lines: the lines they share are
// dropped (a hole filled by the other area goes with them) and the area that
// the remaining lines enclose around Geometry1's reference point is Output.
// Plain areas are not united (Error 6). No enclosing area: Error 0 and no Output.
class TGeometryUnion : public TGeometryTool {
  KUV_CLASS(TGeometryUnion)
public:
  bool CHeckParameters() override;
  void DoIt() override;

private:
  void PolyLineAreaUnion(TPolyLineAreaElement* area1, TPolyLineAreaElement* area2);
};

class TGeometryDifference : public TGeometryTool {
  KUV_CLASS(TGeometryDifference)
public:
  bool CHeckParameters() override { return false; }
  void DoIt() override;
};

class TGeometryIntersection : public TGeometryTool {
  KUV_CLASS(TGeometryIntersection)
public:
  bool CHeckParameters() override { return false; }
  void DoIt() override;
};

void RegisterGeometryOperationClasses();

} // namespace kuv
