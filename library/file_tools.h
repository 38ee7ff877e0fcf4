// Script library: paths, files and folders, starting programs and documents, and help files.
#pragma once

#include "model/tools.h"

#include <cstdint>
#include <string>

namespace kuv {

// Path resolved against RootPath (relative paths appended, others kept).
class TGetAbsoluteFilePath : public TResultTool {
  KUV_CLASS(TGetAbsoluteFilePath)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  std::string FPath, FRootPath;
};

// Path relative to RootPath (the root folder when empty) when it begins
// with it, case ignored; a path without ":" or elsewhere is kept.
class TGetRelativeFilePath : public TGetAbsoluteFilePath {
  KUV_CLASS(TGetRelativeFilePath)
public:
  void DoIt() override;
};

// Deletes the file FileName when it exists; no result. The base of the
// tools that take one FileName.
class TDeleteFile : public TResultTool {
  KUV_CLASS(TDeleteFile)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  std::string FFileName;
};

// Copies FileName to FileName1 (written under a temporary name and renamed
// when whole), with progress when it is larger than ProgressSize (1024 when
// 0). Result and Error: empty/0 done, "1" no source, "2" source not
// readable (also midway), "3" target not writable (also midway).
class TCopyFile : public TDeleteFile {
  KUV_CLASS(TCopyFile)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  std::string FFileName1;
  int32_t FProgressSize = 0;
};

// Moves FileName to FileName1 (also across file systems; an existing
// target is not replaced). Result and Error: empty/0 moved, "1" no source,
// "2" the move failed.
class TRenameFile : public TCopyFile {
  KUV_CLASS(TRenameFile)
public:
  void DoIt() override;
};

// Copies the folder Directory with its whole tree into Directory1, as its
// sub-folder. "0" done, "1" no source folder, "2" no target folder, "3" some
// file or folder could not be copied (the rest is).
class TCopyDirectory : public TResultTool {
  KUV_CLASS(TCopyDirectory)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  std::string FDirectory, FDirectory1;
};

// Creates Directory with every missing folder above it: "0" when it exists
// then, "1" when it failed or no name was given.
class TForceDirectories : public TResultTool {
  KUV_CLASS(TForceDirectories)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  std::string FDirectory;
};

// "true" or "false": the file (or folder) FileName exists.
class TFileExists : public TDeleteFile {
  KUV_CLASS(TFileExists)
public:
  void DoIt() override;
};
class TDirectoryExists : public TDeleteFile {
  KUV_CLASS(TDirectoryExists)
public:
  void DoIt() override;
};

// The part of FileName after, or up to and including, its last "\" or ":".
class TExtractFileName : public TDeleteFile {
  KUV_CLASS(TExtractFileName)
public:
  void DoIt() override;
};
class TExtractFilePath : public TDeleteFile {
  KUV_CLASS(TExtractFilePath)
public:
  void DoIt() override;
};

// Starts the program FileName with Params as its one argument (no shell
// between), or, without a FileName, opens Params with the desktop's default
// application. Waits for nothing.
class TRunProcess : public TTool {
  KUV_CLASS(TRunProcess)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  std::string FFileName, FParams;
};

// Opens the help file FileName (a "file::/topic" address opens the file)
// with the desktop's default application.
class THTMLHelp : public TResultTool {
  KUV_CLASS(THTMLHelp)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  std::string FFileName;
};

} // namespace kuv
