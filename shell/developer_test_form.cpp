// The developer's test window behind the main window's hidden item "tst": each button tries one
// small service of the framework and writes what it got into the memo or an edit.
#include "shell/developer_test_form.h"

#include "model/string_utils.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/file_io.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/threads.h"
#include "platform/ui_service.h"
#include "shell/help_jump.h"
#include "shell/main_tool.h"
#include "shell/nelpa_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace kuv {

// The one shared set of services, built on the first call. The buttons test a service before
// calling it, so one that has not been filled in makes its button do nothing.
TDeveloperTestServices& DeveloperTestServices() {
  static TDeveloperTestServices services;
  return services;
}

namespace {

// The list of living forms: the constructor adds, the destructor removes. The delayed free relies
// on it to learn whether a form still exists.
std::vector<TForm1*>& openForms() {
  static std::vector<TForm1*> forms;
  return forms;
}

TMainTool* mainTool() { return World() ? As<TMainTool>(World()->GetMainTool()) : nullptr; }

// Low byte first, whatever the machine's own order: 0x0809 is written as 09 08.
void put16(std::string& out, uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

// The worker of the thread test. Windows belong to the main thread: it
// makes, shows and frees its window there, and its message goes through
// the user-interface service, which forwards it there too.
class TThread1 : public TThread {
protected:
  void Execute() override {
    TGuiForm* window = nullptr;
    // The window pointer is captured by reference and read afterwards, so this needs
    // RunOnMainThread to return only when the lambda has run.
    RunOnMainThread([&window] {
      window = new TGuiForm;
      window->SetName("Form1_Thread");
      window->SetCaption("jsem to já");
      window->SetBounds(20, 20, 200, 120);
      window->SetVisible(true);
    });
    UI().ShowMessage("je videt");
    RunOnMainThread([window] { delete window; });
  }
};

} // namespace

TForm1::TForm1() {
  RequireGui();
  openForms().push_back(this);
  FWindow = new TGuiForm;
  FWindow->SetName("Form1");
  FWindow->SetCaption("Form1");
  FWindow->SetBounds(192, 107, 540, 420);

  FEdit1 = PlaceNewControl(FWindow, nullptr, TGuiControlKind::Edit, "Edit1", 8, 8, 240, 21);
  FEdit2 = PlaceNewControl(FWindow, nullptr, TGuiControlKind::Edit, "Edit2", 8, 36, 120, 21);
  FSpinEdit1 = new TGuiSpinEdit;
  PlaceControl(FSpinEdit1, FWindow, nullptr, "SpinEdit1", 136, 36, 56, 22);
  // The range matches the digit argument of RoundTo: -5 keeps five decimals, 0 rounds to whole
  // numbers.
  FSpinEdit1->SetMinValue(-5);
  FSpinEdit1->SetMaxValue(0);
  FMemo1 = new TGuiMemo;
  PlaceControl(FMemo1, FWindow, nullptr, "Memo1", 8, 200, 520, 180);
  int32_t top = 68;
  for (const char* caption : {"Reviry:", "Oddelení:", "Cilovy revir:"}) {
    PlaceNewControl(FWindow, nullptr, TGuiControlKind::Label, std::string("Label") + caption, 260,
                    top, 90, 16, caption);
    top += 24;
  }
  FComboBox1 = new TGuiItemComboBox;
  PlaceControl(FComboBox1, FWindow, nullptr, "ComboBox1", 356, 8, 170, 21);

  // A null click leaves the button without a handler, as for Button2.
  struct TButtonRow {
    const char* name;
    const char* caption;
    void (TForm1::*click)();
  };
  const TButtonRow buttons[] = {
      {"Button1", "test cyklu", &TForm1::Button1Click},
      {"Button2", "Konec", nullptr},
      {"Button3", "XML str", &TForm1::Button3Click},
      {"Button4", "Button4", &TForm1::Button4Click},
      {"Button5", "text XLS", &TForm1::Button5Click},
      {"Button6", "str XML", &TForm1::Button6Click},
      {"Button7", "RIM", &TForm1::Button7Click},
      {"Button8", "RIM <", &TForm1::Button8Click},
      {"Button9", "round", &TForm1::Button9Click},
      {"Button10", "?", &TForm1::Button10Click},
      {"Button11", "pal test", &TForm1::Button11Click},
      {"comp", "comp", &TForm1::compClick},
  };
  int i = 0;
  for (const TButtonRow& row : buttons) {
    // Three buttons to a row, 82 apart across and 30 down: number 4 stands in column 1 of row 1,
    // at 90, 98.
    TGuiControl* button = PlaceNewControl(FWindow, nullptr, TGuiControlKind::Button, row.name,
                                          8 + (i % 3) * 82, 68 + (i / 3) * 30, 78, 25, row.caption);
    // The member pointer is copied into the lambda because the table is a local array that ends
    // with the constructor, while the handler stays with the button.
    if (row.click) SetOnClick(*button, [this, click = row.click] { (this->*click)(); });
    ++i;
  }

  // Pumping the messages right after posting lets the line reach the protocol while the resizing
  // is still going on.
  auto tell = [](const char* what) {
    if (TMainTool* tool = mainTool()) tool->PostTextMsg(tm_AddToProtocol, what, tool);
    ProcessMessages();
  };
  FWindow->OnCanResize = [tell](int32_t&, int32_t&) {
    tell("CanResize");
    return true;
  };
  FWindow->OnConstrainedResize = [tell] { tell("ConstrainedResize"); };
  FWindow->OnResize = [tell] { tell("Resize"); };
  // Closing frees the window, once the close is over (unless it is gone by
  // then, or a close before has already asked for it).
  FWindow->OnCloseQuery = [this] {
    // Run and Drop do the same, so the form is freed even if the queued call is discarded. The
    // form may have been deleted in the meantime, so its pointer is only compared with the list
    // and not followed before it is found there.
    struct TFree : TMainThreadCall {
      TForm1* form;
      explicit TFree(TForm1* f) : form(f) {}
      void Run() override { free(); }
      void Drop() override { free(); }
      void free() {
        if (std::find(openForms().begin(), openForms().end(), form) != openForms().end())
          delete form;
      }
    };
    // Deleting the form here would destroy the window and this very handler while it runs, so the
    // delete is queued. FClosing keeps a second close from queuing another.
    if (!FClosing) PostMainThreadCall(std::make_unique<TFree>(this));
    FClosing = true;
    return true;
  };
}

TForm1::~TForm1() {
  // The handlers are cleared first so that nothing fired while the window is being deleted can
  // call back into a half-destroyed form.
  FWindow->OnCloseQuery = nullptr;
  FWindow->OnCanResize = nullptr;
  FWindow->OnConstrainedResize = nullptr;
  FWindow->OnResize = nullptr;
  delete FWindow;
  std::erase(openForms(), this);
  UI().ShowMessage("Destroj");
}

// Goes through the window's components and returns the first control with that name, not
// necessarily a button; null when there is none.
TGuiControl* TForm1::Button(const std::string& name) const {
  for (int i = 0; i < FWindow->ComponentCount(); ++i)
    if (auto* control = dynamic_cast<TGuiControl*>(FWindow->Component(i));
        control && control->GetName() == name)
      return control;
  return nullptr;
}

void TForm1::addLine(const std::string& text) { FMemo1->AddLine(text); }

// Shows every thousandth number, 1000 to 100000, in the main tool while messages keep being
// handled. The main tool is looked up each time because that handling may change it.
void TForm1::Button1Click() {
  for (int32_t i = 1; i <= 100001; ++i) {
    ProcessMessages();
    if (i % 1000 == 0)
      if (TMainTool* tool = mainTool()) tool->SetText(std::to_string(i));
  }
  UI().ShowMessage("Hotovo");
}

void TForm1::Button3Click() {
  if (DeveloperTestServices().XMLToStr)
    addLine(DeveloperTestServices().XMLToStr(FEdit1->GetCaption()));
}

void TForm1::Button6Click() {
  if (DeveloperTestServices().StrToXML)
    addLine(DeveloperTestServices().StrToXML(FEdit1->GetCaption()));
}

void TForm1::Button4Click() {
  auto* thread = new TThread1;
  // If Start() throws, the thread never ran, so it is deleted here and the exception passes on.
  try {
    thread->Start();
  } catch (...) {
    delete thread;
    throw;
  }
}

std::string TForm1::SpreadsheetFileName() { return "c:\\dokumenty\\e_test.xls"; }

// Builds the whole content in memory as records, each an identifier, a payload length and the
// payload, then replaces the file in one write. False means that the file could not be opened or
// the write failed.
bool TForm1::WriteTestSpreadsheet(const std::string& fileName) {
  std::string out;
  put16(out, 0x0809);
  put16(out, 8);
  put16(out, 0x0000);
  put16(out, 0x0010);
  put16(out, 0);
  put16(out, 0);
  for (int i = 0; i < 100; ++i) {
    for (int j = 0; j < 100; ++j) {
      char text[32];
      const int n = std::snprintf(text, sizeof text, "Cell: %d,%d", i, j);
      put16(out, 0x0204);
      // The payload is four 16-bit fields, 8 bytes, and then the text: "Cell: 0,0" has 9
      // characters, so the length is 17. The field for j comes before the one for i, the reverse
      // of their order in the text.
      put16(out, static_cast<uint16_t>(8 + n));
      put16(out, static_cast<uint16_t>(j));
      put16(out, static_cast<uint16_t>(i));
      put16(out, 0);
      put16(out, static_cast<uint16_t>(n));
      out.append(text, static_cast<size_t>(n));
    }
  }
  put16(out, 0x000A);
  put16(out, 0);
  std::ofstream file(ResolvePath(fileName), std::ios::binary | std::ios::trunc);
  if (!file) return false;
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(file);
}

void TForm1::Button5Click() {
  if (!WriteTestSpreadsheet(SpreadsheetFileName()))
    UI().ShowError("Cannot create file " + SpreadsheetFileName());
}

void TForm1::Button7Click() { addLine(std::to_string(RomanToInt(FEdit1->GetCaption()))); }

void TForm1::Button8Click() {
  int32_t value = 0;
  // Text that is not a number is converted as 0.
  if (!TryStrToInt32Text(FEdit1->GetCaption(), value)) value = 0;
  addLine(IntToRoman(value));
}

// The digit is a power of ten: 3.14159 with -2 is divided by 0.01, rounded to 314 and scaled back
// to 3.14. Halves go away from zero, so 2.5 with 0 gives 3 and -2.5 gives -3.
double TForm1::RoundTo(double value, int32_t digit) {
  const double factor = std::pow(10.0, digit);
  return std::round(value / factor) * factor;
}

void TForm1::Button9Click() {
  const double value = StrToFloatAnySep(FEdit2->GetCaption());
  FEdit2->SetCaption(FloatToStrGeneral(RoundTo(value, FSpinEdit1->GetValue())));
}

// The edit holds the bare page name: "intro" becomes "::/htmlhelp/intro.html".
void TForm1::Button10Click() { JumpToHelpContext("::/htmlhelp/" + FEdit1->GetCaption() + ".html"); }

void TForm1::Button11Click() {
  if (!DeveloperTestServices().PaletteTimes) return;
  const auto [byCode, direct] = DeveloperTestServices().PaletteTimes(1000001);
  addLine(std::to_string(byCode) + " Default");
  addLine(std::to_string(direct) + " Dynamic");
  addLine(" ");
}

void TForm1::compClick() {
  char name[256] = {};
  // One byte less than the buffer is offered, so the last zero stays and the name is terminated
  // even if it was cut short. An empty name is treated as a failure.
  if (gethostname(name, sizeof name - 1) != 0 || !name[0])
    addLine("Hyba!");
  else
    addLine(name);
}

// This is the live list, not a copy: opening or deleting a form changes it, so do neither while
// iterating over it.
const std::vector<TForm1*>& OpenDeveloperTestForms() { return openForms(); }

// The caller need not delete the form, as closing its window does that; a kept pointer is
// therefore valid only while the form is in OpenDeveloperTestForms().
TForm1* ShowDeveloperTestForm() {
  auto* form = new TForm1;
  form->Window()->SetVisible(true);
  return form;
}

} // namespace kuv
