// Script library: the printable page size of the framework printer.
#include "library/printer_tools.h"

#include "drawing/framework_printer.h"
#include "drawing/print_device.h"
#include "geometry/coordinates.h"
#include "model/string_utils.h"
#include "platform/graphics/bitmap.h"

namespace kuv {

KUV_IMPLEMENT_CLASS(TPrinterInfo, TTool, "t_PexPro1") {}

std::string TPrinterInfo::NumberToPropertyName(int32_t) { return "Output"; }

void TPrinterInfo::DoIt() {
  if (!GetOutput()) SetOutput(new T2DCoordinate);
  auto* size = As<T2DCoordinate>(GetOutput());
  if (!size) return;
  TPrinter& printer = FrameworkPrinter();
  // The probe job goes into a file, never to paper.
  printer.SetFileName(ExpandProgramPath("0.prn"));
  auto* device = new TPrintDevice;
  size->SetX(device->GetRealWidth());
  size->SetY(device->GetRealHeight());
  try {
    printer.Abort();
  } catch (...) {
    delete device;
    throw;
  }
  delete device;
}

} // namespace kuv
