// Map-sheet spaces and the SMO sheet series from 1:50 000 down to 1:2 000.
#pragma once

#include "geometry/rect_entity.h"

#include <cstdint>
#include <string>

namespace kuv {

// One map sheet: a rectangle of the model at a map scale. Its element name
// is the sheet name; Cislo is its number within its parent sheet and
// Zkratka the abbreviation of its series' 1:50 000 sheet. The detail sheets
// below it are its children. The base has no scale (0; writes ignored).
class TMapSpace : public TRectEntity {
  KUV_CLASS(TMapSpace)
public:
  virtual double GetScale() { return 0; }
  virtual void SetScale(double) {}

  int32_t GetCislo() const { return FCislo; }
  void SetCislo(int32_t value) { FCislo = value; }
  const std::string& GetZkratka() const { return FZkratka; }
  void SetZkratka(const std::string& value) { FZkratka = value; }

protected:
  int32_t FCislo = 0;
  std::string FZkratka;
};

// A sheet 1:2 000 (1250 x 1000 m) and the base of the coarser series; Col
// and Row place it within its parent.
class TSMO_2 : public TMapSpace {
  KUV_CLASS(TSMO_2)
public:
  double GetScale() override { return 2000; }

  int32_t GetCol() const { return FCol; }
  void SetCol(int32_t value) { FCol = value; }
  int32_t GetRow() const { return FRow; }
  void SetRow(int32_t value) { FRow = value; }

protected:
  int32_t FCol = 0;
  int32_t FRow = 0;
};

// 1:5 000 (2500 x 2000 m).
class TSMO_5 : public TSMO_2 {
  KUV_CLASS(TSMO_5)
public:
  double GetScale() override { return 5000; }
};

// 1:10 000 (5000 x 4000 m).
class TSMO_10 : public TSMO_5 {
  KUV_CLASS(TSMO_10)
public:
  double GetScale() override { return 10000; }
};

// 1:25 000 (12500 x 10000 m).
class TSMO_25 : public TSMO_5 {
  KUV_CLASS(TSMO_25)
public:
  double GetScale() override { return 25000; }
};

// 1:50 000 (25000 x 20000 m).
class TSMO_50 : public TSMO_10 {
  KUV_CLASS(TSMO_50)
public:
  double GetScale() override { return 50000; }
};

// The root of the hierarchy: the whole grid; its children are the 1:50 000
// sheets.
class TSMO : public TSMO_50 {
  KUV_CLASS(TSMO)
};

void RegisterSmoSheetClasses();

} // namespace kuv
