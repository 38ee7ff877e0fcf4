// The dialog in which the user composes the lines of a model script by picking data files.
#pragma once

#include "model/tools.h"
#include "platform/gui/gui_controls.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

class TGuiDirectoryListBox;
class TGuiDriveComboBox;
class TGuiItemComboBox;
class TGuiListBox;
class TGuiMenu;
class TGuiSpeedButton;
class TGuiStringGrid;

// The lines of the dialog and the edits its buttons and menu make on the
// line at the cursor, which they split at its first "=" into a name and a
// value, both trimmed.
struct TLayerImportLines {
  std::vector<std::string> Rows;
  int32_t Cursor = 0;

  // The subfolder mark "+" before the value, added or taken away.
  void TogglePlus();
  // The value becomes "*" and the extension of its file name.
  void Wildcard();
  // "!": an empty name becomes "!", a name beginning "!" begins "-" and one
  // beginning "-" begins "!". "-" the same, but an empty name becomes "-".
  void Positive();
  void Negative();
  // "@COLOR=" and the colour as a decimal number.
  void Color(int32_t color);
  // The value of @COLOR read as a number for the colour dialog (0 when none).
  int32_t ColorOfRow() const;
  // The name becomes `name`; the value TRUE (any case) turns FALSE, anything else TRUE.
  void ToggleUse(const std::string& name);
  // The name becomes `name`, with the value given, or unchanged when `value` is nullptr.
  void Rename(const std::string& name, const char* value = nullptr);
  // The value keeps its "+" and the file name, without the folder.
  void ShortenPath();
  // An empty row at the cursor; the rows from it down move down.
  void InsertRow();
  // The row at the cursor goes; one row left alone is emptied instead.
  void DeleteRow();
  void MoveUp();
  void MoveDown();
  // The line goes into the row at the cursor when empty, else into the
  // first empty row below it, else into a new row at the end.
  void PlaceLine(const std::string& line);

private:
  std::string row() const;
  // An empty name becomes `forEmptyName`; "!" and "-" swap.
  void swapSign(char forEmptyName);
  void setRow(const std::string& name, const std::string& value);
};

// The layer line that a double click on a data file adds: the kind by the
// file's extension, "=", and the file's folder (DireD block files) or the
// file's path.
std::string LayerLineForFile(const std::string& path);

// The dialog's window: the source files on the left, buttons in the middle
// and the grid of lines on the right, with its context menu.
class TF_layimpForm : public TGuiForm {
public:
  TF_layimpForm();

  // The text of the row at the grid's cursor; writing replaces it.
  std::string GetActualLayer() const;
  void SetActualLayer(const std::string& value);
  // The grid's rows, and filling it (at least one row).
  std::vector<std::string> Rows() const;
  void SetRows(const std::vector<std::string>& rows);
  // Shows the folder (and its drive) in the source part.
  void ShowFolder(const std::string& folder);

  TGuiDriveComboBox* DriveBox() const { return FDrives; }
  TGuiDirectoryListBox* FolderList() const { return FFolders; }
  TGuiListBox* FileList() const { return FFiles; }
  TGuiItemComboBox* FilterBox() const { return FFilter; }
  TGuiControl* SizeLabel() const { return FSize; }
  TGuiStringGrid* Grid() const { return FGrid; }
  TGuiMenu* GridMenu() const { return FMenu; }
  // The button of that caption, or nullptr.
  TGuiControl* Button(const std::string& caption) const;
  TGuiSpeedButton* UpButton() const { return FUp; }
  TGuiSpeedButton* DownButton() const { return FDown; }
  // The files the list shows, by name.
  std::vector<std::string> FileNames() const;

private:
  void fillFiles();
  void fileClicked();
  void fileDoubleClicked();
  // Runs an edit of the lines at the cursor and shows the result.
  template <class F> void edit(F change);
  void chooseColor();
  std::string selectedFile() const;

  // Owned by the window.
  TGuiDriveComboBox* FDrives = nullptr;
  TGuiDirectoryListBox* FFolders = nullptr;
  TGuiListBox* FFiles = nullptr;
  TGuiItemComboBox* FFilter = nullptr;
  TGuiControl* FSize = nullptr;
  TGuiStringGrid* FGrid = nullptr;
  TGuiMenu* FMenu = nullptr;
  TGuiSpeedButton* FUp = nullptr;
  TGuiSpeedButton* FDown = nullptr;
  std::vector<TGuiControl*> FButtons;
  std::string FMask = "tn.are;tn.pnt;tn.lin;tn.ttx";
  std::vector<std::string> FFileNames;
};

// Run by a script or the main tool: Input may be a string list of lines;
// Output is a string list of the composed lines as named items, or the
// Input (its lines named) when the user cancelled.
class TLayerImportDialog : public TTool {
  KUV_CLASS(TLayerImportDialog)
public:
  void DoIt() override;
  const std::string& GetInitialDir() const { return FInitialDir; }
  void SetInitialDir(const std::string& value) { FInitialDir = value; }
  // The form while DoIt shows it (nullptr otherwise).
  TF_layimpForm* Form() const { return FForm; }

private:
  std::string FInitialDir;
  TF_layimpForm* FForm = nullptr;
};

void RegisterLayerImportDialogClasses();

} // namespace kuv
