// The line dialogs of the polyline editors: the simple one with OK and Storno, and the full one
// with the line's length, vertex count, snapping switches and the result buttons 1 to 9.
#pragma once

#include "model/element_ref.h"
#include "shell/nelpa_dialog.h"

#include <cstdint>
#include <functional>
#include <string>

namespace kuv {

class TGuiControl;
class TPointLineSnapTool;

// The line dialog with the standard form (OK answers 1, Storno 2). An
// editor sets its properties by name, runs DoIt and reads Result. The snap
// tool is a reference: the dialog shows and changes its switches but does
// not own it.
class TSimpleLineDialog : public TNelpaDialog {
  KUV_CLASS(TSimpleLineDialog)
public:
  TSimpleLineDialog() = default;

  TPointLineSnapTool* GetSnapTool() const { return FSnapTool; }
  void SetSnapTool(TPointLineSnapTool* value);
  bool GetFreeToDelete() const { return FFreeToDelete; }
  virtual void SetFreeToDelete(bool value);
  bool GetFreeToChangeGeometry() const { return FFreeToChangeGeometry; }
  virtual void SetFreeToChangeGeometry(bool value);
  bool GetAllowSwapDirection() const { return FAllowSwapDirection; }
  virtual void SetAllowSwapDirection(bool value);

protected:
  explicit TSimpleLineDialog(TNoForm) : TNelpaDialog(TNoForm{}) {}

  TElementRef<TPointLineSnapTool> FSnapTool;
  bool FFreeToDelete = false;
  bool FFreeToChangeGeometry = false;
  bool FAllowSwapDirection = false;
};

// The form of TLineDialog: the length and vertex count, the snapping
// section and the buttons of the result codes. Without the windowing layer
// it has no controls.
class TLineDialog_Form : public TNelpaDialog_Form {
public:
  TLineDialog_Form();

  TGuiControl* l_length() const { return Fl_length.Get(); }
  TGuiControl* l_Count() const { return Fl_Count.Get(); }
  TGuiControl* SnapPanel() const { return FSnapPanel.Get(); }
  TGuiControl* cb_SnapToLine() const { return Fcb_SnapToLine.Get(); }
  TGuiControl* cb_SnapToLinePoint() const { return Fcb_SnapToLinePoint.Get(); }
  TGuiControl* cb_SnapToLineBody() const { return Fcb_SnapToLineBody.Get(); }
  TGuiControl* ed_SnapDistance() const { return Fed_SnapDistance.Get(); }
  TGuiControl* b_DeleteLine() const { return Fb_DeleteLine.Get(); }
  TGuiControl* b_DeletePoint() const { return Fb_DeletePoint.Get(); }
  TGuiControl* b_Close() const { return Fb_Close.Get(); }
  TGuiControl* b_Continue() const { return Fb_Continue.Get(); }
  TGuiControl* b_CreateCopy() const { return Fb_CreateCopy.Get(); }
  TGuiControl* BitBtn1() const { return FBitBtn1.Get(); }
  TGuiControl* b_Swap() const { return Fb_Swap.Get(); }

  // The three snapping controls below the master switch follow its check.
  void EnableSnapControls();

private:
  TGuiRef<TGuiControl> Fl_length, Fl_Count, FSnapPanel, Fcb_SnapToLine, Fcb_SnapToLinePoint,
      Fcb_SnapToLineBody, Fed_SnapDistance, Fb_DeleteLine, Fb_DeletePoint, Fb_Close, Fb_Continue,
      Fb_CreateCopy, FBitBtn1, Fb_Swap;
};

// The hook through which an embedding host replaces the window: it gets the
// line's figures and the snapping switches and answers the result code.
// Arguments: Karto, Length, CoordCount, Snap, SnapToLine, SnapToLinePoint,
// SnapToLineBody, SnapDistance, DruhyList, Druh, Barva, Znacka, Presnost, aresult.
using TOnUserLineDialogEvent = std::function<void(
    bool karto, double length, int32_t coordCount, bool& snap, bool& snapToLine,
    bool& snapToLinePoint, bool& snapToLineBody, double& snapDistance, const std::string& druhyList,
    int32_t& druh, int32_t& barva, int32_t& znacka, int32_t& presnost, int32_t& aresult)>;

// The full line dialog. DoIt fills the form from the polyline that Input is
// (or that a feature in Input holds), shows it modally (or calls the hook)
// and writes the snapping switches back to the snap tool, whatever the
// answer. An Input that is no polyline and no feature of one does nothing.
class TLineDialog : public TSimpleLineDialog {
  KUV_CLASS(TLineDialog)
public:
  TLineDialog();

  void DoIt() override;
  void CreateForm() override;
  void SetFreeToDelete(bool value) override;
  void SetFreeToChangeGeometry(bool value) override;
  void SetAllowSwapDirection(bool value) override;

  TLineDialog_Form* GetForm() const;
  const TOnUserLineDialogEvent& GetOnUserLineDialog() const { return FOnUserLineDialog; }
  void SetOnUserLineDialog(TOnUserLineDialogEvent value) { FOnUserLineDialog = std::move(value); }

protected:
  explicit TLineDialog(TNoForm) : TSimpleLineDialog(TNoForm{}) {}

  TOnUserLineDialogEvent FOnUserLineDialog;
};

// The length as the dialog shows it: three decimals, "Neni co měřit" for 0.
std::string LineDialogLengthText(double length);

// Registers TSimpleLineDialog and TLineDialog (idempotent).
void RegisterLineDialogClasses();

} // namespace kuv
