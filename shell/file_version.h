// The version record of a program or plug-in file: the build puts it into the file as an ELF
// section ".kuv_version" of "key=value" lines, and it is read from the file, never run.
#pragma once

#include "model/object.h"

#include <cstdint>
#include <map>
#include <string>

namespace kuv {

// The name of the section that holds the record.
inline constexpr const char* kVersionSectionName = ".kuv_version";

// Puts a version record (a string literal of "key=value" lines) into the
// program or plug-in being built, under that variable name, where
// TFileVersion finds it.
#define KUV_VERSION_RECORD(name, text)                                                             \
  extern "C" __attribute__((section(".kuv_version"), used)) const char name[] = text

// Reads the version record of a file. Keys of the record:
// FixedFileVersion=major.minor.release.build (the fixed part; optional
// FileFlagsMask and FileFlags go with it), Translation=LLLL CCCC (language and
// character set, 4 hexadecimal digits each), and the named strings
// (ProductName, FileVersion, InternalName, FileDescription, ...). Never
// raises: a failure is an Error text, and then every number reads 0 and every
// string reads empty.
class TFileVersion : public TPersistent {
public:
  TFileVersion();

  const std::string& GetFileName() const { return FFileName; }
  // Reads the record of that file.
  void SetFileName(const std::string& value);
  const std::string& GetError() const { return FError; }
  uint16_t GetMajorVersion() const;
  uint16_t GetMinorVersion() const;
  uint16_t GetRelease() const;
  uint16_t GetBuild() const;
  uint32_t GetFileFlagsMask() const;
  uint32_t GetFileFlags() const;
  // The name of the record's language.
  std::string GetLanguage() const;
  // The named string: the text; "No " + Item for a key present with an empty
  // value; empty for a key the record lacks.
  std::string InfoString(const std::string& Item) const;
  std::string GetCompanyName() const { return InfoString("CompanyName"); }
  std::string GetFileDescription() const { return InfoString("FileDescription"); }
  std::string GetFileVersion() const { return InfoString("FileVersion"); }
  std::string GetInternalName() const { return InfoString("InternalName"); }
  std::string GetLegalCopyright() const { return InfoString("LegalCopyright"); }
  std::string GetOriginalFilename() const { return InfoString("OriginalFilename"); }
  std::string GetProductName() const { return InfoString("ProductName"); }
  std::string GetProductVersion() const { return InfoString("ProductVersion"); }

private:
  void release();

  int32_t FInfoSize = 0;
  std::string FError;
  std::string FFileName;
  // The record's lines by key, kept while there is no error.
  std::map<std::string, std::string> FInfo;
  uint16_t FVersion[4] = {0, 0, 0, 0};
  uint32_t FFlagsMask = 0;
  uint32_t FFlags = 0;
  uint16_t FLanguage = 0;
  uint16_t FCharSet = 0;
};

} // namespace kuv
