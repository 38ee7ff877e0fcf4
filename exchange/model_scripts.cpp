// Model scripts in memory, the expansion of their patterns, the folder walker and the tools
// that read lines into a model script and write it back.
#include "exchange/model_scripts.h"

#include "geometry/page_layout.h"
#include "model/class_registry.h"
#include "model/string_utils.h"
#include "model/typed_values.h"
#include "platform/file_system.h"
#include "platform/locale_text.h"
#include "platform/paths.h"

// pcre2.h needs the code unit width defined before it is included. With 8, the plain pcre2_ names
// work on byte strings, which is how TIndexPattern passes its text.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <utility>

namespace kuv {

// ---- line format -----------------------------------------------------------------------------

namespace {

constexpr size_t maxNamePart = 255;

// Control characters such as tabs and line ends count as blanks too. The cast to unsigned char
// keeps bytes from 128 up, which a signed char would make negative and so trim away.
std::string trimBlanks(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return std::string(s.substr(b, e - b));
}

} // namespace

std::optional<TModelScriptLine> ParseModelScriptLine(std::string_view line) {
  const size_t eq = line.find('=');
  // The position counts from 0, so an "=" at 254 is the last one accepted; the blanks before it
  // count too.
  if (eq == std::string_view::npos || eq >= maxNamePart) return std::nullopt;
  // Only the first "=" splits: "LIN = a=b" gives the name "LIN" and the value "a=b". An empty
  // value is allowed, so "LIN=" is a valid line.
  TModelScriptLine result{trimBlanks(line.substr(0, eq)), trimBlanks(line.substr(eq + 1))};
  if (result.Name.empty()) return std::nullopt;
  return result;
}

// Nothing is trimmed or escaped here. A name that itself holds "=" would be split at that earlier
// sign when the line is parsed again.
std::string FormatModelScriptLine(std::string_view name, std::string_view value) {
  std::string line(name);
  line += '=';
  line += value;
  return line;
}

// This list is not the one in TModelScript::AddLayerOrParameter: "FILE" and "TAB" stand only here,
// "KUV" only there, and that method compares the case exactly.
bool IsModelScriptLayerKind(std::string_view name) {
  static const char* const kinds[] = {"LIN",     "ARE", "PNT",  "TXT", "LINSYM",
                                      "ELEMENT", "RAS", "FILE", "TAB"};
  for (const char* kind : kinds)
    if (AsciiSameText(name, kind)) return true;
  return false;
}

bool IsModelScriptPropertyName(std::string_view name) {
  return !name.empty() && std::string_view("!+-<>@").find(name[0]) != std::string_view::npos;
}

// ---- paths -----------------------------------------------------------------------------------

bool IsAbsolutePath(std::string_view s) {
  // The colon may stand anywhere, so "C:MAPS" counts as absolute, and so does a pattern with a
  // leading "+" such as "+C:\MAPS\*.SHP".
  return !s.empty() && (s.find(':') != std::string_view::npos || s[0] == '\\' || s[0] == '/');
}

bool MatchesFileMask(std::string_view name, std::string_view mask) {
  // The usual greedy matcher with one back-tracking point: linear in
  // practice and without recursion.
  auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  // starM is the place of the last "*" met in the mask, and starN is where in the name the text
  // after that star is currently tried.
  size_t n = 0, m = 0, starM = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || fold(mask[m]) == fold(name[n]))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      starM = m++;
      starN = n;
    } else if (starM != std::string_view::npos) {
      // On a mismatch the last star takes in one more character and the rest of the mask is tried
      // again. For "AB.SHP" and "*.SHP", "." fails against "A" and "B", then matches at position 2
      // and the rest follows.
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  // "name.*" matches a name without a dot, as the stored masks expect.
  if (m + 2 == mask.size() && mask[m] == '.' && mask[m + 1] == '*') return true;
  // Trailing stars are already skipped, so anything left in the mask is text the name lacks.
  // "ROADS" passes "ROADS.*" by the test above but fails "ROADS.SHP" here.
  return m == mask.size();
}

namespace {

// The attribute bits an entry shows: 16 for a folder, 32 (archive) for anything else.
uint16_t entryAttributes(const TFileStatus& status) { return status.IsFolder ? 16 : 32; }

// An empty folder returns the bare name, with no separator put before it, so a relative name stays
// relative.
std::string joinFolder(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '\\' || folder.back() == '/') return folder + name;
  return folder + "\\" + name;
}

// The entries of one folder, "." and ".." left out; false when it cannot be read.
bool listFolder(const std::string& folder, std::vector<TFolderEntry>& entries,
                TFolderIdentity& identity) {
  // Walk passes the same vector for each folder, so the entries of the one before must go first. A
  // path that resolves to nothing is read as the current directory.
  entries.clear();
  std::string path = ResolvePath(folder);
  if (path.empty()) path = ".";
  return ReadFolder(path, entries, identity);
}

} // namespace

TDirSurfer::TDirSurfer(const std::string& aBasicDir, const std::string& aMask, uint16_t aAttr)
    : FBasicDir(aBasicDir), FMask(aMask), FAttr(aAttr) {
  // A relative start folder is set below the current directory, so the collected paths do not
  // depend on a later change of directory. An error from current_path goes into ec instead of
  // being thrown.
  if (!IsAbsolutePath(FBasicDir)) {
    std::error_code ec;
    std::string cwd = std::filesystem::current_path(ec).string();
    FBasicDir = joinFolder(cwd, FBasicDir);
  }
  // Walk reads the folder, the mask and the attributes, so it comes after all three are set. The
  // listing is complete when the constructor returns.
  Walk();
}

bool TDirSurfer::OKFilter(const std::string&) { return true; }

void TDirSurfer::AddToList(std::vector<std::string>& List, const std::string& aPath) {
  if (OKFilter(aPath)) List.push_back(aPath);
}

// Sorts the caller's list in place and appends it. FPaths is created even for an empty list, so a
// scanned folder without matches gives an empty result, while a start folder that cannot be read
// leaves FPaths unset.
void TDirSurfer::AddDirToPaths(std::vector<std::string>& List) {
  std::sort(List.begin(), List.end(),
            [](const std::string& a, const std::string& b) { return AsciiCompareText(a, b) < 0; });
  if (!FPaths) FPaths.emplace();
  FPaths->insert(FPaths->end(), List.begin(), List.end());
}

// Walks depth first with an explicit stack of folders still to scan. Each folder is listed, its
// matches are added through AddDirToPaths, and then its subfolders go on the stack.
void TDirSurfer::Walk() {
  std::vector<std::string> pending{FBasicDir};
  std::set<std::pair<uint64_t, uint64_t>> seen;
  std::vector<TFolderEntry> entries;
  while (!pending.empty()) {
    std::string folder = pending.back();
    pending.pop_back();
    if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
    TFolderIdentity identity;
    // A folder that cannot be read is passed over and the walk goes on with the rest of the stack.
    if (!listFolder(folder, entries, identity)) continue;
    // Device and inode identify the folder itself, whatever path led to it. This stops a link that
    // points back up the tree from making the walk endless.
    if (!seen.insert({identity.Device, identity.Inode}).second) continue;
    std::vector<std::string> list;
    std::vector<std::string> subfolders;
    for (const TFolderEntry& entry : entries) {
      // The bits must meet those asked for: a folder (16) passes faListDirectories (16) but not
      // faListFiles (495, which lacks bit 16), and any other entry (32) does the reverse.
      const uint16_t attr = entryAttributes(entry.Status);
      if (MatchesFileMask(entry.Name, FMask) && (attr & FAttr) != 0)
        AddToList(list, folder + entry.Name);
      // Neither the mask nor the attributes limit the descent: with "*.SHP" a subfolder "OLD" is
      // not listed itself but is still searched.
      if (entry.Status.IsFolder) subfolders.push_back(folder + entry.Name);
    }
    // Adding the matches before any subfolder is taken from the stack puts a folder's own paths
    // ahead of those below it.
    AddDirToPaths(list);
    // Subfolders in listing order, each walked whole before the next.
    for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it) pending.push_back(*it);
  }
}

std::vector<std::string> ListFilesRecursive(const std::string& folder, const std::string& mask,
                                            uint16_t attributes) {
  TDirSurfer surfer(folder, mask, attributes);
  // The value is unset when the start folder could not be read; callers then get an empty list,
  // the same as for no matches.
  return surfer.TakePaths().value_or(std::vector<std::string>{});
}

std::vector<std::string> ListFiles(const std::string& folder, const std::string& mask,
                                   uint16_t attributes) {
  std::vector<std::string> paths;
  std::vector<TFolderEntry> entries;
  TFolderIdentity identity;
  // An unreadable folder gives an empty list. Unlike the walker, this function neither sorts nor
  // descends, and it joins the names to the folder as it was passed in.
  if (!listFolder(folder, entries, identity)) return paths;
  for (const TFolderEntry& entry : entries)
    if (MatchesFileMask(entry.Name, mask) && (entryAttributes(entry.Status) & attributes) != 0)
      paths.push_back(joinFolder(folder, entry.Name));
  return paths;
}

// Builds an unanchored pattern, so it may match anywhere in a record's name. "roads\*.shp" becomes
// \\ROADS\\.*.SHP, and "+a.shp" becomes .*(\\.*\\|\\)A.SHP. The result is upper case and
// TIndexPattern compiles it without a case option, so lower-case letters in a record's name do not
// match it.
std::string IndexPatternFor(const std::string& aDescription) {
  // As a regular expression this is either a backslash, any text and another backslash, or one
  // backslash alone, so it spans zero or more folders in between.
  static const std::string anyFolders = "(\\\\.*\\\\|\\\\)";
  const std::string upper = AsciiUpperCase(aDescription);
  const bool goIntoDirs = !upper.empty() && upper[0] == '+';
  std::string pattern;
  // Without "+" the pattern must begin right after a backslash, so "A.SHP" is found in
  // "\MAPS\A.SHP" but not in "\MAPS\BA.SHP".
  if (!goIntoDirs) pattern = "\\\\";
  for (char c : upper) {
    switch (c) {
    case '*':
      pattern += ".*";
      break;
    case '\\':
      // In "+" mode each separator may span further folders, not just the leading "+"; otherwise
      // it is exactly one backslash.
      pattern += goIntoDirs ? anyFolders : "\\\\";
      break;
    case '+':
      if (goIntoDirs)
        pattern += ".*" + anyFolders;
      else
        pattern += "\\+";
      break;
    case '.':
      pattern += '.';
      break;
    default:
      // "?" is escaped and so matches only itself here, whereas MatchesFileMask treats it as a
      // wildcard.
      if (std::string_view("^$|()[]{}?/").find(c) != std::string_view::npos) pattern += '\\';
      pattern += c;
    }
  }
  return pattern;
}

// ---- TLayerScript ----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TLayerScript, TRectEntity, "E_layscr") {
  using T = TLayerScript;
  b.String<&T::GetDescription, &T::SetDescription>("Description");
  // GoIntoDirs has no field of its own: it is the leading "+" of Description, so Description
  // already carries it.
  b.Boolean<&T::GetGoIntoDirs, &T::SetGoIntoDirs>("GoIntoDirs").Stored(false);
}

bool TLayerScript::GetGoIntoDirs() const { return !FDescription.empty() && FDescription[0] == '+'; }

// Changes the pattern only when the state differs, so setting true twice does not add a second
// "+". "A\*.SHP" turns into "+A\*.SHP" and back.
void TLayerScript::SetGoIntoDirs(bool value) {
  if (value && !GetGoIntoDirs())
    FDescription.insert(0, "+");
  else if (!value && GetGoIntoDirs())
    FDescription.erase(0, 1);
}

TPropertyList* TLayerScript::GetProperties() {
  return As<TPropertyList>(FindElementClass(&TPropertyList::StaticClass()));
}

// The property list is made with the first property, so a layer without properties has no such
// child. A null element is ignored and creates no list.
void TLayerScript::AddProperty(TStringElement* aStringElement) {
  if (!aStringElement) return;
  TPropertyList* list = GetProperties();
  if (!list) {
    list = new TPropertyList;
    AddElement(list);
  }
  list->AddElement(aStringElement);
}

// Adds a new item without looking for one of the same name. When a name occurs twice, findProp
// returns the first, so the number getters and setters work on that one.
TStringElement* TLayerScript::AddPropertyByName(const std::string& aName) {
  auto* item = new TStringElement;
  item->SetName(aName);
  AddProperty(item);
  return item;
}

TStringElement* TLayerScript::findProp(const std::string& aPropName) {
  TPropertyList* list = aPropName.empty() ? nullptr : GetProperties();
  if (!list) return nullptr;
  for (int i = 0; i < list->Count(); ++i)
    if (auto* item = As<TStringElement>(list->At(i));
        item && AsciiSameText(item->GetName(), aPropName))
      return item;
  return nullptr;
}

// A missing property reads as 0, which the caller cannot tell from a stored 0.
int32_t TLayerScript::GetIntegerProp(const std::string& aPropName) {
  TStringElement* item = findProp(aPropName);
  return item ? item->GetAsInteger() : 0;
}

double TLayerScript::GetDoubleProp(const std::string& aPropName) {
  TStringElement* item = findProp(aPropName);
  if (!item) return 0;
  const double value = item->GetAsFloat();
  // Infinity and NaN are turned into 0, so callers can calculate with the result without testing
  // it.
  return std::isfinite(value) ? value : 0;
}

// Changes the first property of that name, or adds one if there is none. An empty name is not
// looked up, so each call with one adds another item.
void TLayerScript::SetIntegerProp(const std::string& aPropName, int32_t aValue) {
  TStringElement* item = findProp(aPropName);
  if (!item) item = AddPropertyByName(aPropName);
  item->SetAsInteger(aValue);
}

void TLayerScript::SetDoubleProp(const std::string& aPropName, double aValue) {
  TStringElement* item = findProp(aPropName);
  if (!item) item = AddPropertyByName(aPropName);
  item->SetAsFloat(aValue);
}

void TLayerScript::FreeAll() {
  TRectEntity::FreeAll();
  // With the pattern cleared, a later FillWildNames adds no paths.
  FDescription.clear();
}

// Removes both kinds of path child, those made by insertPath and the records put in by
// fillFromIndex, and leaves the property list. Counting down keeps the indexes still to be visited
// correct as children go.
void TLayerScript::freePaths() {
  for (int i = Count() - 1; i >= 0; --i) {
    TElement* child = At(i);
    if (As<TPathElement>(child) || As<TPathRectInfoElement>(child)) FreeElementIndex(i);
  }
}

// Each path goes to the front, so the children stand in reverse order of insertion and before the
// property list: paths found as A, B end up as B, A.
void TLayerScript::insertPath(const std::string& path) {
  InsertElement(0, TPathElement::CreateAll("PATH", path));
}

void TLayerScript::FillWildNames(const std::string& aDataDir, TEntity* aIndex) {
  // An "ELEMENT" layer has a class in its description, not a file pattern, so there is nothing to
  // expand.
  if (AsciiSameText(GetName(), "ELEMENT")) return;
  // Earlier paths go first, so a second expansion replaces them instead of doubling them. This
  // comes before the test for an empty pattern, so clearing the pattern also clears its paths.
  freePaths();
  if (FDescription.empty()) return;
  if (IsAbsolutePath(FDescription) || !aIndex)
    fillByListing(aDataDir);
  else
    fillFromIndex(aIndex);
}

// Handles four cases: a leading "+" searches the tree, an absolute pattern is kept as written, a
// relative one without "*" is joined to the data folder, and a relative one with "*" lists a
// single folder.
void TLayerScript::fillByListing(const std::string& aDataDir) {
  const std::string ext = AsciiUpperCase(ExtractFileExt(FDescription));
  const std::string kind = AsciiUpperCase(GetName());
  // In these five kinds a ".BLK" pattern looks for folders of that name; in other kinds the same
  // pattern looks for files.
  const bool blocks = ext == ".BLK" && (kind == "LIN" || kind == "PNT" || kind == "ARE" ||
                                        kind == "TXT" || kind == "LINSYM");
  const uint16_t attr = blocks ? faListDirectories : faListFiles;
  // Turns the folder part of a pattern into the folder to read: the data folder if the part is
  // empty, the part itself if absolute, else the part below the data folder.
  auto underData = [&](const std::string& folder) {
    if (folder.empty()) return aDataDir;
    if (IsAbsolutePath(folder)) return folder;
    return joinFolder(aDataDir, folder);
  };
  if (GetGoIntoDirs()) {
    // Drops the leading "+", which is a flag and not part of the path, and keeps at most 255
    // characters after it.
    const std::string s = FDescription.substr(1, maxNamePart);
    for (const std::string& path :
         ListFilesRecursive(underData(ExtractFilePath(s)), ExtractFileName(s), attr))
      insertPath(path);
    return;
  }
  const std::string folder = ExtractFilePath(FDescription);
  const std::string mask = ExtractFileName(FDescription);
  if (IsAbsolutePath(folder)) {
    // No folder is read here: the pattern becomes the single path child as it stands, wildcards
    // included.
    insertPath(FDescription);
  } else if (mask.find('*') == std::string::npos) {
    // The path is inserted without checking that the file exists. Only "*" leads to a listing, so
    // a mask with just "?" comes here as well.
    insertPath(joinFolder(aDataDir, FDescription));
  } else {
    for (const std::string& path : ListFiles(underData(folder), mask, attr)) insertPath(path);
  }
}

namespace {

// A compiled pattern with limits on the work one match may take.
class TIndexPattern {
public:
  explicit TIndexPattern(const std::string& pattern) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    FCode = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), 0, &error,
                          &offset, nullptr);
    // A pattern that does not compile leaves all three pointers null; Valid is then false and
    // Finds matches nothing.
    if (!FCode) return;
    FData = pcre2_match_data_create_from_pattern(FCode, nullptr);
    FContext = pcre2_match_context_create(nullptr);
    // Patterns with several ".*" parts can backtrack heavily on long names; these limits bound the
    // work and depth of each match.
    pcre2_set_match_limit(FContext, 100000);
    pcre2_set_depth_limit(FContext, 1000);
  }
  ~TIndexPattern() {
    pcre2_match_context_free(FContext);
    pcre2_match_data_free(FData);
    pcre2_code_free(FCode);
  }
  // The destructor frees the three PCRE2 objects, so a copy would free them a second time.
  TIndexPattern(const TIndexPattern&) = delete;
  TIndexPattern& operator=(const TIndexPattern&) = delete;
  bool Valid() const { return FCode && FData && FContext; }
  // A non-empty match anywhere in the text; a match that runs out of its
  // limits counts as none.
  bool Finds(const std::string& text) {
    if (!Valid()) return false;
    // A match returns 1 or more; no match and errors, including a limit reached, are negative. The
    // match data is sized from the pattern, so the 0 that reports too little room for the groups
    // does not arise.
    return pcre2_match(FCode, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                       PCRE2_NOTEMPTY, FData, FContext) > 0;
  }

private:
  pcre2_code* FCode = nullptr;
  pcre2_match_data* FData = nullptr;
  pcre2_match_context* FContext = nullptr;
};

} // namespace

// The index holds one group per extension, named without the dot: "ROADS\*.SHP" searches the group
// "SHP". The first group of that name is used, and without one the layer gets no paths.
void TLayerScript::fillFromIndex(TEntity* aIndex) {
  std::string key = AsciiUpperCase(ExtractFileExt(FDescription));
  if (!key.empty()) key.erase(0, 1);
  TEntity* group = nullptr;
  for (int i = 0; i < aIndex->Count() && !group; ++i)
    if (auto* e = As<TEntity>(aIndex->At(i)); e && AsciiSameText(e->GetName(), key)) group = e;
  if (!group) return;
  TIndexPattern pattern(IndexPatternFor(FDescription));
  for (int i = 0; i < group->Count(); ++i) {
    auto* record = As<TPathRectInfoElement>(group->At(i));
    // The index's own record is passed on and no TPathElement is made, so a layer filled this way
    // has TPathRectInfoElement children.
    if (record && pattern.Finds(record->GetName())) InsertElement(0, record);
  }
}

// ---- TModelScript ----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TModelScript, TRectEntity, "E_layscr") {}

// The kinds are compared exactly, so "lin" opens no layer. It does not begin with a property sign
// either and is dropped.
void TModelScript::AddLayerOrParameter(const std::string& aParameterName,
                                       const std::string& aHodnota) {
  static const char* const kinds[] = {"KUV", "LIN",    "ARE",     "PNT",
                                      "TXT", "LINSYM", "ELEMENT", "RAS"};
  for (const char* kind : kinds)
    if (aParameterName == kind) {
      AddLayerScript(aParameterName, aHodnota);
      return;
    }
  if (IsModelScriptPropertyName(aParameterName)) AddLayerProp(aParameterName, aHodnota);
}

TLayerScript* TModelScript::AddLayerScript(const std::string& aType, const std::string& aFunction) {
  auto* layer = new TLayerScript;
  layer->SetName(aType);
  layer->SetDescription(aFunction);
  AddElement(layer);
  // Remembers the new layer so that the property lines that follow reach it through AddLayerProp.
  FCurrent = layer;
  return layer;
}

void TModelScript::AddLayerProp(const std::string& aName, const std::string& aValue) {
  TLayerScript* layer = FCurrent.Get();
  // A property that comes before the first layer has nowhere to go and is dropped.
  if (!layer) return;
  layer->AddPropertyByName(aName)->SetAsString(aValue);
}

void TModelScript::FillWildNames(const std::string& aDataDir, TEntity* aIndex) {
  for (int i = 0; i < Count(); ++i)
    if (auto* layer = As<TLayerScript>(At(i))) layer->FillWildNames(aDataDir, aIndex);
}

// ---- TModelScriptCreator ---------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TModelScriptCreator, TTool, "T_lmcre") {
  using T = TModelScriptCreator;
  b.String<&T::GetDataDirectory, &T::SetDataDirectory>("DataDirectory");
  // NextLayer and NextLayerProperty have no getter and act as commands: each assignment adds to
  // the script at once, so a layer must be set before its properties.
  b.String<nullptr, &T::SetNextLayer>("NextLayer").Stored(false);
  b.String<nullptr, &T::SetNextLayerProperty>("NextLayerProperty").Stored(false);
  b.Object<TStringListElement, nullptr, &T::SetLayers>("Layers").Stored(false);
}

// Takes layer and property lines alike, so a whole script can be passed through it line by line.
// "LIN=A.SHP" opens a layer, a following "-W=2" becomes its property, and other names are ignored.
void TModelScriptCreator::SetNextLayer(const std::string& aLine) {
  const std::optional<TModelScriptLine> line = ParseModelScriptLine(aLine);
  if (!line) return;
  if (IsModelScriptLayerKind(line->Name)) {
    // The script is made with the first layer line; input without one leaves no script for DoIt to
    // deliver.
    if (!FModelScript) FModelScript = new TModelScript;
    FLayer = FModelScript->AddLayerScript(line->Name, line->Value);
  } else if (IsModelScriptPropertyName(line->Name)) {
    SetNextLayerProperty(aLine);
  }
}

// Does not check the sign at the start of the name: called directly, it adds any name that parses.
// The line is dropped while no layer is open.
void TModelScriptCreator::SetNextLayerProperty(const std::string& aLine) {
  const std::optional<TModelScriptLine> line = ParseModelScriptLine(aLine);
  TLayerScript* layer = FLayer.Get();
  if (!line || !layer) return;
  layer->AddPropertyByName(line->Name)->SetAsString(line->Value);
}

void TModelScriptCreator::SetLayers(TStringListElement* aList) {
  if (!aList) return;
  for (int i = 0; i < aList->Count(); ++i) {
    auto* item = As<TStringElement>(aList->At(i));
    // Each item becomes a line again, so it gets the same trimming and checks as text input. An
    // item with an empty name gives a line that starts with "=", which the parser turns down.
    if (item) SetNextLayer(FormatModelScriptLine(item->GetName(), item->GetAsString()));
  }
}

void TModelScriptCreator::DoIt() {
  TTool::DoIt();
  // The input list is read before the expansion so that its layers are expanded in the same run.
  if (auto* list = As<TStringListElement>(GetInput())) SetLayers(list);
  TModelScript* script = FModelScript.Get();
  if (!script || !FLayer) return;
  // An empty folder stays empty; the patterns then count from "\".
  const std::string dataDir = IncludeBackslash(FDataDirectory);
  try {
    // No index is passed, so patterns are expanded by listing folders. Layers kept from an earlier
    // run are expanded again, and their old paths are replaced.
    script->FillWildNames(dataDir, nullptr);
  } catch (const std::exception&) {
    // The script is delivered with what was expanded.
  }
  SetOutput(script);
}

// ---- TStringListFromModelScript --------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TStringListFromModelScript, TRecursor, "T_lmcre") {}

bool TStringListFromModelScript::QProcessBefore(TElement* element) {
  if (!FLines) return false;
  // The class is compared exactly, so objects of derived classes write no line. Path children are
  // skipped in this way, leaving only layers and their properties.
  if (element->ClassType() == &TLayerScript::StaticClass()) {
    auto* layer = static_cast<TLayerScript*>(element);
    FLines->AddString(FormatModelScriptLine(layer->GetName(), layer->GetDescription()));
  } else if (element->ClassType() == &TStringElement::StaticClass()) {
    auto* item = static_cast<TStringElement*>(element);
    FLines->AddString(FormatModelScriptLine(item->GetName(), item->GetAsString()));
  }
  return false;
}

void TStringListFromModelScript::DoIt() {
  if (!As<TModelScript>(GetInput())) return;
  auto* lines = new TStringListElement;
  // FLines is set only while the recursion runs. QProcessBefore uses it as its target and does
  // nothing when it is null.
  FLines = lines;
  try {
    TRecursor::DoIt();
  } catch (...) {
    // The unfinished list belongs to this method until SetOutput, so it is destroyed here.
    // Clearing FLines first leaves no pointer to the destroyed list.
    FLines = nullptr;
    DestroyElement(lines);
    throw;
  }
  FLines = nullptr;
  SetOutput(lines);
}

std::vector<std::string> ModelScriptLines(TModelScript* aScript) {
  std::vector<std::string> lines;
  if (!aScript) return lines;
  auto* writer = new TStringListFromModelScript;
  writer->SetInput(aScript);
  writer->DoIt();
  if (auto* list = As<TStringListElement>(writer->GetOutput())) {
    // The strings are taken out before the list is destroyed. The list is the caller's to free
    // once it is the output, and the writer is destroyed separately.
    lines = list->CreateStringList();
    DestroyElement(list);
  }
  DestroyElement(writer);
  return lines;
}

void RegisterModelScriptClasses() {
  // Later calls return at once, so each class is registered a single time through this function.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TLayerScript::StaticClass());
  RegisterElementClass(&TModelScript::StaticClass());
  RegisterElementClass(&TModelScriptCreator::StaticClass());
  RegisterElementClass(&TStringListFromModelScript::StaticClass());
}

} // namespace kuv
