// The geometric checks of one feature at a time: vertex angles, segment lengths and the label
// point of an area.
#include "processing/checks/geometric_checks.h"

#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "platform/number_text.h"
#include "processing/checks/geometric_measures.h"

#include <cmath>

namespace kuv {

// --- positioned checks ---------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCheckSpaceEntity, TCheckTool, "t_CheckSpace") {
  using T = TCheckSpaceEntity;
  b.Float<&T::GetX, &T::SetX>("X");
  b.Float<&T::GetY, &T::SetY>("Y");
  b.Integer<&T::GetState, &T::SetState>("State");
}

// The same "[x,y]" form ends the value messages of the derived checks.
std::string TCheckSpaceEntity::GetPositionText() {
  return "[" + FloatToStrGeneral(FX) + "," + FloatToStrGeneral(FY) + "]";
}

void TCheckSpaceEntity::Reset() {
  TCheckTool::Reset();
  FX = 0;
  FY = 0;
  FState = 0;
}

// The position is copied from FX and FY at this moment, so they must be set before the element is
// made, as fail() does.
TErrorGeometryElement* TCheckSpaceEntity::CreateErrorElement() {
  TErrorGeometryElement* element = TCheckTool::CreateErrorElement();
  element->SetErrX(FX);
  element->SetErrY(FY);
  return element;
}

// A recorded error counts as the same only if its code and both coordinates match exactly, without
// a tolerance. The code contains FState, so another kind of failure at the same place is a
// different error. Only a full match is passed on to the base class, which then decides.
bool TCheckSpaceEntity::CHeckErrorElement(TErrorGeometryElement* aErr, bool& aSkipKnown) {
  aSkipKnown = false;
  // A position that is not a number (from broken coordinates) is the same
  // position again, or every run would record it anew.
  auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
  if (aErr->GetErrorCode() != GetErrorCode() || !same(aErr->GetErrX(), FX) ||
      !same(aErr->GetErrY(), FY))
    return false;
  return TCheckTool::CHeckErrorElement(aErr, aSkipKnown);
}

TGeometry* TCheckSpaceEntity::inputGeometry() {
  auto* feature = As<TGeometryElement>(GetInput());
  return feature ? feature->GetGeometry() : nullptr;
}

// Callers must set FState first, because GetErrorNumber() builds the number from it. The position
// is stored before AddErrorElement() so that the new element can take it over.
void TCheckSpaceEntity::fail(double x, double y, bool withElement) {
  FX = x;
  FY = y;
  SetError(GetErrorNumber());
  if (withElement) AddErrorElement();
}

KUV_IMPLEMENT_CLASS(TCheckSpaceEntitySingleValue, TCheckSpaceEntity, "t_CheckSpace") {
  using T = TCheckSpaceEntitySingleValue;
  b.Float<&T::GetMinValue, &T::SetMinValue>("MinValue");
  b.Float<&T::GetMaxValue, &T::SetMaxValue>("MaxValue");
  b.Float<&T::GetValue, &T::SetValue>("Value");
  b.Boolean<&T::GetOutSide, &T::SetOutSide>("OutSide");
}

int32_t TCheckSpaceEntitySingleValue::GetValueState() {
  return RangeState(FValue, FMinValue, FMaxValue, FOutSide);
}

TErrorGeometryElement* TCheckSpaceEntitySingleValue::CreateErrorElement() {
  TErrorGeometryElement* element = TCheckSpaceEntity::CreateErrorElement();
  // The element is named after the measured value, so FValue must already hold the failing one.
  element->SetName(GetPropertyStringByName("Value"));
  return element;
}

// The result tells the walk whether to go on: true after a part that passed, and after a failure
// only when a full check is wanted.
bool TCheckSpaceEntitySingleValue::measured(const TShapeMeasure& m, TLastFailure& last) {
  FValue = m.value;
  FState = GetValueState();
  if (FState == 0) return true;
  // Each failure overwrites the one before, so after a full check the last one is kept.
  last = {true, FValue, FState};
  fail(m.x, m.y, true);
  return GetFullCheck();
}

bool TCheckSpaceEntitySingleValue::passedAll(const TLastFailure& last) {
  if (!last.found) return true;
  // Parts measured after the last failure passed: the error number and the
  // message tell the failure, not the last part.
  FValue = last.value;
  // If a value of 5 fails and a later 80 passes, FValue is 80 and FState 0 until these lines put
  // the failure back. FX and FY need no such step, because measured() changes them only through
  // fail().
  FState = last.state;
  return false;
}

// Empty unless an error number above 0 is set; otherwise the label, the value, " sour:" and the
// position are joined.
std::string TCheckSpaceEntitySingleValue::valueMessage(const char* label) {
  if (GetError() <= 0) return {};
  return label + FloatToStrGeneral(FValue) + " sour:" + GetPositionText();
}

// --- vertex angles -------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCheckPolyAngle, TCheckSpaceEntitySingleValue, "t_CheckSpace") {}

// State 1 gives 5001. Segment lengths count from 5010, so the two checks stay apart as long as
// states are below 10.
int32_t TCheckPolyAngle::GetErrorNumber() { return 5000 + FState; }

std::string TCheckPolyAngle::GetErrorMsg() { return valueMessage("Hodnota:"); }

// Input without a polygonal or line shape of type TPolyElement passes. The failure record is
// local, so nothing carries over from the previous feature.
bool TCheckPolyAngle::CheckInput() {
  auto* poly = As<TPolyElement>(inputGeometry());
  if (!poly) return true;
  TLastFailure last;
  WalkVertexAngles(poly, [&](const TShapeMeasure& m) { return measured(m, last); });
  return passedAll(last);
}

// --- segment lengths -----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCheckPolyDistance, TCheckSpaceEntitySingleValue, "t_CheckSpace") {}

int32_t TCheckPolyDistance::GetErrorNumber() { return 5010 + FState; }

std::string TCheckPolyDistance::GetErrorMsg() { return valueMessage("Hodnota: "); }

// Works as the angle check does, with the segment length as the measured value; only the walk and
// the error numbers differ.
bool TCheckPolyDistance::CheckInput() {
  auto* poly = As<TPolyElement>(inputGeometry());
  if (!poly) return true;
  TLastFailure last;
  WalkSegmentLengths(poly, [&](const TShapeMeasure& m) { return measured(m, last); });
  return passedAll(last);
}

// --- label point inside its area -----------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCheckAreaPointInside, TCheckSpaceEntity, "t_CheckSpace") {}

int32_t TCheckAreaPointInside::GetErrorNumber() { return 6000 + FState; }

std::string TCheckAreaPointInside::GetErrorMsg() {
  if (GetError() <= 0) return {};
  return " X: " + FloatToStrGeneral(FX) + " Y: " + FloatToStrGeneral(FY);
}

// The label point is stored in FX and FY even when it passes. An area without a usable cast, or
// any other geometry, is not judged and returns true.
bool TCheckAreaPointInside::CheckInput() {
  auto* area = As<TAreaElement>(inputGeometry());
  if (!area) return true;
  FState = 0;
  FX = area->GetX();
  FY = area->GetY();
  if (AreaHoldsPoint(area, FX, FY)) return true;
  // Must come before fail(), so that the error is recorded as 6001 and not 6000.
  FState = 1;
  fail(FX, FY, true);
  return false;
}

void RegisterGeometricCheckClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TCheckPolyAngle::StaticClass());
  RegisterElementClass(&TCheckPolyDistance::StaticClass());
  RegisterElementClass(&TCheckAreaPointInside::StaticClass());
}

} // namespace kuv
