// Printing what a renderer draws: one job from a window (TPrint), and jobs that scripts open,
// page and close themselves (TDynamicPrint).
#pragma once

#include "model/element_ref.h"
#include "model/tools.h"

#include <string>

namespace kuv {

class TDevice;
class TInterpret;
class TPrintDevice;

// Prints one job through the renderer given as Input: its device is
// swapped for a print device while it prints, a desktop goes page by page
// through the print dialog, a multi-page desktop sheet by sheet, anything
// else in one pass. Reports through message boxes only.
class TPrint : public TTool {
  KUV_CLASS(TPrint)
public:
  void DoIt() override;
  virtual void PrintDesktop();
  virtual void PrintMultiPageDesktop();

  TDevice* GetBackupDevice() const { return FBackupDevice.Get(); }
  void SetBackupDevice(TDevice* value);
  TInterpret* GetInterpret() const { return FInterpret.Get(); }
  void SetInterpret(TInterpret* value);
  const std::string& GetFileName() const { return FFileName; }
  void SetFileName(const std::string& value) { FFileName = value; }
  bool GetSilentMode() const { return FSilentMode; }
  void SetSilentMode(bool value) { FSilentMode = value; }
  const std::string& GetTitle() const { return FTitle; }
  void SetTitle(const std::string& value) { FTitle = value; }

protected:
  TElementRef<TDevice> FBackupDevice;
  TElementRef<TInterpret> FInterpret;
  std::string FFileName;
  bool FSilentMode = false;
  std::string FTitle;

private:
  TElementRef<TPrintDevice> FPrintDevice;
};

// Prints renderers into a job that a script opens (BeginDoc), pages
// (NewPage) and closes (EndDoc). Error after DoIt: 0 printed, 1 Input is
// no renderer, 2 the renderer has no device, 3 no job is open, 4 the
// renderer failed, 5 the print device could not be set up or restored.
class TDynamicPrint : public TTool {
  KUV_CLASS(TDynamicPrint)
public:
  void DoIt() override;
  virtual void PrintDesktop(TPrintDevice* PrintDevice);

  TInterpret* GetInterpret() const;
  void SetInterpret(TInterpret* value);
  bool GetTiled() const { return FTiled; }
  void SetTiled(bool value) { FTiled = value; }
  bool GetFitToPage() const { return FFitToPage; }
  void SetFitToPage(bool value) { FFitToPage = value; }
  void SetBeginDoc(bool value);
  void SetEndDoc(bool value);
  void SetNewPage(bool value);

protected:
  bool FTiled = false;
  TElementRef<TDevice> FBackupDevice;
  bool FFitToPage = false;
};

void RegisterPrintJobClasses();

} // namespace kuv
