// The colour picker of the DireD dialogs.
#include "editing/color_dialog.h"

#include "platform/gui/gui_application.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/number_text.h"
#include "platform/ui_service.h"
#include "symbology/color_palette.h"

#include <string>

namespace kuv {

namespace {
// The panels are stacked without gaps, so the window is 75 wide and 16 * 18 = 288 high, and panel
// k starts at (k - 1) * 18.
constexpr int32_t panelWidth = 75;
constexpr int32_t panelHeight = 18;
} // namespace

TSimpleColordialog::TSimpleColordialog() {
  // Without the windowing layer FForm and every panel slot stay nil, which is why the methods
  // below test FForm before they touch a panel.
  if (!GuiRunning()) return;
  FForm = new TGuiForm;
  FForm->SetCaption("Barvy");
  FForm->SetBounds(FForm->GetLeft(), FForm->GetTop(), panelWidth, 16 * panelHeight);
  // Only a panel's click closes the window.
  FForm->OnCloseQuery = [] { return false; };
  FForm->OnShow = [this] { FormShow(); };
  for (int k = 1; k <= 16; ++k) {
    TGuiControl* panel = PlaceControl(new TGuiControl(TGuiControlKind::Panel), FForm, nullptr,
                                      "Panel" + std::to_string(k), 0, (k - 1) * panelHeight,
                                      panelWidth, panelHeight);
    // The caption is the palette code itself, 0 for the first panel and 15 for the last.
    // Panel1Click reads it back as the choice, so it must stay a plain number.
    panel->SetCaption(std::to_string(k - 1));
    TGuiRef<TGuiControl> ref(panel);
    SetOnControlClick(*panel, [this, ref] {
      if (TGuiControl* p = ref.Get()) Panel1Click(p);
    });
    FPanels[k - 1] = panel;
  }
}

TSimpleColordialog::~TSimpleColordialog() { delete FForm; }

TGuiControl* TSimpleColordialog::Panel(int k) const {
  return k >= 1 && k <= 16 ? FPanels[k - 1] : nullptr;
}

void TSimpleColordialog::FormShow() {
  if (!FForm) return;
  for (int k = 1; k <= 16; ++k)
    FPanels[k - 1]->SetColor(ColorCodeToColor(static_cast<int16_t>(k - 1)));
  if (Fcolor >= 0 && Fcolor <= 15) FPanels[Fcolor]->SetFocus();
}

int32_t TSimpleColordialog::ShowModal() {
  if (!FForm) return mrCancel;
  // The headless service shows nothing, so the panels are made ready here
  // as well as on showing.
  FormShow();
  return UI().ShowModal(FForm);
}

void TSimpleColordialog::Panel1Click(TGuiControl* sender) {
  if (!sender || !FForm) return;
  int32_t code = 0;
  // A caption that is no number leaves the colour unchanged, but the window still closes with OK.
  if (TryStrToInt32Text(sender->GetCaption(), code)) Fcolor = code;
  FForm->SetModalResult(mrOk);
}

} // namespace kuv
