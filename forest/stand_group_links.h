// Linking the felling and user areas of a layer to the stand groups in which they lie.
#pragma once

#include "model/element_ref.h"
#include "model/tools.h"

namespace kuv {

// Each user or felling area of TEZ is given, as its _Skupina, the stand group of DET that its
// reference point hits; an area outside every group keeps its link. The layers are not owned.
class TFindDETforTEZ : public TTool {
  KUV_CLASS(TFindDETforTEZ)
public:
  void DoIt() override;

  TEntity* GetDET() const { return FDET.Get(); }
  void SetDET(TEntity* value) { FDET = value; }
  TEntity* GetTEZ() const { return FTEZ.Get(); }
  void SetTEZ(TEntity* value) { FTEZ = value; }

private:
  TElementRef<TEntity> FDET, FTEZ;
};

void RegisterStandGroupLinkClasses();

} // namespace kuv
