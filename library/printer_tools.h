// Script library: the printable page size of the framework printer.
#pragma once

#include "model/tools.h"

#include <cstdint>
#include <string>

namespace kuv {

// Output: a plane coordinate (made when there is none) with X the printable
// width and Y the printable height of the chosen printer's page, in metres.
// A probe job into the file "0.prn" of the root folder finds them and is
// aborted. An Output of any other class ends the tool.
class TPrinterInfo : public TTool {
  KUV_CLASS(TPrinterInfo)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
};

} // namespace kuv
