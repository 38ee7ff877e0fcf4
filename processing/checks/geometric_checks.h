// The geometric checks of one feature at a time: vertex angles, segment lengths and the label
// point of an area; failures carry the position where they were found.
#pragma once

#include "processing/checks/check_framework.h"

#include <string>

namespace kuv {

class TGeometry;
struct TShapeMeasure;

// A check whose failures have a position (X, Y) and a kind (State). Its error
// elements carry the position, and an element stands for the current failure
// only when its code and position are equal to the check's: one feature may
// carry several error elements of one check, one per failing vertex.
class TCheckSpaceEntity : public TCheckTool {
  KUV_CLASS(TCheckSpaceEntity)
public:
  // "[" X "," Y "]", the numbers in the general float form.
  virtual std::string GetPositionText();

  void Reset() override;
  TErrorGeometryElement* CreateErrorElement() override;
  bool CHeckErrorElement(TErrorGeometryElement* aErr, bool& aSkipKnown) override;

  double GetX() const { return FX; }
  void SetX(double value) { FX = value; }
  double GetY() const { return FY; }
  void SetY(double value) { FY = value; }
  int32_t GetState() const { return FState; }
  void SetState(int32_t value) { FState = value; }

protected:
  // The geometry of Input when it is a feature; nil otherwise.
  TGeometry* inputGeometry();
  // Records a failure at (x, y): the position, Error := GetErrorNumber, and
  // an error element when withElement is set.
  void fail(double x, double y, bool withElement);

  double FX = 0;
  double FY = 0;
  int32_t FState = 0;
};

// A positioned check that measures one value per examined part and judges it
// by a range (see RangeState): MinValue..MaxValue allowed, or with OutSide
// forbidden. Its error elements bear the measured value as their name.
class TCheckSpaceEntitySingleValue : public TCheckSpaceEntity {
  KUV_CLASS(TCheckSpaceEntitySingleValue)
public:
  virtual int32_t GetValueState();
  TErrorGeometryElement* CreateErrorElement() override;

  double GetMinValue() const { return FMinValue; }
  void SetMinValue(double value) { FMinValue = value; }
  double GetMaxValue() const { return FMaxValue; }
  void SetMaxValue(double value) { FMaxValue = value; }
  double GetValue() const { return FValue; }
  void SetValue(double value) { FValue = value; }
  bool GetOutSide() const { return FOutSide; }
  void SetOutSide(bool value) { FOutSide = value; }

protected:
  struct TLastFailure {
    bool found = false;
    double value = 0;
    int32_t state = 0;
  };
  // One measured part: Value and State; a failure is recorded at its vertex
  // with an error element. Answers whether to go on (FullCheck after a failure).
  bool measured(const TShapeMeasure& m, TLastFailure& last);
  // After the walk: true when nothing failed; else Value and State are
  // those of the last failure again.
  bool passedAll(const TLastFailure& last);
  // "Hodnota:" (the angle's) or "Hodnota: " then Value, " sour:" and the position.
  std::string valueMessage(const char* label);

  double FMinValue = 0;
  double FMaxValue = 0;
  double FValue = 0;
  bool FOutSide = false;
};

// The vertex angles (radians, 0..pi) of lines, areas and multi-part areas:
// error 5000 + State at each failing vertex. Without FullCheck a ring stops
// at its first failure; the following rings are still examined.
class TCheckPolyAngle : public TCheckSpaceEntitySingleValue {
  KUV_CLASS(TCheckPolyAngle)
public:
  int32_t GetErrorNumber() override;
  std::string GetErrorMsg() override;
  bool CheckInput() override;
};

// The segment lengths of lines and areas (the closing segment of an area
// not among them): error 5010 + State at the first vertex of a failing
// segment. Without FullCheck the first failure ends the examination.
class TCheckPolyDistance : public TCheckSpaceEntitySingleValue {
  KUV_CLASS(TCheckPolyDistance)
public:
  int32_t GetErrorNumber() override;
  std::string GetErrorMsg() override;
  bool CheckInput() override;
};

// The label point of an area (multi-part and line-bounded areas included)
// must lie inside it, outside its holes: error 6001 otherwise.
class TCheckAreaPointInside : public TCheckSpaceEntity {
  KUV_CLASS(TCheckAreaPointInside)
public:
  int32_t GetErrorNumber() override;
  std::string GetErrorMsg() override;
  bool CheckInput() override;
};

void RegisterGeometricCheckClasses();

} // namespace kuv
