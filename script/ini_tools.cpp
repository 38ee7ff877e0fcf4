// Script tools for ini files: T_IniFile keeps one file open, T_IniWrite and T_IniRead write and
// read one key through it.
#include "script/ini_tools.h"

#include "model/class_registry.h"
#include "model/loading_scope.h"
#include "model/string_utils.h"
#include "model/typed_values.h"
#include "platform/ini_file.h"
#include "platform/paths.h"

#include <utility>
#include <vector>

namespace kuv {

// --- T_IniFile ----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(T_IniFile, TTool, "t_IniFile") {
  using T = T_IniFile;
  b.String<&T::GetFileName, &T::SetFileName>("FileName");
  b.String<&T::GetSection, &T::SetSection>("Section");
  b.String<&T::GetIdent, &T::SetIdent>("Ident");
  b.String<&T::GetDefaultValue, &T::SetDefaultValue>("DefaultValue");
  b.String<&T::GetValue, &T::SetValue>("Value").Stored(false);
  b.Object<TEntity, &T::GetSectionElement, &T::SetSectionElement>("SectionElement").Stored(false);
}

// Defined here because destroying the unique_ptr member needs the complete TIniFile, which the
// header only declares.
T_IniFile::T_IniFile() = default;
T_IniFile::~T_IniFile() = default;

void T_IniFile::SetFileName(const std::string& value) {
  FFileName = ExpandProgramPath(value);
  // The old file object is destroyed before the new one is constructed. Plain assignment would
  // build the new one first, so two would exist at once, possibly on the same file.
  FIni.reset();
  FIni = std::make_unique<TIniFile>(ResolvePath(FFileName));
}

std::string T_IniFile::GetValue() {
  if (!FIni) return FDefaultValue;
  return FIni->ReadString(FSection, FIdent, FDefaultValue);
}

void T_IniFile::SetValue(const std::string& value) {
  // The value is the file's: a load writes nothing.
  if (FIni && !IsLoadUnderWay()) FIni->WriteString(FSection, FIdent, value);
}

TStringListElement* T_IniFile::SLE() {
  if (!FSLE) {
    FSLE = new TStringListElement;
    FSLE->SetName("SLE");
    // The list becomes a child of the tool, so FSLE is a second reference to it, which ForgetChild
    // has to clear.
    AddElement(FSLE);
  }
  return FSLE;
}

// With FSLE back to nil, the next SLE() call makes a fresh list instead of returning one that is
// no longer a child.
void T_IniFile::ForgetChild(TElement* child) {
  TTool::ForgetChild(child);
  if (child && child == FSLE) FSLE = nullptr;
}

TEntity* T_IniFile::GetSectionElement() {
  TStringListElement* list = SLE();
  // Emptied before the early returns, so items of a section read earlier do not linger when there
  // is no file or no key. The same list object is returned each time: a second read replaces what
  // an earlier caller still holds.
  list->FreeAll();
  if (!FIni) return list;
  const std::vector<std::string> keys = FIni->ReadSection(FSection);
  if (keys.empty()) return list;
  list->AddStringList(keys);
  // The list holds only names so far; this pass fills in the values. Names are read back from the
  // list, so index i means the same item in the lookup and in the store.
  for (int i = 0; i < list->Count(); ++i)
    list->SetString(i, FIni->ReadString(FSection, list->GetNameAtIndex(i), ""));
  return list;
}

void T_IniFile::SetSectionElement(TEntity* entity) {
  if (!FIni || IsLoadUnderWay()) return;
  // Taken before SLE is emptied: the entity may be SLE itself.
  std::vector<std::pair<std::string, std::string>> items;
  if (auto* given = As<TStringListElement>(entity)) {
    for (int i = 0; i < given->Count(); ++i)
      items.emplace_back(given->GetNameAtIndex(i), given->GetString(i));
  } else if (entity) {
    for (int i = 0; i < entity->Count(); ++i)
      if (TElement* child = entity->At(i)) items.emplace_back(child->GetName(), std::string());
  }
  TStringListElement* list = SLE();
  list->FreeAll();
  // Writing alone would leave old keys behind. A section with a=1 and b=2 that is given only b=3
  // ends up with b=3 alone. For a nil entity there are no items, so this erasure is the whole
  // effect.
  FIni->EraseSection(FSection);
  for (const auto& [name, value] : items) list->AddNameString(name, value);
  for (int i = 0; i < list->Count(); ++i)
    FIni->WriteString(FSection, list->GetNameAtIndex(i), list->GetString(i));
}

// --- T_IniWrite ---------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(T_IniWrite, TTool, "t_IniFile") {
  using T = T_IniWrite;
  b.String<&T::GetSection, &T::SetSection>("Section");
  b.String<&T::GetIdent, &T::SetIdent>("Ident");
  b.String<&T::GetValue, &T::SetValue>("Value");
}

std::string T_IniWrite::NumberToPropertyName(int32_t number) {
  if (number == 0) return "Section";
  if (number == 1) return "Ident";
  return number > 1 ? "Value" : std::string();
}

void T_IniWrite::DoIt() {
  auto* ini = As<T_IniFile>(GetInput());
  if (!ini) return;
  ini->SetSection(FSection);
  ini->SetIdent(FIdent);
  // Must come last: it writes at once under the input's current Section and Ident. Both stay set
  // on the input afterwards.
  ini->SetValue(FValue);
}

// --- T_IniRead ----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(T_IniRead, TResultTool, "t_IniFile") {
  using T = T_IniRead;
  b.String<&T::GetSection, &T::SetSection>("Section");
  b.String<&T::GetIdent, &T::SetIdent>("Ident");
  b.String<&T::GetValue, &T::SetValue>("Value");
  b.String<&T::GetDefaultValue, &T::SetDefaultValue>("DefaultValue");
}

std::string T_IniRead::NumberToPropertyName(int32_t number) {
  if (number == 0) return "Section";
  if (number == 1) return "Ident";
  return number > 1 ? "DefaultValue" : std::string();
}

void T_IniRead::DoIt() {
  auto* ini = As<T_IniFile>(GetInput());
  if (!ini) return;
  ini->SetSection(FSection);
  ini->SetIdent(FIdent);
  // GetValue falls back on the input's own default, so this has to precede the read. It also
  // replaces the default the input had before.
  ini->SetDefaultValue(FDefaultValue);
  SetResult(ini->GetValue());
}

void RegisterIniToolsClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const TClass* cls :
       {&T_IniFile::StaticClass(), &T_IniWrite::StaticClass(), &T_IniRead::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
