// The developer's test window behind the main window's hidden item "tst": each button tries one
// small service of the framework and writes what it got into the memo or an edit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kuv {

class TGuiControl;
class TGuiForm;
class TGuiItemComboBox;
class TGuiMemo;
class TGuiSpinEdit;

// What the test window tries of the libraries above the shell; each of them
// fills its part when it registers its classes. A part left empty makes its
// button write nothing.
struct TDeveloperTestServices {
  // The XML escaping of a text and its reverse (the data exchange tools').
  std::function<std::string(const std::string&)> StrToXML;
  std::function<std::string(const std::string&)> XMLToStr;
  // Times `count` lookups of random indexes 0 to 14 through the colour codes
  // of the global palette, then `count` direct lookups in a local palette of
  // 101 entries; answers the two times in milliseconds.
  std::function<std::pair<int64_t, int64_t>(int32_t count)> PaletteTimes;
};
TDeveloperTestServices& DeveloperTestServices();

// The window "Form1". Closing it frees it (after the close, from the
// queue); its end shows "Destroj".
class TForm1 {
public:
  TForm1();
  ~TForm1();
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  TGuiForm* Window() const { return FWindow; }
  TGuiControl* Edit1() const { return FEdit1; }
  TGuiControl* Edit2() const { return FEdit2; }
  TGuiSpinEdit* SpinEdit1() const { return FSpinEdit1; }
  TGuiMemo* Memo1() const { return FMemo1; }
  // The button of that name ("Button1" .. "Button11", "comp"); nil for none.
  TGuiControl* Button(const std::string& name) const;

  void Button1Click();  // "test cyklu"
  void Button3Click();  // "XML str"
  void Button4Click();  // "Button4": the thread test
  void Button5Click();  // "text XLS"
  void Button6Click();  // "str XML"
  void Button7Click();  // "RIM"
  void Button8Click();  // "RIM <"
  void Button9Click();  // "round"
  void Button10Click(); // "?"
  void Button11Click(); // "pal test"
  void compClick();     // "comp"

  // The file "text XLS" writes.
  static std::string SpreadsheetFileName();
  // The spreadsheet records of "text XLS": BOF, 100 x 100 LABEL records,
  // EOF. False when the file cannot be written.
  static bool WriteTestSpreadsheet(const std::string& fileName);
  // The value rounded to the power of ten (-2: hundredths).
  static double RoundTo(double value, int32_t digit);

private:
  void addLine(const std::string& text);

  TGuiForm* FWindow = nullptr; // owned; owns the controls
  TGuiControl *FEdit1 = nullptr, *FEdit2 = nullptr;
  TGuiSpinEdit* FSpinEdit1 = nullptr;
  TGuiMemo* FMemo1 = nullptr;
  TGuiItemComboBox* FComboBox1 = nullptr;
  bool FClosing = false; // its end is asked for
};

// Opens a new test window (not modal); the main window's "tst" calls it.
TForm1* ShowDeveloperTestForm();
// The test windows open now, oldest first.
const std::vector<TForm1*>& OpenDeveloperTestForms();

} // namespace kuv
