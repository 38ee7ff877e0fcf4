// The small colour picker of the DireD dialogs: sixteen panels, one for each palette colour.
#pragma once

#include "platform/gui/gui_controls.h"

#include <cstdint>

namespace kuv {

// A plain window that the DireD dialog forms create when the user clicks
// their colour field, show modally and free. A click on a panel chooses its
// palette code and closes the window with the OK result; the window has no
// other way to close. Without the windowing layer it has no window and
// showing it answers the cancel result, keeping the colour.
class TSimpleColordialog {
public:
  TSimpleColordialog();
  ~TSimpleColordialog();
  TSimpleColordialog(const TSimpleColordialog&) = delete;
  TSimpleColordialog& operator=(const TSimpleColordialog&) = delete;

  int32_t GetColor() const { return Fcolor; }
  void SetColor(int32_t value) { Fcolor = value; }
  // nil without the windowing layer.
  TGuiForm* Form() const { return FForm; }
  // Panel k (1 .. 16), nil outside.
  TGuiControl* Panel(int k) const;

  // Colours the panels from the palette and gives the focus to the panel of
  // the current code (none outside 0 .. 15); bound to the window's showing.
  void FormShow();
  // Shows the window modally through the user-interface service and answers
  // the modal result.
  int32_t ShowModal();
  // A panel's click: its caption becomes the colour and the window closes
  // with the OK result.
  void Panel1Click(TGuiControl* sender);

private:
  TGuiForm* FForm = nullptr; // owned; owns the panels
  TGuiControl* FPanels[16] = {};
  int32_t Fcolor = 0;
};

} // namespace kuv
