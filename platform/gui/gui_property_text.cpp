// Properties as text and the widget that fills a control.
#include "platform/gui/gui_property_text.h"

#include "platform/gui/gui_controls.h"

#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <climits>
#include <stdexcept>

namespace kuv {

namespace {
// Converts property values to and from text, and puts one toolkit widget into a control's panel.
// FillGuiControl marks that widget with the dynamic property named here, and GuiFillingWidget
// finds it again by the mark among the panel's direct children.
const char* const kFillsProperty = "kuvFills";
} // namespace

bool GuiSameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The casts matter: std::tolower is undefined for negative values, which a plain char
           // above 127 can be.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string GuiBoolText(bool value) { return value ? "True" : "False"; }

bool GuiTextBool(const std::string& text) {
  if (GuiSameText(text, "True") || text == "1") return true;
  if (GuiSameText(text, "False") || text == "0") return false;
  throw std::invalid_argument("not a Boolean: " + text);
}

int32_t GuiTextInt(const std::string& text) {
  size_t used = 0;
  const long long v = std::stoll(text, &used, 0);
  // Comparing the characters used refuses trailing text: "12a" uses 2 of 3. The range is checked
  // before the cast narrows the value.
  if (used != text.size() || v < INT32_MIN || v > INT32_MAX)
    throw std::invalid_argument("not an integer: " + text);
  return static_cast<int32_t>(v);
}

void FillGuiControl(TGuiControl& panel, void* widget) {
  auto* layout = new QVBoxLayout(static_cast<QWidget*>(panel.NativeWidget()));
  layout->setContentsMargins(0, 0, 0, 0);
  // Adding to the layout makes the panel's widget the parent.
  layout->addWidget(static_cast<QWidget*>(widget));
  static_cast<QWidget*>(widget)->setProperty(kFillsProperty, true);
}

void* GuiFillingWidget(const TGuiControl& panel) {
  auto* w = static_cast<QWidget*>(panel.NativeWidget());
  for (QWidget* child : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (child->property(kFillsProperty).toBool()) return child;
  return nullptr;
}

} // namespace kuv
