// The links of the forest units to the parcel groups they lie on, made by position: stand groups
// of a stand-group area layer and stands of a stand area layer, with the units that find no group
// or lie in several groups gathered in error lists.
#pragma once

#include "model/element_ref.h"
#include "model/tools.h"

#include <cstdint>
#include <string>

namespace kuv {

class TEntity;
class TOwnerEntity;
class Tgis_ParcelModel;

// Links every stand group of DetLayer to the parcel group under the
// reference point of its first area piece that lies in one. Output is the
// error list with the units that have a piece outside every group and the
// units lying in more than one group; Error counts both kinds of events.
class TCheckForestParcelDetailConnection : public TTool {
  KUV_CLASS(TCheckForestParcelDetailConnection)
public:
  void DoIt() override;

  TEntity* GetDetLayer() const { return FDetLayer.Get(); }
  void SetDetLayer(TEntity* value) { FDetLayer = value; }
  Tgis_ParcelModel* GetParcelModel() const;
  void SetParcelModel(Tgis_ParcelModel* value);
  bool GetSilentMode() const { return FSilentMode; }
  void SetSilentMode(bool value) { FSilentMode = value; }

protected:
  // The texts and the unit class of one kind of check.
  struct TKind {
    const char* NoLayer;
    const char* ErrorList;
    const char* MissingList;
    const char* MultipleList;
    const char* MultipleProgress;
    const char* MultipleClosing;
    bool Stands;
  };
  void Run(TEntity* layer, const TKind& kind);

  TElementRef<TEntity> FDetLayer;
  TElementRef<TElement> FParcelModel;
  bool FSilentMode = false;
};

// The same for the stands of ZAKLayer; it always shows its closing message
// and leaves Error as it was.
class TCHeckForestParcelZAKConnection : public TCheckForestParcelDetailConnection {
  KUV_CLASS(TCHeckForestParcelZAKConnection)
public:
  void DoIt() override;

  TEntity* GetZAKLayer() const { return FZAKLayer.Get(); }
  void SetZAKLayer(TEntity* value) { FZAKLayer = value; }

private:
  TElementRef<TEntity> FZAKLayer;
};

void RegisterForestParcelConnectionClasses();

} // namespace kuv
