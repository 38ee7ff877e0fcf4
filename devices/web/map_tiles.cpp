// Local map tiles: the tile folder, its levels and the tile renderer.
#include "devices/web/map_tiles.h"

#include "drawing/device.h"
#include "drawing/page.h"
#include "exchange/xml_tokenizer.h"
#include "model/class_registry.h"
#include "model/loading_scope.h"
#include "model/string_utils.h"
#include "platform/application.h"
#include "platform/file_io.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/locale_text.h"
#include "platform/number_text.h"
#include "platform/paths.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

namespace kuv {

// --- TGis_NelpaTilesMatrix -----------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TGis_NelpaTilesMatrix, TRectEntity, "NelpaTiles") {
  using T = TGis_NelpaTilesMatrix;
  b.String<&T::GetMatrix_ID, &T::SetMatrix_ID>("Matrix_ID");
  b.FieldFloat<&T::FScale>("Scale");
  b.FieldFloat<&T::FTileWidth>("TileWidth");
  b.FieldFloat<&T::FTileHeight>("TileHeight");
  b.FieldFloat<&T::FOverX>("OverX");
  b.FieldFloat<&T::FOverY>("OverY");
  b.FieldInteger<&T::FMatrixWidth>("MatrixWidth");
  b.FieldInteger<&T::FMatrixHeight>("MatrixHeight");
}

void TGis_NelpaTilesMatrix::SetMatrix_ID(const std::string& value) {
  FMatrix_ID = value;
  SetName(value);
}

bool TGis_NelpaTilesMatrix::Usable() const {
  return FTileWidth > 0 && FTileHeight > 0 && FTileWidth > FOverX && FTileHeight > FOverY &&
         std::isfinite(FTileWidth - FOverX) && std::isfinite(FTileHeight - FOverY);
}

// --- The definition file -------------------------------------------------------------------------

namespace {

// An element of the definition: its name, its text (the pieces between its
// children joined) and its child elements. Attributes are read and dropped.
struct TXmlNode {
  std::string Name;
  std::string Text;
  std::vector<TXmlNode> Children;

  const TXmlNode* Child(std::string_view name) const {
    for (const TXmlNode& c : Children)
      if (c.Name == name) return &c;
    return nullptr;
  }
};

// A strict reader of well-formed XML elements: the declaration, processing
// instructions, comments and a document type are skipped, character and
// predefined references resolved, CDATA taken as text; anything else raises.
class TXmlTreeReader {
public:
  explicit TXmlTreeReader(std::string_view data) : FData(data) {
    if (FData.substr(0, 3) == "\xEF\xBB\xBF") FPos = 3;
  }

  TXmlNode Document() {
    skipMisc(true);
    if (!at("<")) fail("no root element");
    TXmlNode root = element(0);
    skipMisc(false);
    if (FPos < FData.size()) fail("text after the root element");
    return root;
  }

private:
  static constexpr int kMaxDepth = 200;

  [[noreturn]] void fail(const std::string& why) const {
    int32_t line = 1;
    for (size_t i = 0; i < FPos && i < FData.size(); ++i)
      if (FData[i] == '\n') ++line;
    throw EMapTilesError("MapTiles.xml: " + why + " (line " + std::to_string(line) + ")");
  }
  bool at(std::string_view s) const { return FData.substr(FPos, s.size()) == s; }
  static bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  void skipBlanks() {
    while (FPos < FData.size() && blank(FData[FPos])) ++FPos;
  }
  // Moves past the terminator; raises when the data end first.
  std::string_view until(std::string_view terminator, const char* what) {
    const size_t end = FData.find(terminator, FPos);
    if (end == std::string_view::npos) fail(std::string("unterminated ") + what);
    std::string_view part = FData.substr(FPos, end - FPos);
    FPos = end + terminator.size();
    return part;
  }
  // Blanks, comments and processing instructions (and, before the root, a document type).
  void skipMisc(bool prolog) {
    while (true) {
      skipBlanks();
      if (at("<?")) {
        until("?>", "processing instruction");
      } else if (at("<!--")) {
        FPos += 4;
        until("-->", "comment");
      } else if (prolog && at("<!DOCTYPE")) {
        int depth = 0;
        for (; FPos < FData.size(); ++FPos) {
          if (FData[FPos] == '[') ++depth;
          if (FData[FPos] == ']') --depth;
          if (FData[FPos] == '>' && depth <= 0) break;
        }
        if (FPos >= FData.size()) fail("unterminated document type");
        ++FPos;
      } else {
        return;
      }
    }
  }
  std::string name() {
    const size_t start = FPos;
    while (FPos < FData.size() && !blank(FData[FPos]) && FData[FPos] != '>' && FData[FPos] != '/' &&
           FData[FPos] != '=' && FData[FPos] != '<')
      ++FPos;
    if (FPos == start) fail("a name expected");
    return std::string(FData.substr(start, FPos - start));
  }
  TXmlNode element(int depth) {
    if (depth > kMaxDepth) fail("elements nested too deep");
    ++FPos; // "<"
    TXmlNode node;
    node.Name = name();
    while (true) {
      skipBlanks();
      if (at("/>")) {
        FPos += 2;
        return node;
      }
      if (at(">")) {
        ++FPos;
        break;
      }
      name();
      skipBlanks();
      if (!at("=")) fail("attribute without a value");
      ++FPos;
      skipBlanks();
      if (!at("\"") && !at("'")) fail("attribute value not quoted");
      const char quote[2] = {FData[FPos++], 0};
      if (until(quote, "attribute value").find('<') != std::string_view::npos)
        fail("\"<\" in an attribute value");
    }
    while (true) {
      const size_t start = FPos;
      while (FPos < FData.size() && FData[FPos] != '<') ++FPos;
      node.Text += ResolveXMLReferences(FData.substr(start, FPos - start));
      if (FPos >= FData.size()) fail("the file ends inside element \"" + node.Name + "\"");
      if (at("</")) {
        FPos += 2;
        if (name() != node.Name) fail("end tag does not match \"" + node.Name + "\"");
        skipBlanks();
        if (!at(">")) fail("unterminated end tag");
        ++FPos;
        return node;
      }
      if (at("<!--")) {
        FPos += 4;
        until("-->", "comment");
      } else if (at("<![CDATA[")) {
        FPos += 9;
        node.Text += until("]]>", "CDATA section");
      } else if (at("<?")) {
        until("?>", "processing instruction");
      } else {
        node.Children.push_back(element(depth + 1));
      }
    }
  }

  std::string_view FData;
  size_t FPos = 0;
};

std::string trimmed(const TXmlNode* node) {
  if (!node) return {};
  const std::string& t = node->Text;
  size_t a = 0, b = t.size();
  while (a < b && (t[a] == ' ' || t[a] == '\t' || t[a] == '\r' || t[a] == '\n')) ++a;
  while (b > a && (t[b - 1] == ' ' || t[b - 1] == '\t' || t[b - 1] == '\r' || t[b - 1] == '\n'))
    --b;
  return t.substr(a, b - a);
}

// The integer of an element's text; 0 when missing or unreadable.
int64_t integerOf(const TXmlNode& level, std::string_view name) {
  int64_t value = 0;
  if (!TryStrToInt64Text(trimmed(level.Child(name)), value)) value = 0;
  return value;
}

// A decimal number with "." or ","; 0 when missing, unreadable or not finite.
double decimalOf(const TXmlNode& level, std::string_view name) {
  const double value = StrToFloatAnySep(trimmed(level.Child(name)));
  return std::isfinite(value) ? value : 0;
}

int32_t countOf(const TXmlNode& level, std::string_view name) {
  const int64_t value = integerOf(level, name);
  return value < INT32_MIN || value > INT32_MAX ? 0 : static_cast<int32_t>(value);
}

} // namespace

void ReadMapTilesDefinition(TGis_NelpaTilesLayer* layer, std::string_view text) {
  layer->FreeAll();
  const TXmlNode root = TXmlTreeReader(text).Document();
  layer->FMapName = trimmed(root.Child("name"));
  layer->FExt = trimmed(root.Child("ext"));
  TDoubleRect extent{1e27, 1e27, -1e27, -1e27};
  if (const TXmlNode* set = root.Child("TileMatrixSet"))
    for (const TXmlNode& level : set->Children) {
      auto* m = new TGis_NelpaTilesMatrix;
      layer->AddElement(m);
      m->SetMatrix_ID(trimmed(level.Child("ID")));
      const double minX = static_cast<double>(integerOf(level, "MinX"));
      const double minY = static_cast<double>(integerOf(level, "MinY"));
      m->FTileWidth = static_cast<double>(integerOf(level, "TileWidth"));
      m->FTileHeight = static_cast<double>(integerOf(level, "TileHeight"));
      m->FOverX = decimalOf(level, "OverX");
      m->FOverY = decimalOf(level, "OverY");
      m->FMatrixWidth = countOf(level, "MatrixWidth");
      m->FMatrixHeight = countOf(level, "MatrixHeight");
      const double maxX =
          minX + m->FMatrixWidth * m->FTileWidth - (m->FMatrixWidth - 1.0) * m->FOverX;
      const double maxY =
          minY + m->FMatrixHeight * m->FTileHeight - (m->FMatrixHeight - 1.0) * m->FOverY;
      m->SetByDoubleRect({minX, minY, maxX, maxY});
      extent.MinX = std::min(extent.MinX, std::min(minX, maxX));
      extent.MinY = std::min(extent.MinY, std::min(minY, maxY));
      extent.MaxX = std::max(extent.MaxX, std::max(minX, maxX));
      extent.MaxY = std::max(extent.MaxY, std::max(minY, maxY));
    }
  layer->SetByDoubleRect(extent);
  layer->FError = 0;
  layer->FRegistered = true;
}

// --- TGis_NelpaTilesLayer ------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TGis_NelpaTilesLayer, TRectEntity, "NelpaTiles") {
  using T = TGis_NelpaTilesLayer;
  b.String<&T::GetMapDir, &T::SetMapDir>("MapDir");
  b.FieldString<&T::FMapName>("MapName");
  b.FieldString<&T::FExt>("Ext");
  b.FieldString<&T::FMapID>("MapID");
  b.FieldString<&T::FSubject>("Subject");
  b.FieldString<&T::FProject>("Project");
  b.FieldString<&T::Fuser>("user");
  b.FieldInteger<&T::FPlocha>("Plocha");
  b.FieldInteger<&T::FError>("Error");
  b.FieldBoolean<&T::FRegistered>("Registered");
  b.Boolean<nullptr, &T::SetReadDefinition>("ReadDefinition").Stored(false);
}

void TGis_NelpaTilesLayer::SetMapDir(const std::string& value) {
  FMapDir = IncludePathDelimiter(value);
}

void TGis_NelpaTilesLayer::ReadDefinition() {
  FreeAll();
  std::string text;
  if (!ReadWholeFile(ResolvePath(FMapDir + "MapTiles.xml"), text)) {
    FError = 1;
    return;
  }
  ReadMapTilesDefinition(this, text);
}

TGis_NelpaTilesMatrix* TGis_NelpaTilesLayer::GetTileMatrix(int32_t index) {
  return index >= 0 && index < Count() ? As<TGis_NelpaTilesMatrix>(At(index)) : nullptr;
}

namespace {

// A part of a file name that stays a plain name inside its folder.
bool plainName(std::string_view part) {
  return part.find_first_of("/\\:") == std::string_view::npos &&
         part.find("..") == std::string_view::npos;
}

} // namespace

std::string TGis_NelpaTilesLayer::TileFileName(const TGis_NelpaTilesMatrix* matrix, int64_t column,
                                               int64_t row) const {
  if (!plainName(matrix->GetMatrix_ID()) || !plainName(FExt)) return {};
  return FMapDir + matrix->GetMatrix_ID() + "_" + std::to_string(column) + "-" +
         std::to_string(row) + "." + FExt;
}

// --- TGis_NelpaTilesLayerInterpret ---------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TGis_NelpaTilesLayerInterpret, TRectInterpret, "NelpaTiles") {
  using T = TGis_NelpaTilesLayerInterpret;
  b.Integer<&T::GetColor, &T::SetColor>("Color");
  b.Boolean<&T::GetUseColor, &T::SetUseColor>("UseColor");
}

TGis_NelpaTilesLayerInterpret::TGis_NelpaTilesLayerInterpret() {
  auto* page = new T_Page;
  auto* projection = new TPageProjection;
  AddElement(page);
  AddElement(projection);
  FOwnPage = page;
  FOwnProjection = projection;
}

void TGis_NelpaTilesLayerInterpret::AddElement(TElement* element) {
  auto replaces = [&](auto& own) {
    auto* present = own.Get();
    if (!present || element == present || IndexOf(present) < 0) return false;
    TRectInterpret::AddElement(element);
    own = static_cast<decltype(present)>(element);
    FreeElement(present);
    return true;
  };
  if (IsLoadUnderWay()) {
    if (As<T_Page>(element) && replaces(FOwnPage)) return;
    if (As<TPageProjection>(element) && replaces(FOwnProjection)) return;
  }
  TRectInterpret::AddElement(element);
}

bool TGis_NelpaTilesLayerInterpret::QGoInside(TElement*) { return false; }
bool TGis_NelpaTilesLayerInterpret::QProcessBefore(TElement* element) {
  return IsItsClass(element);
}

bool TGis_NelpaTilesLayerInterpret::IsItsClass(TElement* element) {
  return element && element->Is<TGis_NelpaTilesLayer>();
}

void TGis_NelpaTilesLayerInterpret::Process(TElement* element) {
  if (auto* layer = As<TGis_NelpaTilesLayer>(element); layer && FDevice) drawLayer(layer);
}

namespace {

// The first column (or row) of a level reaching past `from`, found by division, and its start.
int64_t firstIndex(double from, double origin, double step, int64_t count, double& start) {
  start = origin;
  if (from <= origin) return 0;
  const double q = std::trunc((from - origin) / step);
  const int64_t index = q >= static_cast<double>(count) ? count : static_cast<int64_t>(q);
  start = origin + static_cast<double>(index) * step;
  return index;
}

// The last column (or row) that the walk from `first` reaches before passing `to`: the first
// always, then each that starts at `to` or before; never past the level's count.
int64_t lastIndex(double to, double origin, double step, int64_t count, int64_t first) {
  const double q = std::floor((to - origin) / step);
  const int64_t last = q >= static_cast<double>(count - 1) ? count - 1
                       : q <= static_cast<double>(first)   ? first
                                                           : static_cast<int64_t>(q);
  return std::max(first, last);
}

std::string foldedName(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A tile number as the tile names write it: decimal digits without a leading zero.
bool tileNumber(std::string_view text, int64_t& value) {
  if (text.empty() || text.size() > 18 || (text.size() > 1 && text[0] == '0')) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

} // namespace

// The tiles of one level in the folder, each found with one look at the folder: a name that
// exists as written is taken at once, any other from one listing of the folder (names in any
// case), made at the first tile not found as written and kept for the rest of the pass.
class TGis_NelpaTilesLayerInterpret::TTileFinder {
public:
  TTileFinder(const TGis_NelpaTilesLayer& layer, const TGis_NelpaTilesMatrix& level,
              const int64_t columns[2], const int64_t rows[2], int32_t& listings)
      : FLayer(layer), FLevel(level),
        FFolder(ResolvePath(layer.GetMapDir())), FColumns{columns[0], columns[1]}, FRows{rows[0],
                                                                                         rows[1]},
        FListings(listings) {
    if (FFolder.empty() || FFolder.back() != '/') FFolder += '/';
    // Names that would leave the folder name no tile.
    FNamed = !layer.TileFileName(&level, 0, 0).empty();
  }

  // The file of the tile, or empty when the folder holds none.
  std::string Find(int64_t column, int64_t row) {
    if (!FNamed) return {};
    const std::string file = FFolder + tileName(column, row);
    std::error_code error;
    if (!FListed && std::filesystem::is_regular_file(file, error)) return file;
    List();
    const auto found = FTiles.find({column, row});
    return found == FTiles.end() ? std::string() : FFolder + found->second;
  }

  // Lists the folder (once): the level's tiles in the columns and rows of the view.
  void List() {
    if (FListed) return;
    FListed = true;
    ++FListings;
    if (!FNamed) return;
    const std::string head = foldedName(FLevel.GetMatrix_ID() + "_");
    const std::string tail = foldedName("." + FLayer.FExt);
    std::error_code error;
    for (std::filesystem::directory_iterator it(FFolder, error), end; !error && it != end;
         it.increment(error)) {
      const std::string entry = it->path().filename().string();
      const std::string key = foldedName(entry);
      if (key.size() <= head.size() + tail.size() || !key.starts_with(head) || !key.ends_with(tail))
        continue;
      const std::string_view numbers =
          std::string_view(key).substr(head.size(), key.size() - head.size() - tail.size());
      const size_t dash = numbers.find('-');
      int64_t column = 0, row = 0;
      if (dash == std::string_view::npos || !tileNumber(numbers.substr(0, dash), column) ||
          !tileNumber(numbers.substr(dash + 1), row))
        continue;
      if (column < FColumns[0] || column > FColumns[1] || row < FRows[0] || row > FRows[1])
        continue;
      std::error_code kind;
      if (!it->is_regular_file(kind)) continue;
      // A name as written wins over the same name in another case.
      auto [at, added] = FTiles.try_emplace({column, row}, entry);
      if (!added && entry == tileName(column, row)) at->second = entry;
    }
  }

  // The tiles found by the listing, by column, then row.
  const std::map<std::pair<int64_t, int64_t>, std::string>& Tiles() const { return FTiles; }
  const std::string& Folder() const { return FFolder; }

private:
  std::string tileName(int64_t column, int64_t row) const {
    return FLevel.GetMatrix_ID() + "_" + std::to_string(column) + "-" + std::to_string(row) + "." +
           FLayer.FExt;
  }

  const TGis_NelpaTilesLayer& FLayer;
  const TGis_NelpaTilesMatrix& FLevel;
  std::string FFolder;
  int64_t FColumns[2], FRows[2];
  int32_t& FListings;
  bool FNamed = false;
  bool FListed = false;
  std::map<std::pair<int64_t, int64_t>, std::string> FTiles;
};

void TGis_NelpaTilesLayerInterpret::drawLayer(TGis_NelpaTilesLayer* layer) {
  FTilesVisited = 0;
  FFolderListings = 0;
  FChosen = nullptr;
  if (layer->FError != 0) return;
  ProcessMessages();
  TPageProjection* proj = FDevice->GetProjection();
  if (!proj) return;
  const TColor tint = FUseColor ? FColor : clBlack;
  const bool png = AsciiUpperCase(layer->FExt) == "PNG";

  // The first usable level whose tiles are at most 500 pixels wide, else the last usable one.
  TGis_NelpaTilesMatrix* m = nullptr;
  for (int i = 0; i < layer->Count(); ++i) {
    auto* level = As<TGis_NelpaTilesMatrix>(layer->At(i));
    if (!level) return;
    if (!level->Usable()) continue;
    m = level;
    if (proj->GetPageLengthHoriz1(level->FTileWidth) <= 500) break;
  }
  if (!m) return;
  FChosen = m;
  if (m->FMatrixWidth <= 0 || m->FMatrixHeight <= 0) return;

  // The columns and rows that the walk reaches, found by division.
  const TDoubleRect& V = FRect;
  const double stepX = m->FTileWidth - m->FOverX, stepY = m->FTileHeight - m->FOverY;
  double startX, startY;
  int64_t columns[2], rows[2];
  columns[0] = firstIndex(V.MinX, m->GetMinX(), stepX, m->FMatrixWidth, startX);
  rows[0] = firstIndex(V.MinY, m->GetMinY(), stepY, m->FMatrixHeight, startY);
  if (columns[0] >= m->FMatrixWidth || rows[0] >= m->FMatrixHeight) return;
  columns[1] = lastIndex(V.MaxX, m->GetMinX(), stepX, m->FMatrixWidth, columns[0]);
  rows[1] = lastIndex(V.MaxY, m->GetMinY(), stepY, m->FMatrixHeight, rows[0]);
  const double positions = double(columns[1] - columns[0] + 1) * double(rows[1] - rows[0] + 1);
  TTileFinder finder(*layer, *m, columns, rows, FFolderListings);

  // Tiles narrower or lower than a pixel are drawn one for each pixel of the device: the first
  // that falls on it.
  const double pixelWidth = proj->GetModelLengthHoriz(1), pixelHeight = proj->GetModelLengthVert(1);
  const bool belowPixel = stepX < pixelWidth || stepY < pixelHeight;
  std::unordered_set<uint64_t> pixels;
  // Draws the tile when it lies in the view; false when the pass is broken.
  auto visit = [&](int64_t j, int64_t k, const std::string& file) {
    ++FTilesVisited;
    const double x0 = m->GetMinX() + double(j) * stepX, x1 = x0 + m->FTileWidth;
    const double y0 = m->GetMinY() + double(k) * stepY, y1 = y0 + m->FTileHeight;
    if (!(V.MaxX > x0 && V.MaxY > y0 && V.MinX < x1 && V.MinY < y1)) return true;
    if (belowPixel) {
      // The pixel under the tile's centre, counted from the view's corner.
      const double cx = std::clamp((x0 + x1) / 2, V.MinX, V.MaxX);
      const double cy = std::clamp((y0 + y1) / 2, V.MinY, V.MaxY);
      auto cell = [](double at) { return at >= 0 && at < 4e9 ? static_cast<uint32_t>(at) : 0u; };
      const uint64_t pixel =
          uint64_t{cell((cx - V.MinX) / pixelWidth)} << 32 | cell((V.MaxY - cy) / pixelHeight);
      if (!pixels.insert(pixel).second) return true;
    }
    const std::string found = file.empty() ? finder.Find(j, k) : file;
    if (found.empty()) return true;
    drawTile(found, png, tint, *m, x0, y0, x1, y1);
    ProcessMessages();
    return !GetBreakWork();
  };

  // A view of few tile positions looks at each; one of more looks only at the tiles that the
  // folder holds there (one listing), so the work never exceeds what the folder holds.
  if (positions > kPositionsLookedAtOneByOne) {
    finder.List();
    if (double(finder.Tiles().size()) < positions) {
      int32_t count = 0;
      for (const auto& [at, name] : finder.Tiles()) {
        if (!visit(at.first, at.second, finder.Folder() + name)) break;
        if (++count % 256 == 0) {
          ProcessMessages();
          if (GetBreakWork()) break;
        }
      }
      return;
    }
  }
  int32_t count = 0;
  for (int64_t j = columns[0]; j <= columns[1]; ++j)
    for (int64_t k = rows[0]; k <= rows[1]; ++k) {
      if (!visit(j, k, {})) return;
      if (++count % 256 == 0) {
        ProcessMessages();
        if (GetBreakWork()) return;
      }
    }
}

namespace {

// The bitmap's pixels as a picture transparent where they are white (the
// colour the transparent pixels of a picture with alpha take in a bitmap).
std::unique_ptr<TPicture> transparentInWhite(const TBitmap& bitmap) {
  char name[] = "/tmp/kuv_tile_XXXXXX.png";
  const int fd = mkstemps(name, 4);
  if (fd < 0) throw EGraphicError("No temporary file for a map tile");
  close(fd);
  auto picture = std::make_unique<TPicture>();
  try {
    SaveBitmapAsPng(bitmap, name, clWhite);
    picture->LoadFromFile(name);
  } catch (...) {
    unlink(name);
    throw;
  }
  unlink(name);
  return picture;
}

} // namespace

void TGis_NelpaTilesLayerInterpret::drawTile(const std::string& file, bool png, TColor tint,
                                             const TGis_NelpaTilesMatrix& m, double x0, double y0,
                                             double x1, double y1) {
  TPicture picture;
  try {
    picture.LoadFromFile(ResolvePath(file));
  } catch (const EGraphicError&) {
    return; // a tile that is no picture is left out as a missing one
  }
  const int32_t W = picture.Width(), H = picture.Height();
  if (W <= 0 || H <= 0) return;
  TPageProjection* proj = FDevice->GetProjection();
  const TDoubleRect& V = FRect;

  // PNG tiles: the colour or-ed into every pixel, so black turns into it and white stays.
  std::unique_ptr<TBitmap> bitmap;
  if (png) {
    bitmap = std::make_unique<TBitmap>();
    bitmap->Assign(picture);
    const uint8_t b = uint8_t(tint >> 16), g = uint8_t(tint >> 8), r = uint8_t(tint);
    for (int32_t y = 0; y < H; ++y) {
      uint8_t* line = bitmap->ScanLine(y);
      for (int32_t x = 0; x < W; ++x) {
        line[3 * x] |= b;
        line[3 * x + 1] |= g;
        line[3 * x + 2] |= r;
      }
    }
  }
  const bool transparent = png && picture.HasAlpha();

  int32_t L = proj->GetPageX(x0), T = proj->GetPageY(y1);
  int32_t R = proj->GetPageX(x1), B = proj->GetPageY(y0);
  std::unique_ptr<TBitmap> part;
  if (x0 < V.MinX || x1 > V.MaxX || y0 < V.MinY || y1 > V.MaxY) {
    // The tile on a page of its own pixels: each edge beyond the view moves to the view's edge,
    // in the tile's pixels and on the device.
    T_Page* page = FOwnPage.Get();
    TPageProjection* own = FOwnProjection.Get();
    page->SetRect(0, 0, W, H);
    page->SetResolution(W / m.FTileWidth, H / m.FTileHeight);
    own->ChangeProjectionByRect({x0, y0, x1, y1}, page);
    int32_t sL = 0, sT = 0, sR = W, sB = H;
    if (x0 < V.MinX) {
      sL = own->GetPageX(V.MinX);
      L = proj->GetPageX(V.MinX);
    }
    if (x1 > V.MaxX) {
      sR = own->GetPageX(V.MaxX);
      R = proj->GetPageX(V.MaxX);
    }
    if (y1 > V.MaxY) {
      sT = own->GetPageY(V.MaxY);
      T = proj->GetPageY(V.MaxY);
    }
    if (y0 < V.MinY) {
      sB = own->GetPageY(V.MinY);
      B = proj->GetPageY(V.MinY);
    }
    sL = std::clamp(sL, 0, W);
    sR = std::clamp(sR, 0, W);
    sT = std::clamp(sT, 0, H);
    sB = std::clamp(sB, 0, H);
    if (sR <= sL || sB <= sT) return;
    part = std::make_unique<TBitmap>(sR - sL, sB - sT);
    if (bitmap)
      part->Canvas().CopyRect({0, 0, sR - sL, sB - sT}, bitmap->Canvas(), {sL, sT, sR, sB});
    else
      part->Canvas().Draw(-sL, -sT, picture);
  }
  TGraphic* drawn = part     ? static_cast<TGraphic*>(part.get())
                    : bitmap ? static_cast<TGraphic*>(bitmap.get())
                             : &picture;
  std::unique_ptr<TPicture> keyed;
  if (transparent) {
    keyed = transparentInWhite(*static_cast<TBitmap*>(drawn));
    drawn = keyed.get();
  }
  FDevice->StretchDrawDevice(L, T, R - L, B - T, 0, 0, drawn->Width(), drawn->Height(), drawn);
}

void RegisterMapTilesClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TGis_NelpaTilesMatrix::StaticClass());
  RegisterElementClass(&TGis_NelpaTilesLayer::StaticClass());
  RegisterElementClass(&TGis_NelpaTilesLayerInterpret::StaticClass());
}

} // namespace kuv
