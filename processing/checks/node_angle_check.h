// The check of sharp angles between neighbouring lines at the nodes of a line network.
#pragma once

#include "processing/checks/geometric_checks.h"

#include <string>

namespace kuv {

class TEntity;

// A layer check: one DoIt finds every node of Lines and records, for each
// pair of neighbouring branches (by angle, the last with the first), an
// angle below MinValue (0 becomes 0.1) at the node, on the first line of the
// pair, named with the angle. Each run leaves its node list and a carrier
// feature (the check's Input) as children of the check until it is freed.
class TCheck_LIN_NodeAngles : public TCheckSpaceEntitySingleValue {
  KUV_CLASS(TCheck_LIN_NodeAngles)
public:
  void DoIt() override;

  TEntity* GetLines() const { return FLines; }
  void SetLines(TEntity* value) { FLines = value; }
  const std::string& GetComment() const { return FComment; }
  void SetComment(const std::string& value) { FComment = value; }

private:
  TElementRef<TEntity> FLines;
  std::string FComment;
};

void RegisterNodeAngleCheckClasses();

} // namespace kuv
