// Model scripts in memory: the layer scripts of a map with their file patterns and properties,
// the expansion of the patterns into data paths (folder listings or a folder index), the folder
// walker, the name=value line format and the tools that read and write the lines.
#pragma once

#include "geometry/rect_entity.h"
#include "model/recursors.h"
#include "model/tools.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

class TPropertyList;
class TStringElement;
class TStringListElement;

// ---- The line format -------------------------------------------------------------------------
// One place for reading and writing model-script lines, used by the script readers, the writer
// and the layer import dialog.

struct TModelScriptLine {
  std::string Name;
  std::string Value;
};

// Splits a line at its first "=", which must stand within the first 255 characters; name and
// value are trimmed of blanks. Nothing for a line without "=" there or with an empty name.
std::optional<TModelScriptLine> ParseModelScriptLine(std::string_view line);
// name + "=" + value.
std::string FormatModelScriptLine(std::string_view name, std::string_view value);
// A layer kind that TModelScriptCreator opens a layer for: "LIN", "ARE", "PNT", "TXT",
// "LINSYM", "ELEMENT", "RAS", "FILE" or "TAB", in any letter case.
bool IsModelScriptLayerKind(std::string_view name);
// A name that begins with one of "!", "+", "-", "<", ">", "@".
bool IsModelScriptPropertyName(std::string_view name);

// ---- Paths -----------------------------------------------------------------------------------

// True when the path is not empty and contains ":" or begins with "\" (or, on this system,
// with "/").
bool IsAbsolutePath(std::string_view s);
// Whether a file name matches a mask of "*" and "?" wildcards, ASCII letters compared without
// regard to case (as the folder listings of the stored scripts expect).
bool MatchesFileMask(std::string_view name, std::string_view mask);

// The attribute sets of the listings: folders only, and every entry but folders.
constexpr uint16_t faListDirectories = 16;
constexpr uint16_t faListFiles = 495;

// Walks a folder and its subfolders (pre-order; each folder's own matches sorted) at creation.
// Paths is made when the first folder has been scanned; whoever asked for the listing takes it
// over (TakePaths). A folder reached a second time (through a link) is not walked again; the
// walk keeps a stack of its own, so deep trees cost no C++ stack.
class TDirSurfer {
public:
  TDirSurfer(const std::string& aBasicDir, const std::string& aMask, uint16_t aAttr);
  virtual ~TDirSurfer() = default;
  TDirSurfer(const TDirSurfer&) = delete;
  TDirSurfer& operator=(const TDirSurfer&) = delete;

  virtual bool OKFilter(const std::string& aPath);
  virtual void AddToList(std::vector<std::string>& List, const std::string& aPath);
  virtual void AddDirToPaths(std::vector<std::string>& List);

  const std::string& BasicDir() const { return FBasicDir; }
  const std::vector<std::string>* Paths() const { return FPaths ? &*FPaths : nullptr; }
  std::optional<std::vector<std::string>> TakePaths() { return std::move(FPaths); }

protected:
  void Walk();

  std::string FBasicDir;
  std::string FMask;
  uint16_t FAttr = 0;
  std::optional<std::vector<std::string>> FPaths;
};

// The paths below the folder (see TDirSurfer), possibly none.
std::vector<std::string> ListFilesRecursive(const std::string& folder, const std::string& mask,
                                            uint16_t attributes);
// The matches of one folder, in the order the file system lists them.
std::vector<std::string> ListFiles(const std::string& folder, const std::string& mask,
                                   uint16_t attributes);

// The regular expression a relative pattern becomes in index mode (upper case). "*" stands for
// any text, a leading "+" for any folders; other characters that mean something to a regular
// expression are escaped, except "." (any character), which the stored scripts rely on.
std::string IndexPatternFor(const std::string& aDescription);

// ---- Layer and model scripts -----------------------------------------------------------------

// One layer of a model script: its Name is the layer kind, Description the file pattern (or
// the class of an "ELEMENT" layer), its children the found paths and the property list.
// Created by TModelScript or the tools below and owned by the model script (or scripts) that
// hold it.
class TLayerScript : public TRectEntity {
  KUV_CLASS(TLayerScript)
public:
  // Expands Description into path children: by listing folders when the pattern is absolute
  // or there is no index, else by matching the index records of the pattern's extension.
  virtual void FillWildNames(const std::string& aDataDir, TEntity* aIndex);
  void AddProperty(TStringElement* aStringElement);
  TStringElement* AddPropertyByName(const std::string& aName);
  // The first property list child; nil when the layer has none.
  TPropertyList* GetProperties();
  int32_t GetIntegerProp(const std::string& aPropName);
  double GetDoubleProp(const std::string& aPropName);
  void SetIntegerProp(const std::string& aPropName, int32_t aValue);
  void SetDoubleProp(const std::string& aPropName, double aValue);
  void FreeAll() override;

  const std::string& GetDescription() const { return FDescription; }
  void SetDescription(const std::string& value) { FDescription = value; }
  bool GetGoIntoDirs() const;
  void SetGoIntoDirs(bool value);

private:
  void freePaths();
  void fillByListing(const std::string& aDataDir);
  void fillFromIndex(TEntity* aIndex);
  void insertPath(const std::string& path);
  TStringElement* findProp(const std::string& aPropName);

  std::string FDescription;
};

// The layer scripts of one map in line order, and the one opened last.
class TModelScript : public TRectEntity {
  KUV_CLASS(TModelScript)
public:
  // A layer kind in upper case ("KUV", "LIN", "ARE", "PNT", "TXT", "LINSYM", "ELEMENT", "RAS")
  // opens a layer; a property name adds a property to the current layer; the rest is ignored.
  void AddLayerOrParameter(const std::string& aParameterName, const std::string& aHodnota);
  TLayerScript* AddLayerScript(const std::string& aType, const std::string& aFunction);
  void AddLayerProp(const std::string& aName, const std::string& aValue);
  void FillWildNames(const std::string& aDataDir, TEntity* aIndex);
  TLayerScript* GetCurrentLayer() const { return FCurrent.Get(); }

private:
  TElementRef<TLayerScript> FCurrent;
};

// Reads lines into a model script and expands its patterns. Output hands the script over to
// the caller; the tool keeps adding to the same script on later runs.
class TModelScriptCreator : public TTool {
  KUV_CLASS(TModelScriptCreator)
public:
  void DoIt() override;
  void SetNextLayer(const std::string& aLine);
  void SetNextLayerProperty(const std::string& aLine);
  void SetLayers(TStringListElement* aList);

  const std::string& GetDataDirectory() const { return FDataDirectory; }
  void SetDataDirectory(const std::string& value) { FDataDirectory = value; }
  TModelScript* GetModelScript() const { return FModelScript.Get(); }

private:
  std::string FDataDirectory;
  TElementRef<TModelScript> FModelScript;
  TElementRef<TLayerScript> FLayer;
};

// Writes a model script back as lines: each layer line followed by its property lines, one
// unnamed item per line in a new list (Output, owned by the caller).
class TStringListFromModelScript : public TRecursor {
  KUV_CLASS(TStringListFromModelScript)
public:
  void DoIt() override;
  bool QProcessBefore(TElement* element) override;

private:
  TStringListElement* FLines = nullptr;
};

// The lines of a model script as TStringListFromModelScript writes them.
std::vector<std::string> ModelScriptLines(TModelScript* aScript);

void RegisterModelScriptClasses();

} // namespace kuv
