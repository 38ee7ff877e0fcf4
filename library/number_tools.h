// Script library: comparing numbers and date-times, the current time, incrementing, rounding,
// angles and distances.
#pragma once

#include "model/tools.h"

#include <cstdint>
#include <string>

namespace kuv {

// "0" when V1 and V2 are equal within Epsilon (or, with Epsilon 0, within
// the larger of 1e-12 and 1e-12 times the smaller magnitude), else "-1" or
// "1". Positional: V1, V2, then Epsilon.
class TCompareValue : public TResultTool {
  KUV_CLASS(TCompareValue)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  double FV1 = 0, FV2 = 0, FEpsilon = 0;
};

// "-1", "0" or "1" as T1 is earlier than, the same millisecond as or later
// than T2. Positional: T1, then T2.
class TCompareDateTime : public TResultTool {
  KUV_CLASS(TCompareDateTime)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  double FT1 = 0, FT2 = 0;
};

// The current local date-time: as a day count with Format "I" (any case),
// else formatted by Format ("d.m.yyyy" when empty, kept in the property).
class TNow : public TResultTool {
  KUV_CLASS(TNow)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  std::string FFormat;
};

// Adds IncValue to an integer value element given as input (wrapping at 32
// bits); any other input is left alone. Positional 0: IncValue.
class TInc : public TTool {
  KUV_CLASS(TInc)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  int32_t FIncValue = 0;
};

// Rounds aValue (or a float value element given as input, which receives
// the result) to the power of ten aDigit, in single-precision steps.
class TRoundTo : public TResultTool {
  KUV_CLASS(TRoundTo)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  double FaValue = 0;
  int32_t FaDigit = 0;
};

// Normalises aValue (or a float value element given as input, which
// receives the result) into 0..2π.
class TAngle22PI : public TResultTool {
  KUV_CLASS(TAngle22PI)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  double FaValue = 0;
};

// The distance from (X1, Y1) to (X2, Y2). Positional in that order.
class TDistance : public TResultTool {
  KUV_CLASS(TDistance)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  double FX1 = 0, FY1 = 0, FX2 = 0, FY2 = 0;
};

// The direction from (X1, Y1) to (X2, Y2) in radians, in (-π/2, 3π/2).
class T_Angle : public TDistance {
  KUV_CLASS(T_Angle)
public:
  void DoIt() override;
};

// The date-time as text by a format pattern: d dd ddd dddd (day, Czech
// day names), m mm mmm mmmm (month, Czech month names; minutes right after
// an hour), yy yyyy, h hh, n nn, s ss, z zzz, "/" and ":" (the separators
// "." and ":"), text in quotes as written, any other character itself.
std::string FormatDateTimePattern(const std::string& pattern, double value);

} // namespace kuv
