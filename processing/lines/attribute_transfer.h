// Transfer of property values from the features of a source layer to the target features that
// lie on them.
#pragma once

#include "model/technologies.h"

#include <string>

namespace kuv {

class TFindRectEntityInQTreeByXY;
class TRectEntityQTree;
class TStringListElement;

// For every feature of TargetLevel, the source feature hit at its reference
// point (a line's label point) within Tolerance gives its values: each entry
// of TransferModel names a source property (the entry's name) and the target
// property it goes to (its value). LCount counts the targets that got values.
class TTransferLineAttributes : public TTool {
  KUV_CLASS(TTransferLineAttributes)
public:
  void DoIt() override;

  TEntity* GetSourceLevel() const { return FSourceLevel; }
  void SetSourceLevel(TEntity* value) { FSourceLevel = value; }
  TEntity* GetTargetLevel() const { return FTargetLevel; }
  void SetTargetLevel(TEntity* value) { FTargetLevel = value; }
  double GetTolerance() const { return FTolerance; }
  void SetTolerance(double value) { FTolerance = value; }
  bool GetSilentMode() const { return FSilentMode; }
  void SetSilentMode(bool value) { FSilentMode = value; }
  // Made empty on first access, as a child.
  TStringListElement* GetTransferModel();
  TRectEntityQTree* GetSourceQT() const { return FSourceQT; }
  // Frees the present tree and adopts the given one as a child.
  void SetSourceQT(TRectEntityQTree* value);
  // Made on first access, as a child.
  TFindRectEntityInQTreeByXY* GetQTFinder();
  bool GetNoTransferModel() const;
  int32_t GetLCount() const { return FLCount; }
  void SetLCount(int32_t value) { FLCount = value; }

protected:
  void ForgetChild(TElement* child) override;

private:
  void PrepareQTree();
  void fail(const std::string& message);

  TElementRef<TEntity> FSourceLevel;
  TElementRef<TEntity> FTargetLevel;
  double FTolerance = 0;
  bool FSilentMode = false;
  TElementRef<TStringListElement> FTransferModel;
  TElementRef<TRectEntityQTree> FSourceQT;
  TElementRef<TFindRectEntityInQTreeByXY> FQTFinder;
  int32_t FLCount = 0;
};

void RegisterAttributeTransferClasses();

} // namespace kuv
