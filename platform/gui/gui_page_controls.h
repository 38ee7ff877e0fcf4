// Tab sheets that exist before a page control takes them, as script-built pages need.
#pragma once

#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_layout_controls.h"

#include <cstdint>
#include <string>

namespace kuv {

class TGuiPageControl;

// A page made on its own (it belongs to whoever made it) and put into a
// page control later, as that control's last tab. Once in, the page control
// owns it and frees it with itself; freeing the sheet takes its tab away.
// The caption is the tab's text.
class TGuiTabSheet : public TGuiControl {
public:
  TGuiTabSheet();

  // Puts the sheet into the page control as its last tab; nullptr, or a
  // second call, changes nothing.
  void SetPageControl(TGuiPageControl* pages);
  TGuiPageControl* GetPageControl() const { return FPages.Get(); }
  // The sheet's place among the tabs (-1 outside a page control).
  int32_t GetPageIndex() const;
  // Sets the caption and the tab's text.
  void SetSheetCaption(const std::string& value);

protected:
  bool GetOwnProperty(std::string_view name, std::string& value) const override;
  bool SetOwnProperty(std::string_view name, const std::string& value) override;

private:
  TGuiRef<TGuiPageControl> FPages;
};

} // namespace kuv
