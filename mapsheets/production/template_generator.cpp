// Map-sheet templates: sections made into desktop elements, includes and
// the .MSI side file.
#include "mapsheets/production/template_generator.h"

#include "exchange/model_scripts.h"
#include "model/class_registry.h"
#include "model/property_access.h"
#include "platform/exceptions.h"
#include "platform/ini_file.h"
#include "platform/locale_text.h"
#include "platform/ui_service.h"

#include <filesystem>
#include <system_error>

namespace kuv {

// Builds a desktop from a template file: a section creates an element by class name, the element
// takes the property lines that follow, and it is then shifted and collected under the first
// desktop found. DoIt and readProperties pull lines from one shared reader, so each continues
// exactly where the other stopped. An include runs a second generator with its own reader and a
// copy of the list of open templates, which is what stops a template from including itself. The
// side file is applied last, when the desktop is complete.
KUV_IMPLEMENT_CLASS(TDiredView, TView, "MSTemplate") {}

KUV_IMPLEMENT_CLASS(TMSTemplateGenerator, TTechnology, "MSTemplate") {
  using T = TMSTemplateGenerator;
  b.Float<&T::GetDeltaX, &T::SetDeltaX>("DeltaX");
  b.Float<&T::GetDeltaY, &T::SetDeltaY>("DeltaY");
}

namespace {

// The file as one name for every way of writing it, to tell an include of
// a template being read.
std::string sameFile(const std::string& name) {
  std::error_code error;
  // The overload with an error code does not throw, and it accepts a path whose tail does not
  // exist yet; on failure the name is compared as written.
  std::filesystem::path path = std::filesystem::weakly_canonical(name, error);
  return error ? name : path.string();
}

// LIN1, LIN_B, LINE and the like stand for LIN (and ARE..., PNT... alike),
// the three letters as written.
std::string infoViewKey(const std::string& key) {
  if (key.size() > 3) {
    // Case is ignored in the comparison but kept in the result: "lin_b" gives "lin".
    const std::string head = AsciiUpperCase(key.substr(0, 3));
    if (head == "ARE" || head == "LIN" || head == "PNT") return key.substr(0, 3);
  }
  return key;
}

// The property of that name or a line of the view's model script.
void setViewLine(TView* view, const std::string& name, const std::string& value) {
  const int index = GetPropIndexByName(view, name);
  if (index >= 0) {
    // A property of the view wins over the script: a value it refuses throws and is not passed on
    // as a script line.
    if (!TrySetPropStringByInfo(view, &view->ClassType()->Prop(index), value))
      throw ENelpa(view->ClassName() + ": Chyba nastavení\r" + name + " <- " + value);
    return;
  }
  if (auto* script = As<TModelScript>(view->GetModelScript()))
    script->AddLayerOrParameter(name, value);
}

} // namespace

void TMSTemplateGenerator::readProperties(TElement* element, bool view) {
  bool isParameter = false, isSection = false, last = false;
  std::string name, value;
  // The flag is tested only at the loop head, so a parameter delivered together with the end of
  // the file is still applied. Section lines met before END are skipped, so a section without END
  // swallows the ones after it.
  while (!last) {
    FReader->DejRadek(isParameter, isSection, last, name, value);
    if (!isParameter) continue;
    if (name == "END") return;
    if (name.empty()) continue;
    if (view) {
      // The cast relies on handleElement, which passes true only for a TView. A bad value throws
      // here and ends the whole view, while other elements report it below and read on.
      setViewLine(static_cast<TView*>(element), name, value);
      continue;
    }
    const int index = GetPropIndexByName(element, name);
    if (index < 0)
      UI().ShowError(element->ClassName() + ": Neregistrovaná vlastnost " + name);
    else if (!TrySetPropStringByInfo(element, &element->ClassType()->Prop(index), value))
      UI().ShowError(element->ClassName() + ": Chyba nastavení\r" + name + " <- " + value);
  }
}

TDesktop* TMSTemplateGenerator::readInclude(TDeskTopFile* file) {
  const std::string name = file->GetFileName();
  const std::string key = sameFile(name);
  // DoIt has already pushed the current file, so direct and indirect loops are both caught: when A
  // includes B and B includes A, the list in B is A, B and the second A is refused.
  for (const std::string& outer : FIncludedBy)
    if (outer == key) {
      UI().ShowError("Šablona " + name + " vkládá sama sebe");
      return nullptr;
    }
  // The instance is made from the runtime class, so a derived generator also reads its includes
  // with its own class.
  auto* inner = static_cast<TMSTemplateGenerator*>(ClassType()->CreateInstance());
  inner->SetTemplateFileName(name);
  inner->SetDeltaX(file->FDeltaX);
  inner->SetDeltaY(file->FDeltaY);
  inner->FIncludedBy = FIncludedBy;
  TDesktop* included = nullptr;
  try {
    inner->DoIt();
    included = As<TDesktop>(inner->GetOutput());
  } catch (...) {
    DestroyElement(inner);
    throw;
  }
  // The output belongs to the caller, so the desktop outlives the generator that read it.
  DestroyElement(inner);
  return included;
}

void TMSTemplateGenerator::handleElement(TElement* element, TDesktop*& desktop) {
  if (!desktop) {
    if (auto* first = As<TDesktop>(element)) {
      // Assigned before the properties are read, so an exception there still leaves this desktop
      // as the result.
      desktop = first;
      readProperties(first, false);
      first->Move(FDeltaX, FDeltaY);
    } else {
      // Elements ahead of the first desktop have nowhere to go. Their property lines stay unread
      // and DoIt passes over them, since it acts on section lines only.
      DestroyElement(element);
    }
    return;
  }
  if (auto* file = As<TDeskTopFile>(element)) {
    TDesktop* included = nullptr;
    try {
      readProperties(file, false);
      included = readInclude(file);
    } catch (...) {
      DestroyElement(file);
      throw;
    }
    DestroyElement(file);
    if (included) desktop->AddElement(included);
    return;
  }
  try {
    auto* view = As<TView>(element);
    readProperties(element, view != nullptr);
    // The shift follows the property lines, so it applies to the rectangle they leave behind.
    if (auto* rect = As<TRectEntity>(element)) rect->Move(FDeltaX, FDeltaY);
  } catch (...) {
    DestroyElement(element);
    throw;
  }
  // Outside the try, so the catch above cannot destroy an element already handed over.
  desktop->AddElement(element);
}

void TMSTemplateGenerator::DoIt() {
  SetOutput(nullptr);
  if (FTemplateFileName.empty()) return;
  FIncludedBy.push_back(sameFile(FTemplateFileName));
  TDesktop* desktop = nullptr;
  bool opened = false;
  FReader = std::make_unique<TCteniParametru>(FTemplateFileName, opened);
  if (opened) {
    bool isParameter = false, isSection = false, last = false;
    std::string name, value;
    while (!last) {
      FReader->DejRadek(isParameter, isSection, last, name, value);
      if (!isSection) continue;
      const std::string className = AsciiSameText(value, "TMAPA") ? "TDesktop" : value;
      TElement* element = CreateElementByClassName(className);
      // A class name that creates nothing is skipped together with its property lines.
      if (!element) continue;
      try {
        handleElement(element, desktop);
      } catch (const std::exception&) {
        UI().ShowError("Chyba v načítání elementu " + value);
      }
      // readProperties keeps an end flag of its own, so the reader is asked whether it ran out of
      // lines in there.
      last = last || !FReader->GetSouborOK();
    }
  }
  FReader.reset();
  FIncludedBy.pop_back();
  if (!desktop) return;
  applyMsi(desktop);
  SetOutput(desktop);
}

void TMSTemplateGenerator::applyMsi(TDesktop* desktop) {
  const std::string msi =
      std::filesystem::path(FTemplateFileName).replace_extension(".MSI").string();
  std::error_code error;
  if (!std::filesystem::is_regular_file(msi, error)) return;
  const TIniFile ini(msi);
  if (ini.SectionExists("INFOVIEW")) {
    auto* view = new TView;
    view->SetName("INFOVIEW");
    desktop->AddElement(view);
    for (const std::string& line : ini.ReadSectionValues("INFOVIEW")) {
      const size_t eq = line.find('=');
      // Without "=" the position is npos, so the whole line becomes the key and the value is
      // empty.
      const std::string key = line.substr(0, eq);
      const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
      try {
        setViewLine(view, infoViewKey(key), value);
      } catch (const std::exception& e) {
        UI().ShowError(e.what());
      }
    }
  }
  if (ini.SectionExists("REMOVE"))
    for (int n = 0;; ++n) {
      const std::string name = ini.ReadString("REMOVE", "ELEMENT" + std::to_string(n), "");
      // Numbering starts at ELEMENT0 and the first gap ends it: with ELEMENT0 and ELEMENT2 only
      // the first is handled.
      if (name.empty()) break;
      for (int i = 0; i < desktop->Count(); ++i)
        if (TElement* child = desktop->At(i); child && AsciiSameText(child->GetName(), name)) {
          desktop->FreeElement(child);
          // One name removes one direct child. Leaving at once also avoids walking on with an
          // index that the removal has shifted.
          break;
        }
    }
}

void RegisterTemplateGeneratorClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TDiredView::StaticClass());
  RegisterElementClass(&TMSTemplateGenerator::StaticClass());
}

} // namespace kuv
