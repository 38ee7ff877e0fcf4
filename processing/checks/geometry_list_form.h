// The geometry list window: a small window on top that lists the elements of an entity (the
// error elements of a check, say) and fits the map window to the one chosen.
#pragma once

#include "drawing/nelpa_form.h"
#include "editing/graphic_form.h"
#include "shell/form_tool.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kuv {

class TGuiControl;
class TGuiListView;

// The list window's form, 212 x 332 at the screen centre and on top: the
// list above, and below it a panel (57 high, hidden until a button tool is
// set) with the two buttons. Each entry carries its element by handle, so an
// element freed meanwhile reads nil: choosing its entry does nothing.
class TGeometryList_Form : public TNELPAForm {
public:
  TGeometryList_Form();
  ~TGeometryList_Form() override;

  TEntity* GetLayer() const;
  // Keeps the entity and lists its children anew.
  void SetLayer(TEntity* value);
  TGraphicForm* GetGraphicForm() const;
  void SetGraphicForm(TGraphicForm* value);
  const std::string& GetItemText() const { return FItemText; }
  void SetItemText(const std::string& value) { FItemText = value; }
  TTool* GetB1Tool() const;
  // Nil is ignored; a tool names the button and shows it.
  void SetB1Tool(TTool* value);
  TTool* GetB2Tool() const;
  void SetB2Tool(TTool* value);
  // Shows the panel when a button tool is set.
  void CheckTools();

  // The events of the window.
  bool FormCloseQuery();
  void ListSelectItem(int32_t index, bool selected);
  void b_1Click();
  void b_2Click();

  // The controls; nil without the windowing layer.
  TGuiListView* List() const;
  TGuiControl* Panel() const;
  TGuiControl* b_1() const;
  TGuiControl* b_2() const;

private:
  struct TControls;
  void setButtonTool(TElementRef<TTool>& field, TGuiControl* button, TTool* value);
  void runButtonTool(TTool* tool);

  std::unique_ptr<TControls> FControls;
  TElementRef<TEntity> FLayer;
  TElementRef<TGraphicForm> FGraphicForm;
  TElementRef<TTool> FB1Tool;
  TElementRef<TTool> FB2Tool;
  std::string FItemText;
};

// The form tool of the list window: Input is the listed entity (the tool
// becomes one of its owners), GraphicForm the map window to fit, Text the
// text after each entry's number, B1Tool and B2Tool the tools behind the
// buttons. DoIt shows the window; closing it posts message 2 to the tool.
class TGeometryListForm : public TFormTool {
  KUV_CLASS(TGeometryListForm)
public:
  TGeometryListForm();

  void CreateForm() override;
  void SetInput(TElement* element) override;
  void DoIt() override;

  TGeometryList_Form* GetListForm() const;
  TGraphicForm* GetGraphicForm() const;
  void SetGraphicForm(TGraphicForm* value);
  const std::string& GetText() const { return FText; }
  void SetText(const std::string& value);
  TTool* GetB1Tool() const;
  void SetB1Tool(TTool* value);
  TTool* GetB2Tool() const;
  void SetB2Tool(TTool* value);

private:
  TElementRef<TGraphicForm> FGraphicForm;
  TElementRef<TTool> FB1Tool;
  TElementRef<TTool> FB2Tool;
  std::string FText;
};

void RegisterGeometryListFormClasses();

} // namespace kuv
