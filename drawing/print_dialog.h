// The print dialog: the form that sets up the sheets of a printed desktop and shows the job's
// progress, and the tool behind it with the preview of the sheets.
#pragma once

#include "drawing/interactive_tool.h"
#include "drawing/nelpa_form.h"
#include "model/element_ref.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kuv {

class TBitmap;
class TGuiControl;
class TGuiForm;
class TGuiImage;
class TDesktop;
class TGuiTimer;
class TPrintDevice;
class TPrintDialogTool;
class TPrintPages;

// The state of one control of the print dialog. The form keeps its
// controls' state itself, so that it works the same with and without a
// window.
struct TPrnDlgControl {
  std::string Caption;
  std::string Hint;
  std::string Text;
  bool Enabled = true;
  bool Visible = true;
  // A toggle button pressed, a radio button selected.
  bool Down = false;
};

// The form of the print dialog. Its requests go to its tool as the
// messages 200 to 204; during printing it shows the start and the elapsed
// time and closes when the framework printer's job has ended.
class TPrnDlg : public TNELPAForm {
public:
  TPrnDlg();
  ~TPrnDlg() override;

  TPrnDlgControl b_FitToPage, b_CenterPage, b_CutMark, b_RasterLines;
  TPrnDlgControl Label1, ed_Scale, Label2, ed_Overlap;
  TPrnDlgControl OKBtn, CancelBtn, HelpBtn;
  TPrnDlgControl Label3, lbStart, lbTime;
  TPrnDlgControl g_Pages, r_AllPages, r_Pages, ed_Pages;

  // The preview picture of the image control.
  TBitmap* ImageBitmap() const { return FImage.get(); }
  // Shows the preview picture as it is now (nothing without a window).
  void ShowPreview();
  // The control that has the focus ("" for none).
  const std::string& FocusedControl() const { return FFocused; }

  bool GetSilentMode() const { return FSilentMode; }
  void SetSilentMode(bool value);
  TTool* GetDialogTool() const { return FDialogTool.Get(); }
  void SetDialogTool(TTool* value) { FDialogTool = value; }
  bool GetTheEnd() const { return TheEnd; }
  void SetTheEnd(bool value) { TheEnd = value; }
  double GetStart() const { return Start; }
  void SetStart(double value) { Start = value; }

  bool GetVisible() const { return FVisible; }
  void SetVisible(bool value);
  // Shows the form in its modal loop through the user-interface service;
  // answers the modal result.
  int32_t ShowModal();
  int32_t GetModalResult() const { return FModalResult; }
  // Closes the form (FormClose runs once).
  void Close();

  bool GetTimerEnabled() const { return FTimerEnabled; }
  void SetTimerEnabled(bool value);

  // Shows the controls' state in the window's widgets (nothing without a
  // window).
  void Refresh();

  // The form shown modally at present (the innermost one); nil otherwise.
  static TPrnDlg* ModalForm();

  // Events.
  void FormCreate();
  void FormShow();
  void FormClose();
  void ed_ScaleExit();
  void ed_OverlapExit();
  void b_FitToPageClick();
  void b_CenterPageClick();
  void b_RasterLinesClick();
  void OKBtnClick();
  void CancelBtnClick();
  void r_AllPagesClick();
  void r_PagesClick();
  void TimerTimer();
  void HelpBtnClick();

private:
  void post(int32_t number);
  void enableInput(bool value);
  // Without a window the timer's ticks ride on the message queue.
  void scheduleTick();
  // The window's widgets of the controls.
  void buildWindow(TGuiForm* window);
  void pullFromWindow();

  bool FSilentMode = false;
  TElementRef<TTool> FDialogTool;
  bool TheEnd = false;
  double Start = 0;

  std::unique_ptr<TBitmap> FImage;
  // The window's image control showing FImage (owned by the window).
  TGuiImage* FImageView = nullptr;
  std::unique_ptr<TGuiTimer> FTimer;
  bool FTimerEnabled = false;
  bool FTickPending = false;
  bool FVisible = false;
  bool FClosed = false;
  int32_t FModalResult = 0;
  std::string FFocused;
  std::vector<std::pair<TPrnDlgControl*, TGuiControl*>> FWidgets;
  // Cleared when the form goes, so that a pending tick finds nothing.
  std::shared_ptr<TPrnDlg*> FSelf;
};

// The tool behind the print dialog: the preview scene of the desktop and
// its sheets (a TPrintPages on the print device), the ini switch
// PRINT/RasterizeLinesByNelpa, and the form's requests.
class TPrintDialogTool : public TInteractiveTool {
  KUV_CLASS(TPrintDialogTool)
public:
  TPrintDialogTool();
  ~TPrintDialogTool() override;

  TPrintDevice* GetPrintDevice() const { return FPrintDevice.Get(); }
  void SetPrintDevice(TPrintDevice* value);
  TPrnDlg* GetForm() const { return Form; }
  virtual bool GetVisible();
  virtual void SetVisible(bool value);
  // Nil without a print device; made (and made the Output) on first read.
  TPrintPages* GetPrintPages();
  void SetPrintPages(TPrintPages* value);
  double GetScale();
  void SetScale(double value);
  TDesktop* GetDesktop() const { return FDeskTop.Get(); }
  void SetDesktop(TDesktop* value);
  void PutStartTime(double aTime);
  void PutPageNo(const std::string& aStr);
  bool GetMultiPage() const { return FMultiPage; }
  void SetMultiPage(bool value) { FMultiPage = value; }
  bool GetSilentMode() const { return FSilentMode; }
  void SetSilentMode(bool value) { FSilentMode = value; }
  const std::string& GetFileName() const { return FFileName; }
  void SetFileName(const std::string& value) { FFileName = value; }

  void SetInput(TElement* element) override;
  void DoIt() override;
  void HandleMessage(TNelpaMessage*& message, bool& handled) override;
  void on_tm_QuitTask(TNelpaMessage*& message, bool& handled) override;
  void On_tm_Review(TNelpaMessage*& message, bool& handled) override;

  virtual void on_tm_FitToPage(TNelpaMessage*& message, bool& handled);
  virtual void on_tm_PrintScaleChanged(TNelpaMessage*& message, bool& handled);
  virtual void on_tm_PrintOverlapChanged(TNelpaMessage*& message, bool& handled);
  virtual void on_tm_CenterPage(TNelpaMessage*& message, bool& handled);
  virtual void on_tm_RasterLines(TNelpaMessage*& message, bool& handled);

  void Show() { SetVisible(true); }

protected:
  virtual void CreateForm();
  virtual void CreateDevice();
  virtual void BindBitmap();
  virtual void CreateInterpret();
  virtual void SetInterpretDevice();

private:
  // Recomputes the preview scene's extent and asks for a redraw.
  void review();
  // Frees the form and the preview scene.
  void dropScene();

  bool FMultiPage = false;
  bool FSilentMode = false;
  std::string FFileName;
  TPrnDlg* Form = nullptr; // owned
  TElementRef<TPrintDevice> FPrintDevice;
  TElementRef<TPrintPages> FPrintPages;
  TElementRef<TDesktop> FDeskTop;
  // The preview scene, the tool's own input.
  TElementRef<TDesktop> FScene;
};

// The system's printer set-up dialog (setupOnly) or print dialog, through
// the user-interface service, starting from the printer the framework
// printer follows. When the user confirms, the choice is kept and the
// framework printer follows it (at once, or when its job has ended).
// False when the user cancelled.
bool ExecutePrinterDialog(bool setupOnly);

// The switch PRINT/RasterizeLinesByNelpa of the main tool's ini file:
// false when there is no main tool or it names no ini file.
bool ReadRasterizeLinesByNelpa();
// Writes the switch; nothing without the main tool's ini file.
void WriteRasterizeLinesByNelpa(bool value);

} // namespace kuv
