// The check of paired point signs: a first sign (Presnost 10) followed by a second (Presnost 11)
// that faces it, optionally both pointing into one stand group or into areas of equal attributes.
#pragma once

#include "processing/checks/geometric_checks.h"

#include <string>
#include <vector>

namespace kuv {

class TFindRectEntityInQTreeByXY;
class TForestModelSelector;
class TGeometry;

// Walks Points in order; the signs of Druh PulsluGroup must pair up. The
// kind of a fault is Error (1 role, 2 odd sign, 3 not facing, 4 other stand
// group or other attributes) and the error element's name.
class TCheck_PULSLU_Pairs : public TCheckSpaceEntity {
  KUV_CLASS(TCheck_PULSLU_Pairs)
public:
  void DoIt() override;
  std::string GetErrorMsg() override;

  // Whether the second sign faces the first (see the probe direction).
  static bool Facing(TGeometry* first, TGeometry* second);
  // The point 2 units from the sign in the direction of its angle + pi/2.
  static void ProbePoint(TGeometry* sign, double& x, double& y);

  TEntity* GetPoints() const { return FPoints; }
  void SetPoints(TEntity* value) { FPoints = value; }
  const std::string& GetComment() const { return FComment; }
  void SetComment(const std::string& value) { FComment = value; }
  int32_t GetPulsluGroup() const { return FPulsluGroup; }
  void SetPulsluGroup(int32_t value) { FPulsluGroup = value; }
  bool GetCheckForest() const { return FCheckForest; }
  void SetCheckForest(bool value) { FCheckForest = value; }
  bool GetByProperties() const { return FByProperties; }
  void SetByProperties(bool value) { FByProperties = value; }
  TEntity* GetByPropertiesLevel() const { return FByPropertiesLevel; }
  void SetByPropertiesLevel(TEntity* value) { FByPropertiesLevel = value; }
  const std::string& GetByPropertiesList() const { return FByPropertiesList; }
  void SetByPropertiesList(const std::string& value) { FByPropertiesList = value; }
  const std::string& GetByPropertiesComment() const { return FByPropertiesComment; }
  void SetByPropertiesComment(const std::string& value) { FByPropertiesComment = value; }
  const std::string& GetByPropertiesMissingComment() const { return FByPropertiesMissingComment; }
  void SetByPropertiesMissingComment(const std::string& value) {
    FByPropertiesMissingComment = value;
  }

private:
  void fault(TElement* sign, int kind);
  void examinePair(TElement* first, TElement* second);
  // The description of the area at the sign's probe point; false when none.
  bool describe(TElement* sign, std::string& description);

  TElementRef<TEntity> FPoints;
  std::string FComment;
  int32_t FPulsluGroup = 0;
  bool FCheckForest = false;
  bool FByProperties = false;
  TElementRef<TEntity> FByPropertiesLevel;
  std::string FByPropertiesList;
  std::string FByPropertiesComment;
  std::string FByPropertiesMissingComment;
  std::string FDescription1;
  std::string FDescription2;
  std::vector<std::string> FNames;
  TElementRef<TForestModelSelector> FSelector;
  TElementRef<TFindRectEntityInQTreeByXY> FFinder;
  int FFaults = 0;
};

void RegisterPairedSignCheckClasses();

} // namespace kuv
