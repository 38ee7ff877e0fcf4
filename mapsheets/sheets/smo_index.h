// The SMO sheet index: the 1:50 000 sheets of the grid read from the sheet
// list, and the sheets and names of every scale by point and by name.
#pragma once

#include "mapsheets/sheets/smo_sheets.h"

#include <functional>
#include <string>

namespace kuv {

class TWCS;

// The position of a point within its 1:50 000 sheet: the 1:5 000 column
// and row (whole sheets from the east and north edges, 0..9), the 1:10 000
// pair (each lowered to even), the 1:2 000 number and the 1:25 000 number.
struct TSMOPosition {
  int Col5 = 0, Row5 = 0;
  int Col10 = 0, Row10 = 0;
  int Number2 = 0;
  int Number25 = 0;
};

// The root of the SMO hierarchy: its sub-spaces are the 1:50 000 sheets.
class TSMO : public TSMO_50 {
  KUV_CLASS(TSMO)
public:
  // Takes the world's S-JTSK (system 1) as the system of the sheet list.
  TSMO();

  TWCS* GetWCS() const { return FWCS; }
  TElement* CreateEnvelope() override { return this; }

  virtual TSMO_50* NewSMO_50() { return new TSMO_50; }
  virtual void Add_SMO_50(TSMO_50* aSMO_50) { AddSpace(aSMO_50); }
  // A 1:50 000 sheet at the grid column and row: S-JTSK Y from 25000 x aCol
  // and X from 20000 x aRow, in model coordinates; Col and Row stay 0.
  virtual TSMO_50* Add_SMO_50_ByName(int aCol, int aRow, const std::string& aAbbrev,
                                     const std::string& aName);
  virtual void Add_SMO_25(TSMO_25* aSMO_25) { AddSpace(aSMO_25); }

  // Reads a sheet list (MAPLSMO.TXT, Windows-1250): a heading line, then
  // one sheet a line in four fields placed as on the first data line.
  // Blank lines are skipped. A file that cannot be read raises EInOutError,
  // a column or row that is no integer EConvertError; the sheets read
  // before stay.
  void Create_SMO_50_ByScript(const std::string& aScript);
  void Add_SMO_5_ByAbbrev(int aCol, int aRow, const std::string& aAbbrev);
  void Add_SMO_10_ByAbbrev(int, int, const std::string&) {}
  void Add_SMO_2_ByAbbrev(int, int, const std::string&) {}

  // Command properties.
  void SetSMO50ByScript(const std::string& value) { Create_SMO_50_ByScript(value); }
  void SetAutoCreate50(bool value);
  void SetCreate10DetailByEntity(TEntity* value) { createDetailByEntity(value, false); }
  void SetCreate5DetailByEntity(TEntity* value) { createDetailByEntity(value, true); }

  // Sheets by point (model coordinates).
  TSMO_50* GetSMO_50(double x, double y);
  TSMO_25* GetSMO_25(double x, double y);
  TSMO_10* GetSMO_10(double x, double y);
  TSMO_5* GetSMO_5(double x, double y);
  // The 1:2 000 sheet below the point's 1:5 000 sheet, nil when not made.
  TSMO_2* GetSMO_2(double x, double y);
  TUserMapSpace* GeTUserMapSpace(double x, double y);
  // The sheet of a scale's series at the point (2000 ... 50000), for the
  // neighbours of the series.
  TMapSpace* GetSheetOfScale(double scale, double x, double y);

  // Names by point; empty outside every 1:50 000 sheet.
  std::string GetSMO_50Name(double x, double y);
  std::string GetSMO_25Name(double x, double y);
  std::string GetSMO_10Name(double x, double y);
  std::string GetSMO_5Name(double x, double y);
  std::string GetSMO_2Name(double x, double y);
  // "Není" outside every sheet.
  std::string GetSMO_50FullName(double x, double y);
  std::string GetSMO_25FullName(double x, double y);
  std::string GetSMO_10FullName(double x, double y);
  std::string GetSMO_5FullName(double x, double y);
  std::string GetSMO_2FullName(double x, double y);
  // The name or full name of a scale's series at the point.
  std::string GetNameOfScale(double scale, double x, double y, bool full);
  // All five outputs " " first; inside a sheet its name, the 1:25 000
  // number alone, the 1:10 000 and 1:5 000 names and " / " with the
  // 1:2 000 number.
  void GetSMONamesByCoord(double aX, double aY, std::string& aName50, std::string& aName25,
                          std::string& aName10, std::string& aName5, std::string& aName2);

  // Sheets by name: the first 1:50 000 sheet whose name equals aName, the
  // letters A to Z without regard to case; whose Zkratka equals aAbbrev.
  TSMO_50* Get_SMO_50_ByName(const std::string& aName);
  TSMO_50* Get_SMO_50_ByAbbrev(const std::string& aAbbrev);
  TSMO_50* Get_SMO_25_ByAbbrev(const std::string& aAbbrev) { return Get_SMO_50_ByAbbrev(aAbbrev); }
  TMapSpace* Get_SMO_25_ByName(const std::string&) { return nullptr; }
  TMapSpace* Get_SMO_10_ByName(const std::string&) { return nullptr; }
  TMapSpace* Get_SMO_10_ByAbbrev(const std::string&) { return nullptr; }
  TMapSpace* Get_SMO_5_ByName(const std::string&) { return nullptr; }
  TMapSpace* Get_SMO_5_ByAbbrev(const std::string&) { return nullptr; }
  TMapSpace* Get_SMO_2_ByName(const std::string&) { return nullptr; }
  TMapSpace* Get_SMO_2_ByAbbrev(const std::string&) { return nullptr; }

  // The position of the point within the 1:50 000 sheet that holds it.
  static TSMOPosition PositionInSheet(TSMO_50* sheet, double x, double y);

private:
  // The first 1:50 000 sheet, in column and row order, that matches.
  TSMO_50* firstSheet50(const std::function<bool(TSMO_50*)>& match);
  // Makes the 1:10 000 (and with five the 1:5 000) sheets the rectangle
  // entity touches, freeing those it does not.
  void createDetailByEntity(TEntity* value, bool five);
  // The 1:50 000 sheet at the point and the point's position in it.
  TSMO_50* sheetAndPosition(double x, double y, TSMOPosition& position);

  TWCS* FWCS = nullptr;
};

void RegisterSmoIndexClasses();

} // namespace kuv
