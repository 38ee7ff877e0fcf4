// The main window: its actions post messages to the main tool; bounds kept in the main ini file.
#include "shell/main_form.h"

#include "model/messages.h"
#include "model/meta_models.h"
#include "model/store_tools.h"
#include "model/string_utils.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_dialogs.h"
#include "platform/gui/gui_menus.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "shell/developer_test_form.h"
#include "shell/file_version.h"
#include "shell/main_tool.h"
#include "shell/plugin_dialog.h"

#include <filesystem>
#include <system_error>

namespace kuv {

namespace {

// Builds the main window and turns what the user does in it into messages for the main tool, which
// does the actual work. A table describes the actions; createActions makes them, and createMenu
// then looks them up by name. The constructor restores the caption and bounds, and the destructor
// writes the bounds back to the same ini section. Another form can borrow the window's key, move
// and drop events through RouteEventsTo until RestoreOwnEvents. This pointer is set by the
// constructor and cleared by the destructor, so MainForm returns null outside that span.
TMainForm* theMainForm = nullptr;

const char* const kSection = "MainForm";

// What an action does beyond posting a message.
enum class TEffect {
  Post,
  // The next three post the row's message with a data element: the world, the main tool or the
  // world's object model. This is how one tm_Explore serves three actions.
  PostWorld,
  PostMainTool,
  PostObjectModel,
  SilentPex,
  // This and the next act inside the window and post nothing, so their rows carry message 0.
  StatusBar,
  PlugIns
};

// The rows fill these fields by position, so the order here must match the table. The name is the
// key by which createMenu and Action find the action.
struct TActionRow {
  const char* name;
  const char* category;
  const char* caption;
  const char* hint;
  const char* shortcut;
  bool enabled;
  int32_t message;
  TEffect effect;
};

// Must live as long as the window: each action's handler keeps a pointer to its row and reads it
// when the action runs.
const TActionRow kActions[] = {
    {"a_NewProject", "File", "&Nový projekt", "", "", true, tm_NewProject, TEffect::Post},
    {"a_OpenProject", "File", "&Otevřít Projekt", "", "", true, tm_OpenProject, TEffect::Post},
    {"a_SaveProject", "File", "&Uložit Projekt", "", "", false, tm_SaveProject, TEffect::Post},
    {"a_SaveProjectAs", "File", "Uložit &projekt pod názvem", "", "", false, tm_SaveProjectAs,
     TEffect::Post},
    {"a_ArchiveProjectAs", "File", "&Zálohovat projekt pod názvem", "", "", false,
     tm_ArchiveProjectAs, TEffect::Post},
    {"a_Exit", "File", "&Konec aplikace", "", "", true, tm_QuitTask, TEffect::Post},
    {"a_GraphicEditor", "View", "Grafický &editor", "Zobrazení grafického editoru", "", false,
     tm_Editor, TEffect::Post},
    {"a_PEX", "View", "Editor jazyka PEX", "Zobrazení okna editoru jazyka PEX", "Ctrl+E", true,
     tm_PEX, TEffect::Post},
    {"a_WorldModel", "View", "Struktura světa", "Zobrazení struktury světa NELPAu", "Ctrl+W", true,
     tm_Explore, TEffect::PostWorld},
    {"a_ToolModel", "View", "Struktura nástrojů", "Zobrazení struktury nástrojového modelu",
     "Ctrl+T", true, tm_Explore, TEffect::PostMainTool},
    {"a_ObjectModel", "View", "Struktura objektového modelu",
     "Zobrazení struktury objektového modelu", "Ctrl+O", true, tm_Explore,
     TEffect::PostObjectModel},
    {"a_SilentPex", "View", "PEX v tichém módu",
     "Umožní vybrat skript a pustí jej bez okna editoru", "Ctrl+X", true, tm_Run,
     TEffect::SilentPex},
    {"a_StatusBar", "View", "&Stavový řádek", "Zobrazení stavového řádku", "", true, 0,
     TEffect::StatusBar},
    {"a_Options", "Setup", "Vlastnosti aplikace", "", "", true, tm_SetOptions, TEffect::Post},
    {"a_PlugIns", "Setup", "Rozšiřující moduly (Plug-ins)", "", "", true, 0, TEffect::PlugIns},
    {"a_ColorPalette", "Setup", "Barevná paleta", "", "", true, tm_SetPalette, TEffect::Post},
    {"a_DataImport", "Project", "Import dat", "", "", true, tm_Import, TEffect::Post},
    {"a_DataExport", "Project", "Export dat", "", "", true, tm_Export, TEffect::Post},
    {"a_ProjectOptions", "Project", "Vlastnosti Projektu", "", "", true, tm_SetUpProject,
     TEffect::Post},
    {"a_ProjectManager", "Project", "Stav projektu (Manažer projektu)", "", "", true,
     tm_ProjectManager, TEffect::Post},
    {"a_About", "Help", "O aplikaci", "", "", true, tm_About, TEffect::Post},
    {"a_Help", "Help", "Nápověda k programu", "", "F1", true, tm_Help, TEffect::Post},
};

// The result keeps its trailing separator, so a file name can be appended directly: "/opt/kuv/app"
// gives "/opt/kuv/". A program name without a folder falls back to GetProgramDir.
std::string programFolder() {
  const std::string& exe = Application().ExeName;
  size_t slash = exe.find_last_of("/\\");
  return slash == std::string::npos ? GetProgramDir() : exe.substr(0, slash + 1);
}

} // namespace

TGuiStart::TGuiStart() { StartGui(); }

TMainForm* MainForm() { return theMainForm; }

TMainForm::TMainForm(TMainTool* tool) {
  if (!Window()) throw ENelpa("The main window needs the windowing system");
  SetTool(tool);
  // Until this becomes true, FormCloseQuery refuses to close and asks the main tool to quit
  // instead.
  SetIsPossibleToClose(false);
  // The order matters: createMenu attaches the menu to MenuBar, made here, and fills it with the
  // actions that createActions makes.
  createComponents();
  createActions();
  createMenu();
  // The handlers call through these two members when the item is chosen, so a replacement set
  // later takes effect, and an empty one does nothing.
  ShowPlugInDialog = [] { RunPlugInDialog(); };
  ShowTestForm = [] { ShowDeveloperTestForm(); };
  // These bounds are what FormCreate falls back on for keys the ini file lacks.
  Window()->SetBounds(302, 163, 664, 565);
  Window()->OnCloseQuery = [this] { return FormCloseQuery(); };
  theMainForm = this;
  try {
    if (TMainTool* main = mainTool()) FIniFileName = ResolvePath(main->GetIniFileName());
  } catch (const std::exception&) {
    // No ini file: the window keeps its own bounds and writes none.
  }
  // Runs last because it needs the controls, the default bounds and the ini file name.
  FormCreate();
}

TMainForm::~TMainForm() {
  // The hint handler captures this window, so it goes first. FormDestroy then reads the controls'
  // positions while they still exist.
  ApplicationHintEvent() = nullptr;
  FormDestroy();
  if (theMainForm == this) theMainForm = nullptr;
}

void TMainForm::createComponents() {
  TGuiForm* window = Window();
  auto make = [window](TGuiControlKind kind, const char* name) {
    auto* control = new TGuiControl(kind);
    control->SetName(name);
    control->SetOwner(window);
    return control;
  };
  ControlBar1 = make(TGuiControlKind::ControlBar, "ControlBar1");
  ControlBar1->SetHeight(41);
  ControlBar1->SetAlign(TGuiAlign::alTop);
  // Hides the menu bar and the animation panel too, as both sit on this bar.
  ControlBar1->SetVisible(false);
  ControlBar1->SetParentForm(window);

  MenuBar = new TMenuBar;
  MenuBar->SetName("MenuBar");
  MenuBar->SetOwner(window);
  MenuBar->SetParentControl(ControlBar1);
  MenuBar->SetBounds(11, 2, 63, 21);
  MenuBar->SetFontName("MS Sans Serif");
  MenuBar->SetFontHeight(-12);

  AnimatePanel = make(TGuiControlKind::Panel, "AnimatePanel");
  AnimatePanel->SetParentControl(ControlBar1);
  AnimatePanel->SetBounds(297, 2, 52, 22);
  AnimatePanel->SetAnchors(akTop | akRight);
  AnimatePanel->SetAutoSize(true);
  Animate = make(TGuiControlKind::Animation, "Animate");
  Animate->SetParentControl(AnimatePanel);
  Animate->SetBounds(1, 1, 50, 40);
  Animate->SetHint("Tenhle obrázek se bude vrtět, dokud Vám nespadne počítač");

  StatusBar = make(TGuiControlKind::StatusBar, "StatusBar");
  StatusBar->SetHeight(19);
  StatusBar->SetAlign(TGuiAlign::alBottom);
  StatusBar->SetParentForm(window);

  Timer = new TGuiTimer;
  Timer->SetName("Timer");
  Timer->SetOwner(window);
  // Starts switched off; TimerTimer does nothing until the timer is enabled.
  Timer->SetEnabled(false);
  Timer->OnTimer = [this] { TimerTimer(); };

  OpenDialog.Filter = "Projekty NELPA (*.NPR)|*.npr";
  SaveDialog.Filter = "Projekty NELPA (*.NPR)|*.npr";
  SaveDialog.DefaultExt = ".NPR";
  SaveDialog.OverwritePrompt = true;
  SaveDialog.HideReadOnly = true;
  SaveDialog.Sizable = true;
  // This dialog serves the a_SilentPex action, which posts the chosen script.
  OpenPEX.Filter = "Skripty NELPAu (*.PEX)|*.pex";
  OpenPEX.Title = "Vyberte skript pro Spuštění";
}

void TMainForm::createActions() {
  for (const TActionRow& row : kActions) {
    auto* action = new TGuiAction;
    action->SetName(row.name);
    action->SetOwner(Window());
    action->SetCategory(row.category);
    action->SetCaption(row.caption);
    action->SetHint(row.hint);
    action->SetShortcut(row.shortcut);
    action->SetEnabled(row.enabled);
    // The handler captures this pointer by value. The table entry it points to outlasts the loop.
    const TActionRow* r = &row;
    action->OnExecute = [this, r, action] {
      switch (r->effect) {
      case TEffect::Post:
        post(r->message);
        break;
      case TEffect::PostWorld:
        post(r->message, World());
        break;
      case TEffect::PostMainTool:
        post(r->message, mainTool());
        break;
      case TEffect::PostObjectModel:
        // With no world the message is still posted, only without data.
        post(r->message, World() ? World()->GetObjectModel() : nullptr);
        break;
      case TEffect::SilentPex: {
        std::vector<std::string> files;
        // Nothing is posted when the user cancels; of several files only the first is run.
        if (UI().AskOpenFile(OpenPEX, files) && !files.empty()) postScript(files.front());
        break;
      }
      case TEffect::StatusBar:
        // The check mark is taken from the bar after the switch, so the two stay in step.
        StatusBar->SetVisible(!StatusBar->GetVisible());
        action->SetChecked(StatusBar->GetVisible());
        break;
      case TEffect::PlugIns:
        if (ShowPlugInDialog) ShowPlugInDialog();
        break;
      }
    };
    FActions.push_back(action);
  }
  // Matches the status bar, which is not hidden at creation. The result is used without a null
  // test, so the table must keep a row of this name.
  Action("a_StatusBar")->SetChecked(true);
}

void TMainForm::createMenu() {
  MainMenu1 = new TGuiMenu;
  MainMenu1->SetName("MainMenu1");
  MainMenu1->SetOwner(Window());
  auto add = [this](int menu, std::initializer_list<const char*> names) {
    for (const char* name : names) {
      // Made a std::string because comparing two char pointers would compare addresses, not text.
      if (std::string(name) == "-")
        MainMenu1->AddSeparator(menu);
      else
        MainMenu1->AddAction(menu, Action(name));
    }
  };
  // The number returned identifies the submenu in the calls that fill it. Items appear in the
  // order they are added.
  int file = MainMenu1->AddSubmenu("&Soubor");
  add(file, {"a_NewProject", "a_OpenProject", "a_SaveProject", "a_SaveProjectAs",
             "a_ArchiveProjectAs", "-", "a_Exit"});
  int view = MainMenu1->AddSubmenu("&Zobrazení");
  add(view, {"a_GraphicEditor", "-", "a_PEX", "a_WorldModel", "a_ToolModel", "a_ObjectModel", "-",
             "a_SilentPex", "-", "a_StatusBar"});
  int setup = MainMenu1->AddSubmenu("&Nastavení");
  add(setup, {"a_Options", "a_PlugIns", "a_ColorPalette"});
  int project = MainMenu1->AddSubmenu("&Projekt");
  add(project, {"a_DataImport", "a_DataExport"});
  // Has no action of its own, so Action cannot find it; it posts its script directly. The project
  // menu is filled in several calls to keep this item in its place.
  MainMenu1->AddItem(project, "Dělení projektu",
                     [this] { postScript("KUV\\Etc\\Div\\Deleni_Projektu.pex"); });
  MainMenu1->AddSeparator(project);
  add(project, {"a_ProjectOptions"});
  // The menu shows this caption in place of the action's own.
  MainMenu1->AddAction(project, Action("a_ProjectManager"), "Další...");
  int help = MainMenu1->AddSubmenu("Ná&pověda");
  add(help, {"a_Help", "a_About"});
  MainMenu1->AddItem(help, "&Verze", [this] { postScript("KUV\\Etc\\Verze\\Verze_Info.pex"); });
  MainMenu1->AddItem(
      help, "tst",
      [this] {
        if (ShowTestForm) ShowTestForm();
      },
      false);
  MainMenu1->AddItem(
      help, "1",
      [this] {
        TSystemRegister* reg = World() ? World()->GetSystemRegister() : nullptr;
        // Looks for the element registered as EDITOR; without a world, a register or that element,
        // the item does nothing.
        TElement* editor = reg ? reg->FindElementName("EDITOR") : nullptr;
        if (!editor) return;
        auto* saver = new TNelpaXMLSaver;
        saver->SetFileName(EditorTestFile());
        saver->SetInput(editor);
        try {
          saver->DoIt();
        } catch (...) {
          // Frees the saver on failure too, then passes the error on to the caller.
          delete saver;
          throw;
        }
        delete saver;
      },
      false);
  MainMenu1->AddItem(
      help, "2",
      [this] {
        auto* loader = new TNelpaXMLLoader;
        loader->SetFileName(EditorTestFile());
        TElement* loaded = nullptr;
        try {
          loader->DoIt();
          // The element is fetched before the loader is deleted and used afterwards, so this
          // relies on the loader not freeing its output.
          loaded = loader->GetOutput();
        } catch (...) {
          delete loader;
          throw;
        }
        delete loader;
        if (loaded && World()) World()->GetObjectModel()->AddElement(loaded);
      },
      false);
  MainMenu1->AddItem(
      help, "DEBUG", [] {}, false);
  MenuBar->SetMenu(MainMenu1);
}

// One name for both test items, so that item "2" loads what item "1" saved.
std::string TMainForm::EditorTestFile() const { return ExpandProgramPath("KUV64EDITOR_TEST.XML"); }

// Null when no tool is set or it is not a TMainTool; the callers test for that.
TMainTool* TMainForm::mainTool() const { return As<TMainTool>(GetTool()); }

// The main tool is both the queue the message goes into and its addressee. Without a tool the
// message is dropped.
void TMainForm::post(int32_t number, TElement* data) {
  if (TMainTool* tool = mainTool()) tool->PostMsg(number, tool, data, false);
}

// Posts tm_Run with the script's path as text; the script runs when the main tool handles the
// message, not during the click.
void TMainForm::postScript(const std::string& path) {
  if (TMainTool* tool = mainTool()) tool->PostTextMsg(tm_Run, path, tool);
}

// Needs the exact name, case included, and returns null when no action has it.
TGuiAction* TMainForm::Action(const std::string& name) const {
  for (TGuiAction* action : FActions)
    if (action->GetName() == name) return action;
  return nullptr;
}

TGuiAction* TMainForm::MenuItem(const std::string& caption) const {
  return MainMenu1->FindItem(caption);
}

std::string TMainForm::GetStatusText() const { return StatusBar->GetCaption(); }
void TMainForm::SetStatusText(const std::string& text) { StatusBar->SetCaption(text); }

void TMainForm::FormCreate() {
  try {
    TFileVersion version;
    version.SetFileName(Application().ExeName);
    // A throw here is only a jump to the handler below: without a version record the caption stays
    // and the saved bounds are not applied either.
    if (!version.GetError().empty()) throw ENelpa(version.GetError());
    SetCaption(version.GetProductName() + " verze " + version.GetFileVersion());
    if (FIniFileName.empty()) throw ENelpa("no main ini file");
    const TIniSection ini(TIniFile(FIniFileName), kSection);
    TGuiForm* window = Window();
    // A missing key keeps the present value, so with an empty section the window stays at 302, 163
    // with size 664 by 565.
    window->SetBounds(ini.ReadInteger("Left", window->GetLeft()),
                      ini.ReadInteger("Top", window->GetTop()),
                      ini.ReadInteger("Width", window->GetWidth()),
                      ini.ReadInteger("Height", window->GetHeight()));
    // The menu bar and the animation panel fall back to 0, not to the positions createComponents
    // gave them.
    MenuBar->SetLeft(ini.ReadInteger("MenuBar_Left", 0));
    MenuBar->SetTop(ini.ReadInteger("MenuBar_Top", 0));
    AnimatePanel->SetLeft(ini.ReadInteger("AnimatePanel_Left", 0));
    AnimatePanel->SetTop(ini.ReadInteger("AnimatePanel_Top", 0));
    std::error_code ec;
    // The error code form reports a failed lookup as false without throwing. The bounds are
    // already applied at this point, so a missing file undoes nothing.
    if (!std::filesystem::is_regular_file(ResolvePath(programFolder() + "NELPA00M.AVI"), ec))
      throw ENelpa("NELPA00M.AVI");
  } catch (const std::exception&) {
    // The rest of the set-up is skipped; the window works without it.
  }
  // Outside the try block, so hints work even when the set-up above was cut short.
  Application().HintColor = 0x00FF00; // lime
  ApplicationHintEvent() = [this] { DisplayHint(); };
}

void TMainForm::DisplayHint() { SetStatusText(Application().Hint); }

// Called from the destructor, where an escaping exception would end the program; that is why a
// failed write is swallowed. The keys must match those FormCreate reads.
void TMainForm::FormDestroy() {
  try {
    if (FIniFileName.empty()) return;
    TIniFile ini(FIniFileName);
    TGuiForm* window = Window();
    ini.WriteInteger(kSection, "Left", window->GetLeft());
    ini.WriteInteger(kSection, "Top", window->GetTop());
    ini.WriteInteger(kSection, "Width", window->GetWidth());
    ini.WriteInteger(kSection, "Height", window->GetHeight());
    ini.WriteInteger(kSection, "MenuBar_Left", MenuBar->GetLeft());
    ini.WriteInteger(kSection, "MenuBar_Top", MenuBar->GetTop());
    ini.WriteInteger(kSection, "AnimatePanel_Left", AnimatePanel->GetLeft());
    ini.WriteInteger(kSection, "AnimatePanel_Top", AnimatePanel->GetTop());
  } catch (const std::exception&) {
    // An ini file that cannot be written keeps its old values.
  }
}

// A click on the close button becomes a quit request: the window stays open and the main tool gets
// tm_QuitTask. Only once IsPossibleToClose is set does the window close.
bool TMainForm::FormCloseQuery() {
  if (GetIsPossibleToClose()) return true;
  post(tm_QuitTask);
  return false;
}

// Saves nothing itself; it only raises a flag on the tool, addressed by property name.
void TMainForm::TimerTimer() {
  if (TTool* tool = GetTool()) tool->SetPropertyBooleanByName("TimeToAutoSave", true);
}

void TMainForm::RouteEventsTo(TNELPAForm* form) {
  if (!form) return;
  // Saved only on the first call. When a second form takes over without a restore between, the
  // main window's own handlers are kept, not those of the first form.
  if (!FSaved.active) {
    FSaved.active = true;
    FSaved.keyDown = OnKeyDown;
    FSaved.startSizeMove = OnStartSizeMove;
    FSaved.endSizeMove = OnEndSizeMove;
    FSaved.acceptDropFiles = GetAcceptDropFiles();
    FSaved.controlBarVisible = ControlBar1->GetVisible();
  }
  ControlBar1->SetVisible(false);
  // The form frees its window first: a route whose window is gone reaches
  // nothing.
  TGuiRef<TGuiForm> target(form->Window());
  // The handler holds the bare form pointer and uses it only while the reference to its window is
  // still set.
  OnKeyDown = [form, target](uint16_t key, uint32_t shift) {
    if (target) form->FormKeyDown(key, shift);
  };
  SetAcceptDropFiles(true);
  OnStartSizeMove = [form, target](TNELPAForm*) {
    if (target) form->StartSizeMove();
  };
  OnEndSizeMove = [form, target](TNELPAForm*) {
    if (target) form->EndSizeMove();
  };
}

// Does nothing without a route in place, so a repeated call is harmless and cannot put back
// outdated handlers.
void TMainForm::RestoreOwnEvents() {
  if (!FSaved.active) return;
  FSaved.active = false;
  OnKeyDown = FSaved.keyDown;
  OnStartSizeMove = FSaved.startSizeMove;
  OnEndSizeMove = FSaved.endSizeMove;
  SetAcceptDropFiles(FSaved.acceptDropFiles);
  ControlBar1->SetVisible(FSaved.controlBarVisible);
  // The bar may have been given another form's menu in the meantime; it gets the main menu back.
  if (MenuBar->GetMenu() != MainMenu1) MenuBar->SetMenu(MainMenu1);
}

void RunMainWindow(TMainTool* tool) {
  if (!StartGui()) throw ENelpa("The main window needs the windowing system");
  // Static, so the object outlives this call while it may still be installed as the user
  // interface.
  static TGuiUserInterface dialogs;
  // The window dialogs replace only the default headless interface; one that the caller installed
  // stays in use and is not removed at the end.
  bool ownDialogs = &UI() == &DefaultHeadlessUI();
  if (ownDialogs) SetUserInterface(&dialogs);
  auto* form = new TMainForm(tool);
  form->Window()->SetVisible(true);
  // Blocks until the message loop ends. Only then is the form deleted, which also writes the
  // bounds.
  RunGuiMessageLoop();
  delete form;
  // Comes after the delete, so the dialogs are still installed while the form is torn down.
  if (ownDialogs) SetUserInterface(nullptr);
}

} // namespace kuv
