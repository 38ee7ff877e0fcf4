// Tools of the parcel layers and parcel groups: the line tests (a parcel-group border, a line of
// the parcel layer), the cleaning of a parcel layer, the colouring and renumbering of groups,
// and the searches for islands, areas bounded by lines of one accuracy and multi-part areas.
#pragma once

#include "model/element_ref.h"
#include "model/tools.h"

#include <cstdint>
#include <string>

namespace kuv {

class TEntity;
class TRectEntity;
class Tgis_ParcelaCast;

// Result false when the line (Input, a polyline) borders parcel groups: it
// has a part on one side only, or parts of different areas or group
// numbers on its two sides. With UseParZar only parts whose ParZar is set
// count. True for anything that is no polyline.
class THraniceSKPTestTool : public TBooleanTool {
  KUV_CLASS(THraniceSKPTestTool)
public:
  void DoIt() override;
  bool GetUseParZar() const { return FUseParZar; }
  void SetUseParZar(bool value) { FUseParZar = value; }

private:
  bool FUseParZar = false;
};

// Result false when a DireD line of the line (Input) lies in a layer named
// "LIN_PAR".
class TPolyLineISFromPARTool : public TBooleanTool {
  KUV_CLASS(TPolyLineISFromPARTool)
public:
  void DoIt() override;
};

// Frees the parcels of AreasEntity whose Barva is AreaColor, then the DireD
// lines at the end of LinesEntity whose geometry no area uses.
class TTestTool : public TTool {
  KUV_CLASS(TTestTool)
public:
  void DoIt() override;
  TEntity* GetAreasEntity() const { return FAreasEntity.Get(); }
  void SetAreasEntity(TEntity* value) { FAreasEntity = value; }
  TEntity* GetLinesEntity() const { return FLinesEntity.Get(); }
  void SetLinesEntity(TEntity* value) { FLinesEntity = value; }
  int32_t GetAreaColor() const { return FAreaColor; }
  void SetAreaColor(int32_t value) { FAreaColor = value; }

private:
  // Progress and message pump of the two walks.
  void step(int index, int last, const char* what, int count);

  TElementRef<TEntity> FAreasEntity, FLinesEntity;
  int32_t FAreaColor = 0;
};

// Colours the groups of each cadastral area alike: 1, 2, ..., 12, 14, 1, ...
class TSetPSKColorByKatastr : public TTool {
  KUV_CLASS(TSetPSKColorByKatastr)
public:
  void DoIt() override;
  TElement* GetParcelModel() const { return FParcelModel.Get(); }
  void SetParcelModel(TElement* value) { FParcelModel = value; }

private:
  TElementRef<TElement> FParcelModel;
};

// Frees the empty groups of each area, numbers the others 1, 2, ... in list
// order (groups numbered 0 keep 0) and puts the last group 0 first.
class TRenumberSkupinyParcel : public TTool {
  KUV_CLASS(TRenumberSkupinyParcel)
public:
  void DoIt() override;
  TElement* GetParcelModel() const { return FParcelModel.Get(); }
  void SetParcelModel(TElement* value) { FParcelModel = value; }

private:
  TElementRef<TElement> FParcelModel;
};

// The output list of a search (OE): a rectangle entity made on first use
// under the search's name, owned by the tool and its Output, kept across
// runs.
class TSearchList {
public:
  TRectEntity* Get(TTool* tool, const std::string& name);
  // Frees the previous list; the new one is named, adopted and made Output.
  void Set(TTool* tool, const std::string& name, TRectEntity* value);
  void Forget(TElement* child);

private:
  TElementRef<TRectEntity> FList;
};

// Clears ParZar of small islands of parts: a part below MinArea (square
// metres; 0 means 50) together with the parts reachable across lines that
// are no group borders, when all of them together stay below MinArea.
class TFindParcelyNoParZar : public TTool {
  KUV_CLASS(TFindParcelyNoParZar)
public:
  void DoIt() override;
  void TestParcast(Tgis_ParcelaCast* part);
  bool IsIslandArea(Tgis_ParcelaCast* part);
  TEntity* GetParcely() const;
  TRectEntity* GetOE() { return FOE.Get(this, "PARZAR-"); }
  void SetOE(TRectEntity* value) { FOE.Set(this, "PARZAR-", value); }

  bool GetTest() const { return FTest; }
  void SetTest(bool value) { FTest = value; }
  double GetMinArea() const { return FMinArea; }
  void SetMinArea(double value) { FMinArea = value; }
  const std::string& GetComment() const { return FComment; }
  void SetComment(const std::string& value) { FComment = value; }

protected:
  void ForgetChild(TElement* child) override;

private:
  TSearchList FOE;
  bool FTest = false;
  double FMinArea = 0;
  std::string FComment;
};

// Lists the area features of Areas one of whose lines is a DireD line of
// Lines with the accuracy code Presnost.
class TFindAreasWithLinePresnost : public TTool {
  KUV_CLASS(TFindAreasWithLinePresnost)
public:
  void DoIt() override;
  TRectEntity* GetOE() { return FOE.Get(this, "ATR_PUV " + std::to_string(FPresnost)); }
  TEntity* GetAreas() const { return FAreas.Get(); }
  void SetAreas(TEntity* value) { FAreas = value; }
  TEntity* GetLines() const { return FLines.Get(); }
  void SetLines(TEntity* value) { FLines = value; }
  int32_t GetPresnost() const { return FPresnost; }
  void SetPresnost(int32_t value) { FPresnost = value; }
  const std::string& GetComment() const { return FComment; }
  void SetComment(const std::string& value) { FComment = value; }

protected:
  void ForgetChild(TElement* child) override;

private:
  TSearchList FOE;
  TElementRef<TEntity> FAreas, FLines;
  int32_t FPresnost = 0;
  std::string FComment;
};

// Lists the features of Input drawn as a multi-part area of more than one area.
class TFindMultiAreas : public TTool {
  KUV_CLASS(TFindMultiAreas)
public:
  void DoIt() override;
  TRectEntity* GetOE() { return FOE.Get(this, "Multi-Areas "); }
  const std::string& GetComment() const { return FComment; }
  void SetComment(const std::string& value) { FComment = value; }

protected:
  void ForgetChild(TElement* child) override;

private:
  TSearchList FOE;
  std::string FComment;
};

void RegisterParcelToolsClasses();

} // namespace kuv
