// Checks of the recorded values of features: parcel parts whose parcel lies in several parcel
// groups, and DireD features whose colour or symbol disagrees with their kind.
#pragma once

#include "processing/checks/geometric_checks.h"

#include <string>

namespace kuv {

class TDiredDruhCollection;
class Tgis_ParcelaCast;

// Walks the parcel parts of ARE_PAR and marks every part of a parcel whose
// parts lie in different parcel groups. A parcel examined once (in
// SolvedParc, which holds it for the check's life) is passed over, so a
// second run of the same check finds nothing new. Input is set by DoIt.
class TCHeckPARDuplication : public TCheckTool {
  KUV_CLASS(TCHeckPARDuplication)
public:
  void DoIt() override;
  std::string GetErrorMsg() override;

  TEntity* GetARE_PAR() const { return FARE_PAR; }
  void SetARE_PAR(TEntity* value) { FARE_PAR = value; }
  // The Input when it is a parcel part, else nil.
  Tgis_ParcelaCast* GetParC() const;
  // The parcels already examined, made on first access as a child.
  TOwnerEntity* GetSolvedParc();

private:
  void examine(Tgis_ParcelaCast* part);

  TElementRef<TEntity> FARE_PAR;
  TElementRef<TOwnerEntity> FSolvedParc;
};

// Walks Layer and reports every feature whose kind is not in Druhy, or
// whose colour or symbol differs from its kind's. The error elements lie
// at X, Y, which the check never moves.
class TCheck_Druhy : public TCheckSpaceEntity {
  KUV_CLASS(TCheck_Druhy)
public:
  void DoIt() override;
  std::string GetErrorMsg() override { return FMessage; }

  TEntity* GetLayer() const { return FLayer; }
  void SetLayer(TEntity* value) { FLayer = value; }
  TElement* GetDruhy() const { return FDruhy; }
  void SetDruhy(TElement* value) { FDruhy = value; }
  const std::string& GetComment() const { return FComment; }
  void SetComment(const std::string& value) { FComment = value; }
  const std::string& GetDruhPropertyName() const { return FDruhPropertyName; }
  void SetDruhPropertyName(const std::string& value) { FDruhPropertyName = value; }
  const std::string& GetBarvaPropertyName() const { return FBarvaPropertyName; }
  void SetBarvaPropertyName(const std::string& value) { FBarvaPropertyName = value; }
  const std::string& GetZnackaPropertyName() const { return FZnackaPropertyName; }
  void SetZnackaPropertyName(const std::string& value) { FZnackaPropertyName = value; }

private:
  void examine(TDiredDruhCollection* kinds);

  TElementRef<TEntity> FLayer;
  TElementRef<TElement> FDruhy;
  std::string FComment;
  std::string FDruhPropertyName;
  std::string FBarvaPropertyName;
  std::string FZnackaPropertyName;
  std::string FMessage;
};

void RegisterRecordCheckClasses();

} // namespace kuv
