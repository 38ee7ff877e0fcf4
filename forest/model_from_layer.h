// The base of the model builders: a data model (layer list) becomes a model script, the layers
// are read into a scratch entity and their features go into target layers, their attribute
// values copied on the way by transfer lists.
#pragma once

#include "model/element_ref.h"
#include "model/tools.h"

#include <string>

namespace kuv {

class TGeometryElement;
class TStringListElement;

class TCreateModelFromLayer : public TTool {
  KUV_CLASS(TCreateModelFromLayer)
public:
  // Reads the layers and builds the model; the progress run it starts ends with it.
  void DoIt() override;

  // The three steps; builders replace CreateModel.
  virtual void CreateModelScript();
  virtual void ReadData();
  virtual void CreateModel();

  // Moves the features of one layer kind into the target, applying the transfer list (or, per
  // feature group, the list of that group in aGroupTransfer).
  void CreateSimpleModel(TEntity* aSource, TEntity* aTarget, bool aNoTransfer,
                         TStringListElement* aTransfer, bool aNoGroupTransfer,
                         TEntity* aGroupTransfer);
  // The list in aTransfer named aValue (ignoring case); nil when there is none.
  static TStringListElement* GetGroupTransferModel(TEntity* aTransfer, const std::string& aValue);
  // The collection that is the first child of the data's layer aKind, when
  // that layer is a non-empty entity whose first child is of the collection
  // class; nil otherwise.
  static TEntity* LayerCollection(TEntity* aData, const char* aKind,
                                  const TClass& aCollectionClass);
  // Writes a value read from outside into a feature: a published property
  // takes only plain data (never an element reference, event or command);
  // other names go to the attribute set when the feature has one, else the
  // value is dropped.
  static void WriteFeatureValue(TGeometryElement* aFeature, const std::string& aName,
                                const std::string& aValue);
  // Frees the register of imported objects unless a feature of a target layer is filed in it;
  // a kept register is reported once (message 8). True when it was freed.
  bool FreeRegister();

  const std::string& GetComment() const { return FComment; }
  void SetComment(const std::string& value) { FComment = value; }
  const std::string& GetDirectory() const { return FDirectory; }
  void SetDirectory(const std::string& value) { FDirectory = value; }
  TStringListElement* GetDataModel() const;
  void SetDataModel(TStringListElement* value);
  TEntity* GetLinesLayer() const { return FLinesLayer.Get(); }
  void SetLinesLayer(TEntity* value) { FLinesLayer = value; }
  TEntity* GetAreasLayer() const { return FAreasLayer.Get(); }
  void SetAreasLayer(TEntity* value) { FAreasLayer = value; }
  TEntity* GetPointsLayer() const { return FPointsLayer.Get(); }
  void SetPointsLayer(TEntity* value) { FPointsLayer = value; }
  TEntity* GetTextsLayer() const { return FTextsLayer.Get(); }
  void SetTextsLayer(TEntity* value) { FTextsLayer = value; }

  // The transfer lists, made as children on first access.
  TStringListElement* GetTransferModel();
  TStringListElement* GetAreaTransferModel();
  TStringListElement* GetLineTransferModel();
  TStringListElement* GetPointTransferModel();
  TStringListElement* GetAreaGroupTransferModel();
  TStringListElement* GetLineGroupTransferModel();
  TStringListElement* GetPointGroupTransferModel();
  // True when the list does not exist or is empty; never makes the list.
  bool GetNoTransferModel() const;
  bool GetNoAreaTransferModel() const;
  bool GetNoLineTransferModel() const;
  bool GetNoPointTransferModel() const;
  bool GetNoAreaGroupTransferModel() const;
  bool GetNoLineGroupTransferModel() const;
  bool GetNoPointGroupTransferModel() const;

  bool GetFreeRegisterIfPossible() const { return FFreeRegisterIfPossible; }
  void SetFreeRegisterIfPossible(bool value) { FFreeRegisterIfPossible = value; }
  bool GetUseRectFilter() const { return FUseRectFilter; }
  void SetUseRectFilter(bool value) { FUseRectFilter = value; }
  double GetFilterMinX() const { return FFilterMinX; }
  void SetFilterMinX(double value) { FFilterMinX = value; }
  double GetFilterMinY() const { return FFilterMinY; }
  void SetFilterMinY(double value) { FFilterMinY = value; }
  double GetFilterMaxX() const { return FFilterMaxX; }
  void SetFilterMaxX(double value) { FFilterMaxX = value; }
  double GetFilterMaxY() const { return FFilterMaxY; }
  void SetFilterMaxY(double value) { FFilterMaxY = value; }

  // The error collection "Errors", made as a child on first access.
  TOwnerEntity* GetErrs();

  // Owned: replacing either frees the previous one.
  TEntity* GetModelScript() const { return FModelScript.Get(); }
  void SetModelScript(TEntity* value);
  TEntity* GetData() const { return FData.Get(); }
  void SetData(TEntity* value);

protected:
  void ForgetChild(TElement* child) override;
  // The text of every message: Comment + ": " + aText.
  std::string MessageText(const std::string& aText) const;

private:
  TStringListElement* ownList(TElementRef<TStringListElement>& field, const char* name);
  void replaceOwned(TElementRef<TEntity>& field, TEntity* value);
  // One layer kind of CreateModel; false when the layer was there but had no target.
  bool transferLayer(const char* aKind, const TClass& aCollectionClass, TEntity* aTarget,
                     const char* aNoTargetText, const TElementRef<TStringListElement>& aTransfer,
                     const TElementRef<TStringListElement>& aGroupTransfer);
  void transferFeature(TGeometryElement* aFeature, TStringListElement* aList);

  std::string FComment;
  std::string FDirectory;
  TElementRef<TStringListElement> FDataModel;
  TElementRef<TEntity> FLinesLayer, FAreasLayer, FPointsLayer, FTextsLayer;
  TElementRef<TStringListElement> FTransferModel, FAreaTransferModel, FLineTransferModel,
      FPointTransferModel, FAreaGroupTransferModel, FLineGroupTransferModel,
      FPointGroupTransferModel;
  TElementRef<TOwnerEntity> FErrs;
  TElementRef<TEntity> FModelScript, FData;
  int FLayersPresent = 0;
  bool FFreeRegisterIfPossible = false;
  bool FUseRectFilter = false;
  double FFilterMinX = 0, FFilterMinY = 0, FFilterMaxX = 0, FFilterMaxY = 0;
};

void RegisterModelFromLayerClasses();

} // namespace kuv
