// The SMO sheet series from 1:50 000 down to 1:2 000. Columns of the grid
// are counted from a sheet's east edge westward and rows from its north
// edge southward, as the S-JTSK axes run.
#pragma once

#include "mapsheets/sheets/map_space.h"

#include <cstdint>
#include <string>

namespace kuv {

// A sheet 1:2 000 (1250 x 1000 m) and the base of the coarser series; Col
// and Row place it within its parent.
class TSMO_2 : public TMapSpace {
  KUV_CLASS(TSMO_2)
public:
  double GetScale() override { return 2000; }
  static TSMO_2* Create_SMO_10() { return nullptr; }

  TMapSpace* GetTopMapSpace() override;
  TMapSpace* GetBottomMapSpace() override;
  TMapSpace* GetLeftMapSpace() override;
  TMapSpace* GetRightMapSpace() override;
  std::string GetTopMSName() override;
  std::string GetBottomMSName() override;
  std::string GetLeftMSName() override;
  std::string GetRightMSName() override;
  std::string GetTopMSFullName() override;
  std::string GetBottomMSFullName() override;
  std::string GetLeftMSFullName() override;
  std::string GetRightMSFullName() override;
  // The ColRowText of the 1:5 000 sheet above it, " / " and Cislo.
  std::string GetColRowText() override;

  int32_t GetCol() const { return FCol; }
  void SetCol(int32_t value) { FCol = value; }
  int32_t GetRow() const { return FRow; }
  void SetRow(int32_t value) { FRow = value; }

  // Record: the map space's, then Col and Row as 32-bit little-endian integers.
  void Load(TValueReader& reader, TEntity* index) override;
  void Save(TValueWriter& writer) override;

protected:
  // The neighbour of the same series (by the scale) one sheet size away,
  // dx and dy in sheet sizes, as the index finds it at that point.
  TMapSpace* neighbour(int dx, int dy);
  std::string neighbourName(int dx, int dy, bool full);
  // The detail sheet of the matrix with that Col and Row, or nil.
  TSMO_2* findByColRow(int aCol, int aRow);
  // The base copy with Col and Row.
  TSMO_2* copyWithColRow();
  void saveColRow(TValueWriter& writer);
  void loadColRow(TValueReader& reader);

  int32_t FCol = 0;
  int32_t FRow = 0;
};

// 1:5 000 (2500 x 2000 m); its detail is 2 x 2 sheets 1:2 000.
class TSMO_5 : public TSMO_2 {
  KUV_CLASS(TSMO_5)
public:
  double GetScale() override { return 5000; }
  virtual TSMO_2* Create_SMO_2() { return new TSMO_2; }
  TSMO_2* Get_SMO_2_ByCR(int aCol, int aRow) { return findByColRow(aCol, aRow); }
  TSMO_2* Add_SMO_2_ByCR(int aCol, int aRow);
  void MakeDetail() override;
  std::string GetColRowText() override;
  // A copy with Col and Row, its detail made, named " ".
  TMapSpace* GetSelfCopyWithDetail() override;

  // Record: the 1:2 000 sheet's, then Col and Row once more.
  void Load(TValueReader& reader, TEntity* index) override;
  void Save(TValueWriter& writer) override;
};

// 1:10 000 (5000 x 4000 m); its detail is 2 x 2 sheets 1:5 000.
class TSMO_10 : public TSMO_5 {
  KUV_CLASS(TSMO_10)
public:
  double GetScale() override { return 10000; }
  virtual TSMO_5* NewSMO_5() { return new TSMO_5; }
  TSMO_5* Get_SMO_5_ByCR(int aCol, int aRow);
  // Placed in the west half for an odd aCol, the south half for an odd aRow.
  TSMO_5* Add_SMO_5_ByCR(int aCol, int aRow);
  void MakeDetail() override;
};

// 1:25 000 (12500 x 10000 m): a quarter of a 1:50 000 sheet, whose 5 x 5
// sheets 1:5 000 it shares with the 1:10 000 sheets (Make5Detail).
class TSMO_25 : public TSMO_5 {
  KUV_CLASS(TSMO_25)
public:
  double GetScale() override { return 25000; }
  virtual void Make5Detail();
  std::string GetColRowText() override;
  TMapSpace* GetSelfCopyWithDetail() override;
};

// 1:50 000 (25000 x 20000 m): 5 x 5 sheets 1:10 000 in its matrix and 4
// sheets 1:25 000 as direct children.
class TSMO_50 : public TSMO_10 {
  KUV_CLASS(TSMO_50)
public:
  double GetScale() override { return 50000; }
  virtual TSMO_10* NewSMO_10() { return new TSMO_10; }
  virtual TSMO_25* NewSMO_25() { return new TSMO_25; }
  virtual void Make10Detail();
  virtual void Make25Detail();
  virtual TMapSpace* GetSelfCopyWithDetail10();
  virtual TMapSpace* GetSelfCopyWithDetail25();

  // The 1:10 000 sheet that holds the 1:5 000 position.
  TSMO_10* Get_SMO_10_ByCR(int aCol, int aRow);
  TSMO_5* Get_SMO_5_ByCR(int aCol, int aRow);
  TSMO_10* Add_SMO_10_ByCR(int aCol, int aRow);
  TSMO_5* Add_SMO_5_ByCR(int aCol, int aRow);
  void Add_SMO_10(TSMO_10* aSMO_10) { AddSpace(aSMO_10); }
  TSMO_25* Get_SMO_25_ByCR(int aCol, int aRow);
  TSMO_25* Add_SMO_25_ByCR(int aCol, int aRow);
  TSMO_25* Add_SMO_25_ByNo(int aNo);
  // A direct child: appended to no children, else put first.
  void Add_SMO_25(TSMO_25* aSMO_25);
  void MakeDetail() override;
  std::string GetColRowText() override { return {}; }
  // The number of the 1:25 000 sheet that holds the 1:5 000 position.
  static int Number25ByCR(int aCol, int aRow);
};

void RegisterSmoSheetClasses();

} // namespace kuv
