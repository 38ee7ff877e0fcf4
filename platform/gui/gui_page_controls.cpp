// Tab sheets put into a page control's tabs over the toolkit's tab widget.
#include "platform/gui/gui_page_controls.h"

#include "platform/gui/gui_layout_controls.h"
#include "platform/gui/gui_property_text.h"

#include <QTabWidget>

namespace kuv {

namespace {

// Makes a panel the page of a tab in a page control's QTabWidget. The tab widget is looked up at
// each use as a direct child of the page control's native widget, so the sheet keeps only its
// reference to the page control, FPages. Until SetPageControl has succeeded, the index is -1 and a
// new caption changes the sheet alone.
QTabWidget* tabsOf(const TGuiPageControl* pages) {
  auto* panel = pages ? static_cast<QWidget*>(pages->NativeWidget()) : nullptr;
  return panel ? panel->findChild<QTabWidget*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

TGuiTabSheet::TGuiTabSheet() : TGuiControl(TGuiControlKind::Panel) {}

void TGuiTabSheet::SetPageControl(TGuiPageControl* pages) {
  // If no tab widget is found, owner and FPages stay as they were, so a later call can still
  // succeed.
  if (!pages || FPages.Get()) return;
  QTabWidget* tabs = tabsOf(pages);
  if (!tabs) return;
  SetOwner(pages);
  FPages = pages;
  tabs->addTab(static_cast<QWidget*>(NativeWidget()), QString::fromStdString(GetCaption()));
}

int32_t TGuiTabSheet::GetPageIndex() const {
  QTabWidget* tabs = tabsOf(FPages.Get());
  return tabs ? tabs->indexOf(static_cast<QWidget*>(NativeWidget())) : -1;
}

void TGuiTabSheet::SetSheetCaption(const std::string& value) {
  SetCaption(value);
  if (QTabWidget* tabs = tabsOf(FPages.Get())) {
    const int index = tabs->indexOf(static_cast<QWidget*>(NativeWidget()));
    if (index >= 0) tabs->setTabText(index, QString::fromStdString(value));
  }
}

bool TGuiTabSheet::GetOwnProperty(std::string_view name, std::string& value) const {
  if (!GuiSameText(name, "PageIndex")) return false;
  value = std::to_string(GetPageIndex());
  return true;
}

bool TGuiTabSheet::SetOwnProperty(std::string_view name, const std::string& value) {
  if (!GuiSameText(name, "Caption")) return false;
  SetSheetCaption(value);
  return true;
}

} // namespace kuv
