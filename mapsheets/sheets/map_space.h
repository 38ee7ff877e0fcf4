// A map space: one map sheet, a rectangle of the model at a map scale with
// its detail sheets as sub-spaces, and the user-defined sheet.
#pragma once

#include "mapsheets/sheets/space_tree.h"

#include <cstdint>
#include <string>

namespace kuv {

class TSMO;

// The base of the sheet series. Its element name is the sheet name; Cislo
// is its number within its parent sheet and Zkratka (at most 4 characters)
// the abbreviation of its series' 1:50 000 sheet. The base has no scale (0;
// writes ignored), no neighbours and no detail.
class TMapSpace : public TSpaceTree {
  KUV_CLASS(TMapSpace)
public:
  virtual double GetPageWidth();
  virtual double GetPageHeight();
  virtual double GetScale() { return 0; }
  virtual void SetScale(double) {}
  virtual TMapSpace* GetTopMapSpace() { return nullptr; }
  virtual TMapSpace* GetBottomMapSpace() { return nullptr; }
  virtual TMapSpace* GetLeftMapSpace() { return nullptr; }
  virtual TMapSpace* GetRightMapSpace() { return nullptr; }
  virtual std::string GetTopMSName() { return {}; }
  virtual std::string GetBottomMSName() { return {}; }
  virtual std::string GetLeftMSName() { return {}; }
  virtual std::string GetRightMSName() { return {}; }
  virtual std::string GetTopMSFullName() { return {}; }
  virtual std::string GetBottomMSFullName() { return {}; }
  virtual std::string GetLeftMSFullName() { return {}; }
  virtual std::string GetRightMSFullName() { return {}; }
  // The sheet itself when it is a TSMO, else the first one up its owners.
  virtual TSMO* GetSMO();
  // A new sheet of the same class, extent, name, abbreviation and number,
  // with its detail made; the caller owns it. Not a published property: the
  // store's walks read every element property, and each read makes a copy.
  virtual TMapSpace* GetSelfCopyWithDetail();
  // The name of the 1:50 000 sheet that holds it (or that it is), two
  // blanks and ColRowText; empty without such a sheet.
  virtual std::string GetFullName();
  virtual std::string GetColRowText() { return {}; }
  virtual void MakeDetail() {}

  std::string GetJmeno() const { return GetName(); }
  void SetJmeno(const std::string& value) { SetName(value); }
  int32_t GetCislo() const { return FCislo; }
  void SetCislo(int32_t value) { FCislo = value; }
  const std::string& GetZkratka() const { return FZkratka; }
  // Keeps the first 4 characters.
  void SetZkratka(const std::string& value);
  bool GetSelected() const { return FSelected; }
  void SetSelected(bool value) { FSelected = value; }

  // Record: the space tree's, then Cislo, Zkratka, Selected and the scale
  // (read through SetScale).
  void Load(TValueReader& reader, TEntity* index) override;
  void Save(TValueWriter& writer) override;

protected:
  // The copy of the base rule before its detail is made.
  TMapSpace* copyWithoutDetail();

  int32_t FCislo = 0;
  std::string FZkratka;
  bool FSelected = false;
};

// A sheet of any extent and scale that a user defines.
class TUserMapSpace : public TMapSpace {
  KUV_CLASS(TUserMapSpace)
public:
  double GetScale() override { return FScale; }
  void SetScale(double value) override { FScale = value; }

private:
  double FScale = 0;
};

void RegisterMapSpaceClasses();

} // namespace kuv
