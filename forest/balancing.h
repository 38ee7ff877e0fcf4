// Distributing the official area of each stand onto the area parts of its stand groups: shares in
// proportion to the geometric areas, rounded, and adding up exactly to the stand's official area.
#pragma once

#include "model/element_ref.h"
#include "model/tools.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

class TAreaElement;
class TRectEntity;
class Tgis_Porost;

// Runs over every stand of the forest model in Input. Stands without stand
// groups, stands whose geometric area is far from their official area, and
// stands whose official area cannot be spread (no geometric area to share it
// by) are gathered in OE.
class TVyrovnani_ZAK_DET : public TTool {
  KUV_CLASS(TVyrovnani_ZAK_DET)
public:
  void DoIt() override;
  // The whole stand at once.
  void ProcessPorost(Tgis_Porost* aPorost);
  // Each part of the stand's own geometry with the group parts lying in it.
  void ProcessPorostByGeometry(Tgis_Porost* aPorost);

  // The units with area problems, named "OE"; made on first use as a child
  // of the tool and its Output.
  TRectEntity* GetOE();

  const std::string& GetComment() const { return FComment; }
  void SetComment(const std::string& value) { FComment = value; }
  int32_t GetaDigit() const { return FaDigit; }
  void SetaDigit(int32_t value) { FaDigit = value; }
  bool GetFillVymeraByPlocha() const { return FFillVymeraByPlocha; }
  void SetFillVymeraByPlocha(bool value) { FFillVymeraByPlocha = value; }
  bool GetByGeometry() const { return FByGeometry; }
  void SetByGeometry(bool value) { FByGeometry = value; }

private:
  // The parts in descending order of area, at most six.
  using TLargestParts = std::vector<TAreaElement*>;
  double round(double value);
  void addToOE(TElement* element);
  // Shares the official area (ha) over the parts; false when the parts have
  // no area to share it by (their fixed areas are then left at 0).
  bool balance(const std::vector<TAreaElement*>& parts, double vymera);
  static void insertLargest(TLargestParts& list, TAreaElement* part);
  void distribute(const TLargestParts& list, double difference);

  TElementRef<TRectEntity> FOE;
  std::string FComment;
  int32_t FaDigit = 0;
  bool FFillVymeraByPlocha = false;
  bool FByGeometry = false;
};

void RegisterBalancingClasses();

} // namespace kuv
