// Script tools for ini files: T_IniFile keeps one file open, T_IniWrite and T_IniRead write and
// read one key through it.
#pragma once

#include "model/tools.h"

#include <memory>
#include <string>

namespace kuv {

class TIniFile;
class TStringListElement;

// A tool that keeps one ini file open from the time FileName is set (the
// path expanded against the root folder) until the next FileName or its
// destruction; every write goes to the disk at once. Scripts create it,
// give it a FileName and read or write through it, key by key (Value, or
// the tools T_IniWrite and T_IniRead with it as input) or a whole section
// at a time (SectionElement). Without a file, Value reads DefaultValue,
// writes do nothing and SectionElement reads an empty list and ignores what
// it is given.
//
// Its child "SLE", a string list made on first use, carries the section
// that SectionElement read or wrote last; it lives with the tool. Value and
// SectionElement are not stored: they are the file's contents, which a load
// would otherwise write back over the file.
class T_IniFile : public TTool {
  KUV_CLASS(T_IniFile)
public:
  T_IniFile();
  ~T_IniFile() override;

  const std::string& GetFileName() const { return FFileName; }
  // Stores ExpandProgramPath(value) and opens a new file object on it in
  // place of the one held before.
  void SetFileName(const std::string& value);
  const std::string& GetSection() const { return FSection; }
  void SetSection(const std::string& value) { FSection = value; }
  const std::string& GetIdent() const { return FIdent; }
  void SetIdent(const std::string& value) { FIdent = value; }
  const std::string& GetDefaultValue() const { return FDefaultValue; }
  void SetDefaultValue(const std::string& value) { FDefaultValue = value; }

  // The key Ident of Section (DefaultValue when it is missing or no file is
  // open).
  std::string GetValue();
  // Writes the key Ident of Section when a file is open (never while a load
  // is under way, model/loading_scope.h).
  void SetValue(const std::string& value);

  // SLE, emptied and filled with the keys of Section, each with its value
  // (empty when no file is open or the section has no keys).
  TEntity* GetSectionElement();
  // Replaces the whole of Section with the items of a string list (names
  // and values) or the names of another entity's children (with empty
  // values); nil erases the section. SLE then holds what was written. The
  // list may be SLE itself: a section read, changed and written back. A
  // load changes nothing.
  void SetSectionElement(TEntity* entity);

  // The open file object, nil before FileName is set.
  TIniFile* Ini() const { return FIni.get(); }
  // The child "SLE", made on first use.
  TStringListElement* SLE();

protected:
  void ForgetChild(TElement* child) override;

  std::string FFileName;
  std::string FSection;
  std::string FIdent;
  std::string FDefaultValue;
  TElementRef<TStringListElement> FSLE;
  std::unique_ptr<TIniFile> FIni;
};

// Writes one key through the T_IniFile given as input: the input's Section,
// Ident and Value are set from the tool's (which writes the key). Any other
// input does nothing. Positional arguments: Section, Ident, then Value.
class T_IniWrite : public TTool {
  KUV_CLASS(T_IniWrite)
public:
  const std::string& GetValue() const { return FValue; }
  void SetValue(const std::string& value) { FValue = value; }
  const std::string& GetSection() const { return FSection; }
  void SetSection(const std::string& value) { FSection = value; }
  const std::string& GetIdent() const { return FIdent; }
  void SetIdent(const std::string& value) { FIdent = value; }

  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;

protected:
  std::string FValue;
  std::string FSection;
  std::string FIdent;
};

// Reads one key through the T_IniFile given as input: the input's Section,
// Ident and DefaultValue are set from the tool's and Result is the input's
// Value (the key, or the default). Any other input does nothing and leaves
// Result as it was. Positional arguments: Section, Ident, then
// DefaultValue. Value is kept and not used.
class T_IniRead : public TResultTool {
  KUV_CLASS(T_IniRead)
public:
  const std::string& GetValue() const { return FValue; }
  void SetValue(const std::string& value) { FValue = value; }
  const std::string& GetSection() const { return FSection; }
  void SetSection(const std::string& value) { FSection = value; }
  const std::string& GetIdent() const { return FIdent; }
  void SetIdent(const std::string& value) { FIdent = value; }
  const std::string& GetDefaultValue() const { return FDefaultValue; }
  void SetDefaultValue(const std::string& value) { FDefaultValue = value; }

  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;

protected:
  std::string FValue;
  std::string FSection;
  std::string FIdent;
  std::string FDefaultValue;
};

// Registers T_IniFile, T_IniWrite and T_IniRead with the class registry
// (idempotent).
void RegisterIniToolsClasses();

} // namespace kuv
