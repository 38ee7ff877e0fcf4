// TIniFileElement: one section of one ini file, whose keys scripts read and write as properties.
#include "script/ini_file_element.h"

#include "model/class_registry.h"
#include "model/loading_scope.h"
#include "model/string_utils.h"
#include "model/typed_values.h"
#include "platform/ini_file.h"
#include "platform/paths.h"

#include <filesystem>
#include <system_error>

namespace kuv {

namespace {

// Maps property access by name to the keys of one section in an ini file. Each read or write
// resolves the stored file name again and works through a short-lived TIniFile, so changes made to
// the file between two calls are seen. FFileName, FSection and FIdent together select the key, and
// access by name changes FIdent on the way. The file name has to be set before the section, which
// is checked against the file at that moment.
bool fileExists(const std::string& name) {
  if (name.empty()) return false;
  std::error_code ec;
  // With the error code passed in, a path that cannot be examined counts as no file instead of
  // throwing.
  return std::filesystem::is_regular_file(ResolvePath(name), ec);
}

// True when the name carries a folder or a drive.
bool hasFolderPart(const std::string& name) {
  return name.find_first_of("\\/:") != std::string::npos;
}

} // namespace

KUV_IMPLEMENT_CLASS(TIniFileElement, TElement, "t_IniFile") {
  using T = TIniFileElement;
  b.String<&T::GetFileName, &T::SetFileName>("FileName");
  b.String<&T::GetSection, &T::SetSection>("Section");
  b.String<&T::GetIdent, &T::SetIdent>("Ident");
  b.String<&T::GetDefaultValue, &T::SetDefaultValue>("DefaultValue");
  b.String<&T::GetValue, &T::SetValue>("Value").Stored(false);
  b.Object<TStringListElement, &T::GetIdents, nullptr>("IdentsElement");
  b.Object<TStringListElement, &T::GetValues, &T::SetValues>("ValuesElement").Stored(false);
  b.Object<TStringListElement, &T::GetPreSetStringListElement, &T::SetPreSetStringListElement>(
      "PreSetStringListElement");
}

std::string TIniFileElement::existingFile() const {
  return fileExists(FFileName) ? ResolvePath(FFileName) : std::string();
}

void TIniFileElement::SetFileName(const std::string& value) {
  FFileName = value;
  // A name that is found as given, or that carries a folder, is kept. Only a bare name such as
  // "app.ini" that is not found goes on to the search in the Windows folder.
  if (fileExists(value) || hasFolderPart(value)) return;
  const std::string windows = GetWindowsDir();
  if (windows.empty()) return; // "\" + name would name a file in the root folder
  const std::string inWindows = windows + "\\" + value;
  if (fileExists(inWindows)) FFileName = inWindows;
}

void TIniFileElement::SetSection(const std::string& value) {
  FSection = value;
  const std::string file = existingFile();
  // The check is made only here: a section added to the file later does not bring the name back,
  // and a later change of FileName does not test the section again.
  if (file.empty() || !TIniFile(file).SectionExists(value)) FSection.clear();
}

std::string TIniFileElement::GetValue() {
  const std::string file = existingFile();
  if (file.empty()) return {};
  return TIniFile(file).ReadString(FSection, FIdent, FDefaultValue);
}

void TIniFileElement::SetValue(const std::string& value) {
  if (IsLoadUnderWay()) return; // the value is the file's: a load writes nothing
  const std::string file = existingFile();
  // A write to a missing file is dropped silently, so the caller gets no sign of it.
  if (file.empty()) return;
  TIniFile(file).WriteString(FSection, FIdent, value);
}

TStringListElement* TIniFileElement::GetIdents() {
  const std::string file = existingFile();
  if (file.empty()) return nullptr;
  TIniFile ini(file);
  const std::vector<std::string> keys = ini.ReadSection(FSection);
  // Returns before the preset list is touched, so a section without keys leaves that list as it
  // was.
  if (keys.empty()) return nullptr;
  TStringListElement* list = GetPreSetStringListElement();
  if (list)
    list->AddStringList(keys);
  else
    list = TStringListElement::CreateFromStringList(keys);
  // Runs over the whole list, not just the keys added now. An item that was already in the preset
  // list and names no key of this section is therefore given the empty text.
  for (int i = 0; i < list->Count(); ++i)
    list->SetString(i, ini.ReadString(FSection, list->GetNameAtIndex(i), ""));
  return list;
}

TStringListElement* TIniFileElement::GetValues() {
  const std::string file = existingFile();
  if (file.empty()) return nullptr;
  TIniFile ini(file);
  const std::vector<std::string> keys = ini.ReadSection(FSection);
  if (keys.empty()) return nullptr;
  std::vector<std::string> values;
  values.reserve(keys.size());
  // Read in the order of keys, so that the values follow the order of the section.
  for (const std::string& key : keys) values.push_back(ini.ReadString(FSection, key, ""));
  TStringListElement* list = GetPreSetStringListElement();
  if (!list) return TStringListElement::CreateFromStringList(values);
  list->AddStringList(values);
  return list;
}

void TIniFileElement::SetValues(TStringListElement* list) {
  if (!list || IsLoadUnderWay()) return;
  // Takes the resolved path directly, since existingFile would give an empty path for a missing
  // file and this write has to be able to create it.
  TIniFile ini(ResolvePath(FFileName));
  for (int i = 0; i < list->Count(); ++i)
    ini.WriteString(FSection, list->GetNameAtIndex(i), list->GetString(i));
}

TStringListElement* TIniFileElement::GetPreSetStringListElement() const {
  return As<TStringListElement>(FPreSetStringListElement.Get());
}

void TIniFileElement::SetPreSetStringListElement(TStringListElement* list) {
  FPreSetStringListElement.Set(list);
}

void TIniFileElement::SetIdentsByStringList(const std::vector<std::string>&) {
  existingFile(); // the file is opened and closed again; nothing is read
}

std::string TIniFileElement::GetPropertyStringByName(std::string_view AName) {
  // The name stays in Ident after the call: once "Color" has been read this way, reading Value
  // answers the key "Color" again.
  FIdent = std::string(AName);
  return GetValue();
}

void TIniFileElement::SetPropertyStringByName(std::string_view AName, const std::string& aValue) {
  // Ident changes even when SetValue then writes nothing, as during a load or with a missing file.
  FIdent = std::string(AName);
  SetValue(aValue);
}

void RegisterIniFileElementClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TIniFileElement::StaticClass());
}

} // namespace kuv
