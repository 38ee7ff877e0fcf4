// TIniFileElement: one section of one ini file, whose keys scripts read and write as properties.
#pragma once

#include "model/elements.h"
#include "script/kept_handle.h"

#include <string>
#include <string_view>
#include <vector>

namespace kuv {

class TStringListElement;

// An element that stands for one section of one ini file. Whatever property
// a script reads or writes on it by name is taken as a key of that section:
// reading sets Ident to the name and answers Value, writing sets Ident and
// Value; this holds for the names of its own published properties too. It
// is meant to live in a stored model, where FileName and Section are loaded
// as properties (FileName first, since setting Section looks into the file).
//
// It holds no open file: every access opens the file (the path resolved as
// scripts write them) and closes it again. A missing file reads as empty
// texts and nil lists and is not created by writes of single keys; only
// ValuesElement written creates it. The lists that IdentsElement and
// ValuesElement make belong to the caller; PreSetStringListElement is a list
// they fill instead, held by handle and not owned (a freed one reads nil).
// Value and ValuesElement are not stored: they are the file's contents, which
// a load would otherwise write back over the file.
class TIniFileElement : public TElement {
  KUV_CLASS(TIniFileElement)
public:
  const std::string& GetFileName() const { return FFileName; }
  // Stores the name; when no such file exists, the name has no folder part
  // and the Windows folder has a file of that name, stores that file's path
  // instead (this system has no Windows folder: the name stays).
  void SetFileName(const std::string& value);
  const std::string& GetSection() const { return FSection; }
  // Stores the section name, or the empty one when the file has no such
  // section (or does not exist).
  void SetSection(const std::string& value);
  const std::string& GetIdent() const { return FIdent; }
  void SetIdent(const std::string& value) { FIdent = value; }
  const std::string& GetDefaultValue() const { return FDefaultValue; }
  void SetDefaultValue(const std::string& value) { FDefaultValue = value; }

  // The key Ident of Section, DefaultValue when the section has no such key;
  // the empty text when the file does not exist.
  std::string GetValue();
  // Writes the key Ident of Section; nothing when the file does not exist
  // or while a load is under way (model/loading_scope.h).
  void SetValue(const std::string& value);

  // The keys of Section as items named by them, each with its value:
  // appended to PreSetStringListElement (whose every item then gets the
  // value of the key it names) or made into a new list. Nil when the file
  // is missing or the section has no keys.
  TStringListElement* GetIdents();
  // The values of Section's keys in key order, made into items by the
  // string-list rules (empty values left out, "a=b" a named item, any other
  // text an item named by it): appended to PreSetStringListElement or made
  // into a new list. Nil when the file is missing or the section has no keys.
  TStringListElement* GetValues();
  // Writes every item of the list as a key (its name) of Section with its
  // value, creating the file when it is missing. Nil writes nothing, and so
  // does a load.
  void SetValues(TStringListElement* list);

  TStringListElement* GetPreSetStringListElement() const;
  void SetPreSetStringListElement(TStringListElement* list);

  // Looks whether the file exists, and does nothing else.
  void SetIdentsByStringList(const std::vector<std::string>& aStringList);

  std::string GetPropertyStringByName(std::string_view AName) override;
  void SetPropertyStringByName(std::string_view AName, const std::string& aValue) override;

protected:
  // The file's path on this system, empty when the file does not exist.
  std::string existingFile() const;

  std::string FFileName;
  std::string FSection;
  std::string FIdent;
  std::string FDefaultValue;
  TKeptHandle FPreSetStringListElement;
};

// Registers TIniFileElement with the class registry (idempotent).
void RegisterIniFileElementClasses();

} // namespace kuv
