// The map registration record.
#pragma once

#include "model/elements.h"

namespace kuv {

// A data record of a map registration: eight stored values and no
// behaviour; scripts and stored files create and fill it by class name.
class TTamrel_MapRegElement : public TOwnerEntity {
  KUV_CLASS(TTamrel_MapRegElement)
public:
  std::string FMapID, FMapName, FMapDir, FSubject, FProject, Fuser;
  int32_t FPlocha = 0, Fcf = 0;
};

void RegisterTamrelClasses();

} // namespace kuv
