// The condition filter: a table of property values (a row of cells that must all hold, rows of
// which any may hold) turned into a layer condition, and the layer built from it.
#pragma once

#include "model/element_ref.h"
#include "model/tools.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

class TConditionFilterDialog;
class TGuiControl;
class TGuiForm;
class TGuiMenu;
class TGuiStringGrid;
class TOwnerEntity;
class TStringListElement;

// The filter's window: the grid SG (a header row of property names, one
// row per alternative), the bars "AND" above it and "OR" to its left, OK
// and Storno below. Enter or Down on the last row appends an empty row.
class TConditionFilterForm {
public:
  TConditionFilterForm();
  ~TConditionFilterForm();
  TConditionFilterForm(const TConditionFilterForm&) = delete;
  TConditionFilterForm& operator=(const TConditionFilterForm&) = delete;

  TGuiForm* Window() const { return FWindow; }
  TGuiStringGrid* SG() const { return FGrid; }
  TGuiControl* b_OK() const { return FOK; }
  TGuiControl* b_Storno() const { return FStorno; }
  TGuiControl* ToolBar() const { return FToolBar; }
  TGuiMenu* PopupMenu() const { return FPopup; }
  TConditionFilterDialog* Tool() const { return FTool.Get(); }
  void SetTool(TConditionFilterDialog* tool) { FTool = tool; }
  bool GetModified() const { return FModified; }
  void SetModified(bool value) { FModified = value; }

  // A key pressed while the window has the focus.
  void KeyDown(uint16_t key);

private:
  TElementRef<TConditionFilterDialog> FTool;
  TGuiForm* FWindow = nullptr; // owned; owns the controls and the menu
  TGuiStringGrid* FGrid = nullptr;
  TGuiControl *FOK = nullptr, *FStorno = nullptr, *FToolBar = nullptr;
  TGuiMenu* FPopup = nullptr;
  bool FModified = false;
};

// The script tool. FilterProperties names the columns (comma-separated);
// the table and the window's geometry are kept in "ConditionFilter.nel"
// beside the program for the next run with the same property list. After
// OK the condition is built, the layer of LayerDescription is built with it
// from DataDirectory and the result (Data) goes into Input at DataIndex.
class TConditionFilterDialog : public TTool {
  KUV_CLASS(TConditionFilterDialog)
public:
  ~TConditionFilterDialog() override;

  void DoIt() override;

  const std::string& GetFilterProperties() const { return FFilterProperties; }
  void SetFilterProperties(const std::string& value) { FFilterProperties = value; }
  const std::string& GetLayerDescription() const { return FLayerDescription; }
  void SetLayerDescription(const std::string& value) { FLayerDescription = value; }
  const std::string& GetDataDirectory() const { return FDataDirectory; }
  void SetDataDirectory(const std::string& value) { FDataDirectory = value; }
  const std::string& GetCondition() const { return FCondition; }
  void SetCondition(const std::string& value) { FCondition = value; }
  TElement* GetData() const { return FData.Get(); }
  // Frees the previous data; the new one becomes a child of the tool.
  void SetData(TElement* value);
  int32_t GetDataIndex() const { return FDataIndex; }
  void SetDataIndex(int32_t value) { FDataIndex = value; }
  const std::string& GetFileName() const { return FFileName; }
  void SetFileName(const std::string& value) { FFileName = value; }

  // "ConditionFilter.nel" in the program's folder.
  static std::string DefaultFileName();
  // The property names of FilterProperties, trimmed.
  std::vector<std::string> PropertyNames() const;
  // The table model: the remembered one when its name is FilterProperties,
  // else a fresh one.
  void PrepareModel();
  TOwnerEntity* Model() const { return FModel.Get(); }
  TConditionFilterForm* Form() const { return FForm; }
  // The steps of DoIt, each usable alone.
  void FillGrid();
  void AcceptTable();
  void SaveModel();
  void BuildData();
  void InsertData();
  // The condition line of the grid's rows.
  std::string ConditionFromGrid() const;

private:
  void setModel(TOwnerEntity* model);
  TOwnerEntity* freshModel() const;
  TStringListElement* sizeList() const;

  std::string FFilterProperties, FLayerDescription, FDataDirectory, FCondition, FFileName;
  int32_t FDataIndex = 0;
  TElementRef<TElement> FData;
  TElementRef<TOwnerEntity> FModel;
  TConditionFilterForm* FForm = nullptr; // while DoIt shows it
};

void RegisterConditionFilterClasses();

} // namespace kuv
