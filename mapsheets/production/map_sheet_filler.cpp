// The map-sheet filler, its folder index cache and the map creator.
#include "mapsheets/production/map_sheet_filler.h"

#include "drawing/desktop.h"
#include "exchange/model_scripts.h"
#include "geometry/page_layout.h"
#include "mapsheets/production/sheet_file_interpreter.h"
#include "mapsheets/production/template_generator.h"
#include "mapsheets/sheets/smo_sheets.h"
#include "model/class_registry.h"
#include "model/element_store.h"
#include "model/file_system_elements.h"
#include "model/typed_values.h"
#include "platform/application.h"
#include "platform/locale_text.h"
#include "platform/ui_service.h"

#include <cmath>
#include <filesystem>
#include <system_error>

namespace kuv {

// Produces the desktop of one map sheet from a template file and fills it with data. TMapCreator
// hands its map space, template and data folder to a temporary filler, runs it and takes over the
// output. The filler generates the desktop, aims a view at the sheet, resolves the views' model
// scripts through folder indexes and, when graphics are wanted, reads the data and runs the sheet
// file. Indexes are cached by folder under the MINDs child, so views sharing a folder share one
// loaded index. Inputs have to be set before DoIt.
KUV_IMPLEMENT_CLASS(TMapSheetFiller, TTool, "MapSheetFiller") {
  using T = TMapSheetFiller;
  b.Boolean<&T::GetFillGraphics, &T::SetFillGraphics>("FillGraphics");
  b.Boolean<&T::GetNoMIND, &T::SetNoMIND>("NoMIND");
  b.String<&T::GetActualDataDir, &T::SetActualDataDir>("ActualDataDir");
}

KUV_IMPLEMENT_CLASS(TMapCreator, TTool, "MapSheetFiller") {
  using T = TMapCreator;
  b.Object<TMapSpace, &T::GetMapSpace, &T::SetMapSpace>("MapSpace");
  b.FieldString<&T::FDataDirectory>("DataDirectory");
  b.FieldString<&T::FTemplateName>("TemplateName");
  b.FieldBoolean<&T::FFillGraphics>("FillGraphics");
  b.FieldBoolean<&T::FNoMIND>("NoMIND");
}

namespace {

constexpr int32_t kRunScript = 113;
const char* const kCreateScript = "Mapper\\Mapper_Create_MIND.pex";
const char* const kReindexScript = "Mapper\\Mapper_Create_MIND_Reindex.pex";

bool fileExists(const std::string& name) {
  // The overload with an error code makes an unreachable path count as missing instead of
  // throwing.
  std::error_code error;
  return std::filesystem::is_regular_file(name, error);
}

TEntity* childEntity(TElement* parent, const char* name) {
  auto* entity = As<TEntity>(parent);
  return entity ? As<TEntity>(entity->FindElementName(name)) : nullptr;
}

// The index file's root, nil when it does not load.
TElement* loadIndex(const std::string& file) {
  // A load failure becomes nil, which indexState then reports as a wrong index.
  try {
    TElementStoreReader reader;
    return reader.LoadFile(file);
  } catch (const std::exception&) {
    return nullptr;
  }
}

// 0: a sound index; 1: a wrong one (reason set); 2: made for other contents.
int indexState(TElement* root, const std::string& folder, std::string& reason) {
  // The general reason is set up front and stays for a missing root, list or PROP; only a path
  // mismatch replaces it. It means something only when 1 is returned.
  reason = " Chybný index";
  if (!root || root->GetName() != "MIND" || !childEntity(root, "Seznam")) return 1;
  auto* prop = As<TPathRectInfoElement>(static_cast<TEntity*>(root)->FindElementName("PROP"));
  if (!prop) return 1;
  // The stored path has to equal the upper-cased folder, so an index copied along to another
  // folder is refused.
  if (prop->FPath != LocaleUpperCase(folder)) {
    reason = " Chybný index - Nesouhlasí cesta";
    return 1;
  }
  // The stored sum is expected to be one above the folder's: a folder sum of 41.5 needs 42.5 in
  // the index. The small tolerance absorbs floating-point rounding.
  if (std::fabs(GetFolderCheckSum(folder) + 1 - prop->FCheckSum) > 1e-7) return 2;
  return 0;
}

} // namespace

// --- TMapSheetFiller -------------------------------------------------------------------

TMapSpace* TMapSheetFiller::GetMapSpace() const { return FMapSpace; }

// Sorts inputs by class: a map space or nil replaces the present map space, a string element
// becomes a named parameter, and anything else is ignored.
void TMapSheetFiller::SetInput(TElement* element) {
  if (!element || As<TMapSpace>(element)) {
    if (TMapSpace* present = FMapSpace) {
      FMapSpace = nullptr;
      FreeElement(present);
    }
    FMapSpace = static_cast<TMapSpace*>(element);
    if (element) AddElement(element);
    TTool::SetInput(element);
    return;
  }
  if (auto* text = As<TStringElement>(element)) {
    // A parameter of the same name is replaced, so a second TEMPLATE does not leave the first one
    // to be found.
    if (TElement* present = FindElementName(text->GetName())) FreeElement(present);
    AddElement(text);
  }
}

// A parameter that was not given reads as an empty string, which DoIt treats as no template.
std::string TMapSheetFiller::parameter(const std::string& name) {
  for (int i = 0; i < Count(); ++i)
    if (auto* text = As<TStringElement>(At(i)); text && text->GetName() == name)
      return text->GetAsString();
  return {};
}

TEntity* TMapSheetFiller::GetMINDs() {
  if (!FMINDs) {
    auto* minds = new TOwnerEntity;
    minds->SetName("MINDs");
    AddElement(minds);
    FMINDs = minds;
  }
  return FMINDs;
}

// The message carries just the script name, so the folder is left in ActualDataDir before it is
// posted.
void TMapSheetFiller::runIndexScript(const std::string& folder, const std::string& script) {
  FActualDataDir = folder;
  PostTextMsg(kRunScript, script, nullptr);
  ProcessMessages();
}

TEntity* TMapSheetFiller::FolderIndex(const std::string& folder) {
  TEntity* minds = GetMINDs();
  // A cached index is returned without another look at the file or the checksum; a folder is
  // judged once in the filler's life.
  if (auto* cached = As<TEntity>(minds->FindElementName(folder)))
    return childEntity(cached->FindElementName("MIND"), "Seznam");
  const std::string file = (std::filesystem::path(folder) / "MIND.mix").string();
  const std::string question = "Složka " + folder + " ";
  // A refusal is not cached, so the next view using this folder asks again.
  if (!fileExists(file)) {
    if (!UI().AskYesNo(question + "nemá ještě úžasný super index - vytvořit?")) return nullptr;
    runIndexScript(folder, kCreateScript);
    if (!fileExists(file)) return nullptr;
  }
  TElement* root = loadIndex(file);
  std::string reason;
  const int state = indexState(root, folder, reason);
  // The rejected root is destroyed before a script rewrites the file, and the result is loaded
  // afresh. A wrong index is replaced only after a yes, while one made for other contents is
  // reindexed without asking.
  if (state != 0) {
    DestroyElement(root);
    root = nullptr;
    if (state == 1) {
      FActualDataDir = folder;
      if (!UI().AskYesNo(question + reason + " - vytvořit nový?")) return nullptr;
      runIndexScript(folder, kCreateScript);
    } else {
      runIndexScript(folder, kReindexScript);
    }
    // After the script only state 1 is refused; an index whose checksum still differs is accepted.
    root = loadIndex(file);
    // What the script left must still be an index to be used.
    if (indexState(root, folder, reason) == 1) {
      DestroyElement(root);
      return nullptr;
    }
  }
  auto* holder = As<TEntity>(minds->FindElementName(folder));
  if (!holder) {
    holder = new TOwnerEntity;
    holder->SetName(folder);
    minds->AddElement(holder);
  }
  // Emptied first so that the holder has a single root. The list returned lies inside that root,
  // so callers borrow it and must not free it.
  holder->FreeAll();
  holder->AddElement(root);
  return childEntity(root, "Seznam");
}

// Looks only at the desktop's direct children and ignores letter case. The sheet's class picks
// SMO10 or SMO5, MAIN is the fallback, and with none of them the user is told and nothing is
// aimed.
void TMapSheetFiller::aimTargetView(TDesktop* desktop, TMapSpace* space) {
  auto viewNamed = [desktop](const char* name) -> TView* {
    for (int i = 0; i < desktop->Count(); ++i)
      if (auto* view = As<TView>(desktop->At(i)); view && AsciiSameText(view->GetName(), name))
        return view;
    return nullptr;
  };
  TView* view = nullptr;
  if (As<TSMO_10>(space))
    view = viewNamed("SMO10");
  else if (As<TSMO_5>(space))
    view = viewNamed("SMO5");
  if (!view) view = viewNamed("MAIN");
  if (!view) {
    UI().ShowMessage("Pro " + space->GetName() + " nebyl nalezen cílový pohled");
    return;
  }
  TViewProjection* projection = view->GetProjection();
  projection->SetCenter_X(space->GetCenterX());
  projection->SetCenter_Y(space->GetCenterY());
  // A scale set by the template wins: with a sheet scale of 10000, a projection at 5000 stays at
  // 5000 and one at 0 gets 10000.
  if (space->GetScale() > 0 && projection->GetScale() == 0) projection->SetScale(space->GetScale());
}

// A view's own data folder goes before the one passed in; nested desktops are entered with the
// passed folder.
void TMapSheetFiller::resolveScripts(TEntity* desktop, const std::string& folder) {
  for (int i = 0; i < desktop->Count(); ++i) {
    TElement* child = desktop->At(i);
    if (auto* view = As<TView>(child)) {
      const std::string viewFolder = view->FDataDirectory.empty() ? folder : view->FDataDirectory;
      // Either NoMIND flag leaves the index nil, and the script is then filled from the folder
      // alone.
      TEntity* index = FNoMIND || view->FNoMIND ? nullptr : FolderIndex(viewFolder);
      if (auto* script = As<TModelScript>(view->GetModelScript()))
        script->FillWildNames(viewFolder, index);
    } else if (auto* inner = As<TDesktop>(child)) {
      resolveScripts(inner, folder);
    }
  }
}

void TMapSheetFiller::readGraphics(TEntity* desktop) {
  for (int i = 0; i < desktop->Count(); ++i) {
    TElement* child = desktop->At(i);
    if (auto* view = As<TView>(child)) {
      // Views marked FReadAfter are left unread here.
      if (!view->FReadAfter) view->ReadGraphics();
    } else if (auto* inner = As<TDesktop>(child)) {
      readGraphics(inner);
    }
  }
}

void TMapSheetFiller::DoIt() {
  // Cleared first, so a missing or unusable template leaves no output from an earlier run.
  SetOutput(nullptr);
  StartProgress("Tvorba mapy ...", 0, 0);
  SetProgressText("Zpracování šablony");
  ProcessMessages();
  FTemplateFileName = parameter("TEMPLATE");
  TDesktop* desktop = nullptr;
  if (!FTemplateFileName.empty() && fileExists(FTemplateFileName)) {
    auto* generator = new TMSTemplateGenerator;
    generator->SetTemplateFileName(FTemplateFileName);
    generator->DoIt();
    // The desktop is fetched before the generator that made it is destroyed.
    desktop = As<TDesktop>(generator->GetOutput());
    DestroyElement(generator);
  }
  if (!desktop) {
    EndProgress();
    return;
  }
  if (TMapSpace* space = FMapSpace) {
    desktop->SetMapSpace(space);
    aimTargetView(desktop, space);
  }
  SetProgressText("Hledání souborů ...");
  ProcessMessages();
  // Wild names must be resolved before readGraphics, which reads the views' data.
  resolveScripts(desktop, parameter("DATADIR"));
  if (FFillGraphics) {
    SetProgressText("čtení dat ...");
    ProcessMessages();
    readGraphics(desktop);
    std::filesystem::path sheetFile(FTemplateFileName);
    // The sheet file lies beside the template: for "list.abc" it is "list.M3C" if that exists,
    // otherwise "list.MSC". If neither can be read, the interpreter leaves the desktop as it is.
    sheetFile.replace_extension(".M3C");
    if (!fileExists(sheetFile.string())) sheetFile.replace_extension(".MSC");
    TMSCInterpret* interpret = TMSCInterpret::CreateAll(sheetFile.string());
    interpret->SetInput(desktop);
    interpret->DoIt();
    DestroyElement(interpret);
  }
  SetOutput(desktop);
  EndProgress();
}

// --- TMapCreator -----------------------------------------------------------------------

TMapSpace* TMapCreator::GetMapSpace() const { return As<TMapSpace>(GetInput()); }

// The three SetInput calls do not displace one another, because the filler tells them apart by
// class and name. When the run throws, the filler is destroyed before the exception goes on.
void TMapCreator::DoIt() {
  auto* filler = new TMapSheetFiller;
  filler->SetInput(GetMapSpace());
  filler->SetInput(TStringElement::CreateAll("TEMPLATE", FTemplateName));
  filler->SetInput(TStringElement::CreateAll("DATADIR", FDataDirectory));
  filler->SetFillGraphics(FFillGraphics);
  filler->SetNoMIND(FNoMIND);
  try {
    filler->DoIt();
  } catch (...) {
    DestroyElement(filler);
    throw;
  }
  // Has to be read before the filler is destroyed.
  SetOutput(filler->GetOutput());
  DestroyElement(filler);
}

void RegisterMapSheetFillerClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TMapCreator::StaticClass());
}

} // namespace kuv
