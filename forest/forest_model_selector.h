// The frame selector over the forest model: the unit of a given class under a point.
#pragma once

#include "editing/frame_tools.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace kuv {

class TGeometryElement;
class Tgis_ForestModel;
class Tgis_ForestUnit;
class Tgis_ItemsForestUnit;
class Tgis_LHC;
class Tgis_LS;
class Tgis_Oddeleni;
class Tgis_Dilec;
class Tgis_Porost;
class Tgis_PorostniSkupina;

// The first element of the class among the children of the object model's
// "Data", else among the children of its groups: the import leaves each
// file's models in a group of its own. Nil without either.
TElement* FindDataModel(const TClass& cls);

// Walks the model from the top, entering only units whose extent holds the
// point (units of the reference class always), and answers the first unit
// of FrameClass whose own geometry is hit; the unit of the reference class
// passed on the way is kept as ActualReferenceFrame. The result is Output
// (ActualFrame), a reference that the selector does not own. The model is
// found by FindInput when the selector is created. The chain of current
// units (ActualLHC ... ActualSkupina) is kept for scripts only: writing one
// level clears the levels below it, and a selection neither reads nor
// changes it.
class TForestModelSelector : public TFrameSelector {
  KUV_CLASS(TForestModelSelector)
public:
  TForestModelSelector();
  void DoIt() override;
  void FindInput() override;
  Tgis_ForestUnit* GetFrameByXY(Tgis_ItemsForestUnit* aUnit, double X, double Y);

  Tgis_ForestModel* GetForestModel() const { return FForestModel.Get(); }
  void SetForestModel(Tgis_ForestModel* value);
  const std::string& GetFrameClassName() const { return FFrameClassName; }
  void SetFrameClassName(const std::string& value);
  const std::string& GetReferenceFrameClassName() const { return FReferenceFrameClassName; }
  void SetReferenceFrameClassName(const std::string& value);
  const TClass* GetFrameClass() const { return FFrameClass; }
  void SetFrameClass(const TClass* value) { FFrameClass = value; }
  const TClass* GetReferenceFrameClass() const { return FReferenceFrameClass; }
  void SetReferenceFrameClass(const TClass* value) { FReferenceFrameClass = value; }
  Tgis_ForestUnit* GetActualFrame() const;
  void SetActualFrame(Tgis_ForestUnit* value);
  Tgis_ForestUnit* GetActualReferenceFrame() const { return FActualReferenceFrame.Get(); }
  void SetActualReferenceFrame(Tgis_ForestUnit* value);

  Tgis_LHC* GetActualLHC() const { return FLHC.Get(); }
  void SetActualLHC(Tgis_LHC* value);
  Tgis_LS* GetActualLS() const { return FLS.Get(); }
  void SetActualLS(Tgis_LS* value);
  Tgis_Oddeleni* GetActualOddeleni() const { return FOddeleni.Get(); }
  void SetActualOddeleni(Tgis_Oddeleni* value);
  Tgis_Dilec* GetActualDilec() const { return FDilec.Get(); }
  void SetActualDilec(Tgis_Dilec* value);
  Tgis_Porost* GetActualPorost() const { return FPorost.Get(); }
  void SetActualPorost(Tgis_Porost* value);
  Tgis_PorostniSkupina* GetActualSkupina() const { return FSkupina.Get(); }
  void SetActualSkupina(Tgis_PorostniSkupina* value);

private:
  // The walk reads the extents of many units at every point: it keeps them, in a tree that
  // follows the hierarchy, while no extent or element list changes (the quad tree keeps the
  // boxes of its entries the same way). A node holds a unit's sub-units in collection order.
  struct TUnitNode;
  struct TUnitBox {
    double minX, minY, maxX, maxY;
    TElement* unit;
    TGeometryElement* feature;        // the sub-unit when it has a geometry of its own; else nil
    Tgis_ItemsForestUnit* inner;      // the sub-unit as a unit with sub-units; nil when it is none
    std::unique_ptr<TUnitNode> below; // made when the walk first enters the sub-unit
  };
  struct TUnitNode {
    uint64_t at = UINT64_MAX; // the count of extent changes the node was read at
    const TClass* unitClass = nullptr;
    const TClass* itemClass = nullptr;
    bool noItems = true;
    std::vector<TUnitBox> boxes;
  };
  // The node of aUnit read again when anything changed since it was read.
  void refresh(Tgis_ItemsForestUnit* aUnit, TUnitNode& node);
  Tgis_ForestUnit* walk(Tgis_ItemsForestUnit* aUnit, TUnitNode& node, double X, double Y);
  void keepReferenceFrame(Tgis_ForestUnit* unit);
  // The found unit as Output.
  void keepOutput(Tgis_ForestUnit* unit);

  // The nodes of the units a walk started at; emptied between walks after a change.
  std::unordered_map<const Tgis_ItemsForestUnit*, TUnitNode> FRoots;
  uint64_t FRootsAt = UINT64_MAX;
  TElementRef<Tgis_ForestModel> FForestModel;
  TElementRef<Tgis_ForestUnit> FActualReferenceFrame;
  TElementRef<Tgis_LHC> FLHC;
  TElementRef<Tgis_LS> FLS;
  TElementRef<Tgis_Oddeleni> FOddeleni;
  TElementRef<Tgis_Dilec> FDilec;
  TElementRef<Tgis_Porost> FPorost;
  TElementRef<Tgis_PorostniSkupina> FSkupina;
  std::string FFrameClassName, FReferenceFrameClassName;
  const TClass* FFrameClass = nullptr;
  const TClass* FReferenceFrameClass = nullptr;
};

void RegisterForestModelSelectorClasses();

} // namespace kuv
