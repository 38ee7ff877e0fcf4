// The raster placement editor: rasters of one layer added, selected, recoloured, deleted, read
// from a folder and shifted by two points.
#pragma once

#include "editing/graphic_editor.h"

#include <cstdint>
#include <string>

namespace kuv {

class TRaster;

class TRasterManipulator : public TGraphicEditor {
  KUV_CLASS(TRasterManipulator)
public:
  TDevice* GetAuxDevice() const { return GetDevice(); }
  void SetAuxDevice(TDevice* value) { SetDevice(value); }
  std::string GetRasterLayerName() const { return FRasterLayerName; }
  void SetRasterLayerName(const std::string& value) { FRasterLayerName = value; }
  std::string GetDirectory() const { return FDirectory; }
  void SetDirectory(const std::string& value) { FDirectory = value; }
  void SetRastersForDevice(bool value);
  void SetRastersForDeviceDirectory(const std::string& value);

  void HandleMessage(TNelpaMessage*& message, bool& handled) override;
  void RegisterCursors() override;
  void On_tm_MouseDown(TNelpaMessage*&, bool&) override {}
  void On_tm_MouseUp(TNelpaMessage*& message, bool& handled) override;
  void On_Activate() override;
  void XORDraw() override;

  // Posts message 77 with the file name to the editor itself; true.
  bool AddRasterFile(const std::string& fileName);
  void FreeAllRasters();
  // Frees the layer's element of that name; true when found.
  bool FreeRaster(const std::string& name);
  // Moves the selected raster by the vector from the first shift point to the second, writing it
  // under a new name.
  void DoShift();
  // Replaces the layer's rasters by the georeferenced rasters of Directory.
  void ReadRastersForDevice();
  void on_tm_DropFile(TNelpaMessage*& message, bool& handled);

  int32_t GetSelStatus() const { return FSelStatus; }
  void SetSelStatus(int32_t value);
  int32_t GetDropRastersCount() const { return FDropRastersCount; }
  double FX1 = 0, FY1 = 0, FX2 = 0, FY2 = 0;

private:
  TEntity* layer();

  std::string FRasterLayerName;
  int32_t FDropRastersCount = 0;
  std::string FDirectory;
  int32_t FSelStatus = 0;
};

// The file name a shift writes: "shcit1_" and "shcit_" take turns, any
// other name gets "shcit_" in front; the extension becomes ".cit".
std::string ShiftedRasterName(const std::string& fileName);

void RegisterRasterManipulatorClasses();

} // namespace kuv
