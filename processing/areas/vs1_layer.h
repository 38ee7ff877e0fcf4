// The hatch layer of the stands marked "VS 1" (a part numbered 1 in their name), built from the
// boundaries of those stands and of the hatched areas lying in them.
#pragma once

#include "model/element_ref.h"
#include "model/tools.h"

#include <string>

namespace kuv {

class TAreaCollection;
class TFindRectEntityInQTreeByXY;
class TGeometryElement;
class TPolyLineCollection;
class TRectEntityQTree;

// Stands of DETLayer with a name part numbered 1 (after BaseValue is taken
// off) and the hatched areas of SRFLayer in them give, through their
// rebuilt areas, new hatched areas (Barva 14) in Layer, whose hatch Tab1
// gives (0: none) and, in stands also numbered 2, Tab2.
class TCreate1VSLayer : public TTool {
  KUV_CLASS(TCreate1VSLayer)
public:
  void DoIt() override;
  void Prepare();
  void Find1VS();
  void PrepareQTree();
  void Find1VS_SRF();
  void PrepareSRFQTree();
  void FindLines();
  void MakeAreas();
  // Whether a part of the name is numbered 1; half tells a part numbered 2.
  bool VS1(const std::string& name, bool& half) const;

  TEntity* GetLayer() const { return FLayer; }
  void SetLayer(TEntity* value) { FLayer = value; }
  TEntity* GetDETLayer() const { return FDETLayer; }
  void SetDETLayer(TEntity* value) { FDETLayer = value; }
  TEntity* GetSRFLayer() const { return FSRFLayer; }
  void SetSRFLayer(TEntity* value) { FSRFLayer = value; }
  const std::string& GetComment() const { return FComment; }
  void SetComment(const std::string& value) { FComment = value; }
  TResultTool* GetTab1() const { return FTab1; }
  void SetTab1(TResultTool* value);
  TResultTool* GetTab2() const { return FTab2; }
  void SetTab2(TResultTool* value);
  bool GetOtherSRFYellow() const { return FOtherSRFYellow; }
  void SetOtherSRFYellow(bool value) { FOtherSRFYellow = value; }
  int32_t GetBaseValue() const { return FBaseValue; }
  void SetBaseValue(int32_t value) { FBaseValue = value; }

  TAreaCollection* GetL1() const { return FL1; }
  TAreaCollection* GetL12() const { return FL12; }
  TAreaCollection* GetL1_SRF() const { return FL1_SRF; }
  TAreaCollection* GetL12_SRF() const { return FL12_SRF; }
  TRectEntityQTree* GetL1QT() const { return FL1QT; }
  TRectEntityQTree* GetL1_SRFQT() const { return FL1_SRFQT; }
  TFindRectEntityInQTreeByXY* GetQTFinder();
  TPolyLineCollection* GetLines() const { return FLines; }
  TEntity* GetAreas() const { return FAreas; }

private:
  // The hatch number the tool gives for the element.
  static int32_t tabResult(TResultTool* tab, TElement* element);
  // A new hatched area on the area for the source (a stand or hatched area);
  // nil when Tab1 gives no hatch.
  TGeometryElement* newHatch(TElement* source, bool half, TElement* area);

  TElementRef<TEntity> FLayer;
  TElementRef<TEntity> FDETLayer;
  TElementRef<TEntity> FSRFLayer;
  std::string FComment;
  TElementRef<TResultTool> FTab1;
  TElementRef<TResultTool> FTab2;
  bool FOtherSRFYellow = false;
  int32_t FBaseValue = 0;
  TElementRef<TAreaCollection> FL1;
  TElementRef<TAreaCollection> FL12;
  TElementRef<TAreaCollection> FL1_SRF;
  TElementRef<TAreaCollection> FL12_SRF;
  TElementRef<TRectEntityQTree> FL1QT;
  TElementRef<TRectEntityQTree> FL1_SRFQT;
  TElementRef<TFindRectEntityInQTreeByXY> FQTFinder;
  TElementRef<TPolyLineCollection> FLines;
  TElementRef<TEntity> FAreas;
};

void RegisterVS1LayerClasses();

} // namespace kuv
