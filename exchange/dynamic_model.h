// Models built from model scripts: the builder that loads each layer's data into interpret
// layers, the regrouping of a script folder by folder and the dynamic model that builds one
// folder's model at a time.
#pragma once

#include "model/tools.h"

#include <string>
#include <string_view>

namespace kuv {

class TEntity;
class TLayerScript;
class TModelScript;
class TRectEntity;
class TRegister;

// Sets a property line's value on an element when the name (without a leading "@") is one of
// its published data properties: read and written, no element reference, no event, no command.
// False (and nothing set) otherwise or when the value does not fit the property.
bool SetPublishedDataProperty(TElement* aElement, std::string_view aName,
                              const std::string& aValue);
// Whether an "ELEMENT" layer may create elements of the class: layer collections, features and
// interpret layers.
bool IsModelScriptElementClass(std::string_view aClassName);

// The event of each object a DireD block reader of the builder creates.
using TOnNewObjectEvent = void (*)(TObject* data, TElement* element);

// Builds the displayed model (a TRectEntity) from an expanded model script. Output, owned by
// the caller, is the given TRectEntity or a new one. Problems with single layers and paths go to
// the protocol, followed by one summary line; the build goes on.
class TModelByScriptCreator : public TTool {
  KUV_CLASS(TModelByScriptCreator)
public:
  void DoIt() override;

  double GetMinX() const { return FMinX; }
  void SetMinX(double v) { FMinX = v; }
  double GetMinY() const { return FMinY; }
  void SetMinY(double v) { FMinY = v; }
  double GetMaxX() const { return FMaxX; }
  void SetMaxX(double v) { FMaxX = v; }
  double GetMaxY() const { return FMaxY; }
  void SetMaxY(double v) { FMaxY = v; }
  void SetDeltaX(double v) {
    FMinX += v;
    FMaxX += v;
  }
  void SetDeltaY(double v) {
    FMinY += v;
    FMaxY += v;
  }
  void SetWidth(double v) { FMaxX = FMinX + v; }
  void SetHeight(double v) { FMaxY = FMinY + v; }
  double GetCenterX() const { return (FMinX + FMaxX) / 2; }
  double GetCenterY() const { return (FMinY + FMaxY) / 2; }
  bool GetCutLayer() const { return FCutLayer; }
  void SetCutLayer(bool v) { FCutLayer = v; }
  bool GetCompatibility30() const { return FCompatibility30; }
  void SetCompatibility30(bool v) { FCompatibility30 = v; }
  // The extent counts only when all four limits are non-zero.
  bool ExtentCounts() const { return FMinX != 0 && FMinY != 0 && FMaxX != 0 && FMaxY != 0; }
  // Problems met by the last DoIt.
  int GetErrorCount() const { return FErrors; }

  // Handed to the DireD block reader, which calls it for each object it creates.
  TMethod GetOnNewObject() const { return FOnNewObject; }
  void SetOnNewObject(const TMethod& value) { FOnNewObject = value; }

private:
  void buildLayer(TRectEntity* model, TLayerScript* layer);
  TElement* loadPath(const std::string& kind, const std::string& path, TLayerScript* layer);
  TElement* loadBlock(const std::string& kind, const std::string& path, TLayerScript* layer);
  TElement* loadShapefile(const std::string& kind, const std::string& path, TLayerScript* layer);
  TElement* loadProjectLayer(const std::string& path, TLayerScript* layer);
  TElement* createElement(TLayerScript* layer);
  void setLayerProperties(TElement* target, TLayerScript* layer);
  void report(const std::string& text);

  double FMinX = 0, FMinY = 0, FMaxX = 0, FMaxY = 0;
  bool FCutLayer = false;
  bool FCompatibility30 = false;
  int FErrors = 0;
  TMethod FOnNewObject;
};

// Regroups an expanded model script folder by folder into a TDynamicModel (Output, made when
// Output is empty): one model script per folder, one layer per path.
class TModelScriptToDynamicModel : public TTool {
  KUV_CLASS(TModelScriptToDynamicModel)
public:
  void DoIt() override;
};

// The models of many folders, one built at a time. Its children are the folders' model scripts;
// while Active, Get(i) builds the model of folder i (freeing the one built before) and answers
// it. Each dynamic model files the objects it imports in a register of its own, so that moving
// to another folder drops only its own registrations.
class TDynamicModel : public TOwnerEntity {
  KUV_CLASS(TDynamicModel)
public:
  ~TDynamicModel() override;
  TElement* Get(int index) override;

  TElement* GetActualModel() const { return FActualModel.Get(); }
  // Frees the model held (and the register of its imports), then keeps the new one.
  void SetActualModel(TElement* value);
  int32_t GetActualIndex() const { return FActualIndex; }
  void SetActualIndex(int32_t value);
  bool GetActive() const { return FActive; }
  void SetActive(bool value) { FActive = value; }
  TRegister* GetOwnRegister() const { return FRegister.Get(); }

private:
  TElementRef<TElement> FActualModel;
  TElementRef<TRegister> FRegister;
  int32_t FActualIndex = -1;
  bool FActive = false;
};

void RegisterDynamicModelClasses();

} // namespace kuv
