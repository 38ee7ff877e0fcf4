/*
 * Brings data files into the project and writes the project's layers out again, as two tools run
 * through DoIt. The import tells the format from the file's name, lets the matching reader fill a
 * fresh group, and hangs that group under the data only when its geometries give an extent;
 * otherwise the group is destroyed. The export collects the entities that hold features, then
 * writes a shapefile per layer or gathers the DireD features of all layers into one block. Both
 * report through the protocol and leave Error and ErrorText for the caller.
 */
#include "exchange/data_import.h"

#include "exchange/dgn_import.h"
#include "exchange/dired_block_reader.h"
#include "exchange/dired_elements.h"
#include "exchange/dired_export.h"
#include "exchange/dxf_import.h"
#include "exchange/islh_loader.h"
#include "exchange/lhc_export.h"
#include "exchange/registers.h"
#include "exchange/shape_export.h"
#include "exchange/shape_import.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/geometry_types.h"
#include "geometry/rect_entity.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/property_access.h"
#include "model/string_utils.h"
#include "model/technologies.h"
#include "model/worlds.h"
#include "platform/exceptions.h"
#include "platform/paths.h"
#include "platform/ui_service.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <limits>
#include <string_view>
#include <vector>

namespace kuv {

namespace fs = std::filesystem;

KUV_IMPLEMENT_CLASS(TImportDataFile, TTool, "DataImport") {
  using T = TImportDataFile;
  b.FieldString<&T::FFileName>("FileName");
  b.Object<TEntity, &T::GetData, &T::SetData>("Data").Stored(false);
  b.FieldString<&T::FKind>("Kind").Stored(false);
  b.FieldString<&T::FErrorText>("ErrorText").Stored(false);
}

KUV_IMPLEMENT_CLASS(TExportDataLayers, TTool, "DataImport") {
  using T = TExportDataLayers;
  b.FieldString<&T::FKind>("Kind");
  b.FieldString<&T::FFolder>("Folder");
  b.FieldString<&T::FPrefix>("Prefix");
  b.FieldString<&T::FCaption>("Caption");
  b.FieldString<&T::FInitialDir>("InitialDir");
  b.FieldBoolean<&T::FResult>("Result").Stored(false);
  b.FieldString<&T::FErrorText>("ErrorText").Stored(false);
  b.FieldInteger<&T::FCount>("Count").Stored(false);
}

namespace {

// A protocol line (message 8) to the main tool.
void protocol(TElement* sender, const std::string& text) {
  TWorld* world = World();
  // Without a world or a main tool the message goes out through the sender, with no addressee.
  TTechnology* main = world ? world->GetMainTool() : nullptr;
  (main ? static_cast<TElement*>(main) : sender)->PostTextMsg(tm_AddToProtocol, text, main);
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The object model's DATA, made when missing.
TEntity* objectModelData() {
  TWorld* world = World();
  TEntity* model = world ? world->GetObjectModel() : nullptr;
  if (!model) return nullptr;
  if (auto* data = As<TEntity>(model->FindElementName("DATA"))) return data;
  auto* data = new TOwnerEntity;
  data->SetName("DATA");
  model->AddElement(data);
  return data;
}

// Grows the rectangle by the geometries under the element (no recursion).
void growByGeometries(TElement* root, TDoubleRect& extent, bool& any, int64_t& features) {
  std::vector<TElement*> stack{root};
  while (!stack.empty()) {
    TElement* element = stack.back();
    stack.pop_back();
    if (auto* geometry = As<TGeometry>(element)) {
      double minX, minY, maxX, maxY;
      geometry->GetExtent(minX, minY, maxX, maxY);
      // Written as a negated test so that an extent with a NaN in it is dropped together with an
      // inverted one; either would spoil the rectangle.
      if (!(minX <= maxX && minY <= maxY)) continue;
      if (!any) {
        extent = {minX, minY, maxX, maxY};
        any = true;
      } else {
        extent.MinX = std::min(extent.MinX, minX);
        extent.MinY = std::min(extent.MinY, minY);
        extent.MaxX = std::max(extent.MaxX, maxX);
        extent.MaxY = std::max(extent.MaxY, maxY);
      }
      continue;
    }
    if (As<TGeometryElement>(element)) ++features;
    if (auto* entity = As<TEntity>(element))
      for (int32_t i = entity->Count() - 1; i >= 0; --i)
        if (TElement* child = entity->Get(i)) stack.push_back(child);
  }
}

// The features (geometry elements) directly in the entity.
int64_t featureCount(TEntity* entity) {
  int64_t n = 0;
  for (int32_t i = 0; i < entity->Count(); ++i)
    if (As<TGeometryElement>(entity->Get(i))) ++n;
  return n;
}

// A new element of the class of that name, added to the group under the name.
TElement* newPart(TEntity* group, const char* className, const std::string& name) {
  TElement* element = CreateElementByClassName(className);
  if (!element) throw ENelpa("chybí třída " + std::string(className));
  element->SetName(name);
  group->AddElement(element);
  return element;
}

// A name that an element path reaches: the characters that end or break a
// word of a path (full stop, comma, colon, quotes, parentheses, "=", braces)
// become underscores, and blanks at the ends, which a path drops, go.
std::string pathName(std::string name) {
  for (char& c : name)
    if (static_cast<unsigned char>(c) < ' ' ||
        std::string_view("\"'(),.:={}").find(c) != std::string_view::npos)
      c = '_';
  const size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return "_";
  return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

void setObject(TElement* tool, const char* name, TElement* value) {
  SetPropObjectByName(tool, name, value);
}

} // namespace

std::string TImportDataFile::NumberToPropertyName(int32_t number) {
  return number == 0 ? "FileName" : "";
}

// The order of the tests decides: a folder is BLK whatever it is called, and the stem TN is tested
// before the extension, so TN.SHP is a block while LES.SHP is a shapefile. An empty result means
// an unknown kind. Apart from the folder test the file need not exist.
std::string TImportDataFile::KindOf(const std::string& fileName) {
  if (fileName.empty()) return "";
  const fs::path path(ResolvePath(fileName));
  std::error_code ec;
  if (fs::is_directory(path, ec)) return "BLK";
  const std::string stem = upper(path.stem().string());
  const std::string ext = upper(path.extension().string());
  if (stem == "TN" || upper(path.filename().string()) == "INFO.TXT") return "BLK";
  if (ext == ".SHP") return "SHP";
  if (ext == ".DXF") return "DXF";
  if (ext == ".DGN") return "DGN";
  if (ext == ".VFK") return "VFK";
  if (ext == ".VGI") return "VGI";
  if (ext == ".XML") return "ISLH";
  return "";
}

TEntity* TImportDataFile::TargetData() {
  if (FData.Get()) return FData.Get();
  return objectModelData();
}

void TImportDataFile::fail(const std::string& text) {
  SetError(1);
  FErrorText = text;
  protocol(this, text);
}

// Reports trouble by throwing; DoIt turns the exception into ErrorText and destroys the group.
// Layers made here are added to the group before their reader runs, so they go with it when the
// reader throws.
void TImportDataFile::read(TRectEntity* group) {
  const std::string file = ResolvePath(FFileName);
  if (FKind == "BLK") {
    std::error_code ec;
    // A block may be given as its folder or as a file inside it, while the reader wants the
    // folder. With the error code, a folder that cannot be opened lists nothing and ends in the
    // exception below.
    std::string folder = fs::is_directory(file, ec) ? file : fs::path(file).parent_path().string();
    // The block's files may be named in any case.
    bool found = false;
    for (const auto& entry : fs::directory_iterator(folder, ec))
      found = found || upper(entry.path().stem().string()) == "TN";
    if (!found) throw ENelpa("složka neobsahuje blok DireD (soubory TN.*)");
    TDireDBlokReader reader;
    reader.CreateBlock(folder);
    if (TRectEntity* block = reader.ReadBlock()) group->AddElement(block);
  } else if (FKind == "SHP") {
    TShapeFileImport reader;
    reader.SetFileName(file);
    auto* layer = new TGeometryElementCollection;
    layer->SetName(pathName(fs::path(file).stem().string()));
    group->AddElement(layer);
    reader.SetOutput(layer);
    reader.DoIt();
    // The layer belongs to the group and outlives the local reader, so the reader's reference is
    // cleared before it goes out of scope.
    reader.SetOutput(nullptr);
  } else if (FKind == "DXF") {
    if (!fs::is_regular_file(file)) throw ENelpa("soubor neexistuje");
    auto* layer = new TPolyLineCollection;
    layer->SetName(pathName(fs::path(file).stem().string()));
    group->AddElement(layer);
    TDxfImport reader;
    reader.SetFileName(file);
    reader.SetLines(layer);
    reader.DoIt();
    layer->ResetAndUpdate();
  } else if (FKind == "DGN") {
    TDGNImport reader;
    reader.SetFileName(file);
    reader.DoIt();
    TRectEntity* levels = reader.GetLevels();
    // The levels are the layers; the reader lets go of them when freed.
    while (levels->Count() > 0) {
      // Index 0 is taken each time because removal shortens the list and moves the next level to
      // the front. A level without children is destroyed here, since it is not handed on to the
      // group.
      TElement* level = levels->Get(0);
      levels->RemoveElement(level);
      if (auto* entity = As<TEntity>(level); entity && entity->Count() == 0) {
        DestroyElement(level);
        continue;
      }
      group->AddElement(level);
      if (auto* rect = As<TRectEntity>(level)) rect->ResetAndUpdate();
    }
  } else if (FKind == "VFK" || FKind == "VGI") {
    const bool vfk = FKind == "VFK";
    TElement* model = newPart(group, "Tgis_ParcelModel", "Model");
    TElement* areas = newPart(group, "TAreaCollection", "ARE_PAR");
    TElement* lines = newPart(group, "TPolyLineCollection", "LIN_PAR");
    TElement* other = newPart(group, "TPolyLineCollection", "LIN_PARSLU");
    // The builder is made by class name and set through named properties, so the names below must
    // match those its class publishes. It stays outside the group and has to be destroyed on both
    // the normal and the failing path.
    TElement* builder =
        CreateElementByClassName(vfk ? "TCreateParcelModelFromISKN" : "TCreateParcelModelFromDKM");
    if (!builder) throw ENelpa("chybí čtečka katastru");
    try {
      setObject(builder, "ParcelModel", model);
      setObject(builder, "ARE_PAR", areas);
      setObject(builder, "LIN_PAR", lines);
      setObject(builder, "LIN_PARSLU", other);
      if (vfk) {
        setObject(builder, "Majitele", newPart(group, "Tgis_Majitele", "Majitele"));
        setObject(builder, "Lide", newPart(group, "Tgis_People", "Lide"));
        setObject(builder, "PNT", newPart(group, "TPointCollection", "PNT"));
      }
      // Parcel boundaries navy, buildings teal, other map lines maroon,
      // parcel parts yellow.
      for (const auto& [name, value] : {std::pair{"FileName", file},
                                        {"WithOutDialog", "True"},
                                        {"Lin_ParcelaGroup", "1"},
                                        {"Lin_ParcelaColor", "1"},
                                        {"Lin_ParcelaSymbol", "1"},
                                        {"Lin_BudovaGroup", "3"},
                                        {"Lin_BudovaColor", "3"},
                                        {"Lin_BudovaSymbol", "1"},
                                        {"Lin_DPMGroup", "4"},
                                        {"Lin_DPMColor", "4"},
                                        {"Lin_DPMSymbol", "1"},
                                        {"Are_ParcelaColor", "14"}})
        SetPropStringByName(builder, name, value);
      if (auto* tool = As<TTool>(builder)) {
        tool->DoIt();
        // A reported error is fatal only when no line arrived; with at least one feature in
        // LIN_PAR the partial result is kept and the import goes on.
        if (tool->GetError() != 0 && featureCount(As<TEntity>(lines)) == 0)
          throw ENelpa("čtečka katastru ohlásila chybu " + std::to_string(tool->GetError()));
      }
    } catch (...) {
      DestroyElement(builder);
      throw;
    }
    DestroyElement(builder);
    for (TElement* layer : {areas, lines, other})
      if (auto* rect = As<TRectEntity>(layer)) rect->ResetAndUpdate();
  } else if (FKind == "ISLH") {
    if (!fs::is_regular_file(file)) throw ENelpa("soubor neexistuje");
    auto* layers = As<TEntity>(newPart(group, "TOwnerEntity", "Vrstvy"));
    TLHC_XMLLoader reader;
    reader.SetFileName(file);
    reader.SetLayers(layers);
    // The forest and parcel models are optional: when a class cannot be made, the loader runs
    // without that target, whereas newPart would throw.
    if (auto* forest = As<TRectEntity>(CreateElementByClassName("Tgis_ForestModel"))) {
      forest->SetName("LHC");
      group->AddElement(forest);
      reader.SetLHCModel(forest);
    }
    if (auto* parcels = As<TRectEntity>(CreateElementByClassName("Tgis_ParcelModel"))) {
      parcels->SetName("Parcely");
      group->AddElement(parcels);
      reader.SetParcelModel(parcels);
    }
    reader.DoIt();
    for (int32_t i = 0; i < layers->Count(); ++i)
      if (auto* rect = As<TRectEntity>(layers->Get(i))) rect->ResetAndUpdate();
  }
}

void TImportDataFile::DoIt() {
  TTool::DoIt();
  SetError(0);
  FErrorText.clear();
  // The results of an earlier run are cleared first, so after a failure Output is null and not the
  // previous group.
  SetOutput(nullptr);
  FKind = KindOf(FFileName);
  if (FFileName.empty()) return fail("Není zadán soubor pro import.");
  if (FKind.empty())
    return fail("Soubor " + FFileName +
                " nelze importovat: neznámý druh souboru (čte se blok DireD, SHP, DXF, DGN, "
                "VFK, VGI a XML ISLH).");
  std::error_code ec;
  if (!fs::exists(ResolvePath(FFileName), ec)) return fail("Soubor " + FFileName + " neexistuje.");
  TEntity* data = TargetData();
  if (!data) return fail("Chybí datový model projektu (DATA).");

  // The register of imported objects, which importers make when it is
  // missing: through it the areas of a block share their lines' polylines.
  FindOrCreateRegister();
  auto* group = new TRectEntity;
  // A block is named by its folder, any other file by its name.
  fs::path named(ResolvePath(FFileName));
  // Choosing /data/blok1/TN.LIN names the group blok1, the same as choosing the folder
  // /data/blok1.
  if (FKind == "BLK" && !fs::is_directory(named, ec)) named = named.parent_path();
  // Element paths part names at dots (and end their words at commas,
  // parentheses and the like): such characters of the file's name become
  // underscores, so that tools and scripts name the group's layers by a path.
  group->SetName(pathName(named.filename().string()));
  std::string reason;
  try {
    read(group);
  } catch (const std::exception& e) {
    reason = e.what();
  }
  TDoubleRect extent;
  bool any = false;
  int64_t features = 0;
  // A read that ended without an exception can still have brought nothing, for example when
  // ReadBlock gave null; the missing extent then becomes the reason for failure.
  if (reason.empty()) growByGeometries(group, extent, any, features);
  if (reason.empty() && !any) reason = "neobsahuje žádné prvky, které by šlo načíst";
  if (!reason.empty()) {
    DestroyElement(group);
    return fail("Soubor " + FFileName + " nelze načíst: " + reason + ".");
  }
  group->SetByDoubleRect(extent);
  data->AddElement(group);
  SetOutput(group);
  protocol(this, "Import " + FKind + ": " + FFileName + " -> DATA." + group->GetName() + " (" +
                     std::to_string(features) + " prvků)");
  // Each layer with its features, as the user finds it in the data.
  std::vector<TEntity*> stack{group};
  // Entities with features directly inside are listed and not opened further; those with other
  // children go on the stack. The limit of 64 waiting entries bounds only this listing, not what
  // was imported.
  while (!stack.empty()) {
    TEntity* entity = stack.back();
    stack.pop_back();
    for (int32_t i = entity->Count() - 1; i >= 0; --i) {
      auto* child = As<TEntity>(entity->Get(i));
      if (!child || As<TGeometryElement>(child) || As<TGeometry>(child)) continue;
      const int64_t n = featureCount(child);
      if (n > 0)
        protocol(this, "  vrstva " + child->GetName() + ": " + std::to_string(n) + " prvků");
      else if (child->Count() > 0 && stack.size() < 64)
        stack.push_back(child);
    }
  }
}

// Export.

namespace {

// The layers under the data: entities holding features, depth first.
std::vector<TEntity*> layersOf(TEntity* data) {
  std::vector<TEntity*> layers;
  std::vector<TEntity*> stack{data};
  while (!stack.empty()) {
    TEntity* entity = stack.back();
    stack.pop_back();
    bool holds = false;
    for (int32_t i = entity->Count() - 1; i >= 0; --i) {
      TElement* child = entity->Get(i);
      if (As<TGeometryElement>(child))
        holds = true;
      else if (auto* sub = As<TEntity>(child); sub && !As<TGeometry>(child) && stack.size() < 4096)
        stack.push_back(sub);
    }
    if (holds && entity != data) layers.push_back(entity);
  }
  return layers;
}

// A file name made of the layer's name: letters, digits, "_" and "-".
std::string fileNameOf(const std::string& name, int index) {
  std::string out;
  for (unsigned char c : name)
    out += (std::isalnum(c) || c == '_' || c == '-') ? static_cast<char>(c) : '_';
  if (out.empty()) out = "vrstva" + std::to_string(index);
  return out;
}

// Writes the DireD features gathered from the data into the block: the
// areas with the lines (each area over the lines that bound it), or the
// lines alone; the points.
void writeBlock(const std::string& folder, TPolyLineCollection* lines, TAreaCollection* areas,
                TPointCollection* points) {
  lines->ResetAndUpdate();
  areas->ResetAndUpdate();
  points->ResetAndUpdate();
  if (areas->Count() > 0) {
    TExportLHCLinesAndAreas writer;
    writer.SetBlockName(folder);
    writer.SetLinesEntity(lines);
    writer.SetAreasEntity(areas);
    writer.SetAllInOriginal(true);
    writer.DoIt();
  } else if (lines->Count() > 0) {
    TExportLinesToDired writer;
    writer.SetInput(lines);
    writer.SetBlockName(folder);
    writer.SetNoTopology(true);
    writer.DoIt();
  }
  if (points->Count() > 0) {
    TExportPointsToDired writer;
    writer.SetInput(points);
    writer.SetBlockName(folder);
    writer.DoIt();
  }
}

} // namespace

void TExportDataLayers::DoIt() {
  TTool::DoIt();
  SetError(0);
  FErrorText.clear();
  FCount = 0;
  FResult = false;
  auto* data = As<TEntity>(GetInput());
  if (!data) data = objectModelData();
  if (FFolder.empty()) {
    TSaveFileRequest request;
    request.Title = FCaption.empty() ? "Export dat" : FCaption;
    request.Filter = "Shapefile (*.shp)|*.shp|Blok DireD (TN.LIN)|TN.LIN";
    request.InitialDir = FInitialDir.empty() ? std::string() : ResolvePath(FInitialDir);
    std::string file;
    // Cancelling leaves Result false with Error 0, so a caller can tell it from a failed export,
    // where Error is 1.
    if (!UI().AskSaveFile(request, file) || file.empty()) return;
    const fs::path path(file);
    // The choice is kept in the tool's own fields, so a later run finds Folder set and does not
    // ask again.
    FFolder = path.parent_path().string();
    if (upper(path.stem().string()) == "TN") {
      FKind = "BLK";
    } else {
      FKind = "SHP";
      // Choosing les.shp makes "les" the prefix, so the layer LIN is written to les_LIN.shp and
      // not to les.shp.
      FPrefix = path.stem().string();
    }
  }
  // From here on Result means that the export was started, not that it succeeded; the checks below
  // report through Error and ErrorText.
  FResult = true;
  const std::string kind = upper(FKind);
  auto fail = [&](const std::string& text) {
    SetError(1);
    FErrorText = text;
    protocol(this, text);
  };
  if (!data) return fail("Chybí datový model projektu (DATA).");
  // The folder can still be empty here when the dialog returned a bare file name without a path.
  if (FFolder.empty()) return fail("Není zadána složka pro export.");
  if (kind != "SHP" && kind != "BLK") return fail("Neznámý druh exportu: " + FKind);
  std::error_code ec;
  const std::string folder = ResolvePath(FFolder);
  fs::create_directories(folder, ec);
  const std::vector<TEntity*> layers = layersOf(data);
  // The gathering layers live in a holder of their own, for the writers
  // become their owners for a while and let go of them again.
  auto* holder = new TOwnerEntity;
  auto* lines = new TPolyLineCollection;
  auto* areas = new TAreaCollection;
  auto* points = new TPointCollection;
  holder->AddElement(lines);
  holder->AddElement(areas);
  holder->AddElement(points);
  std::vector<std::string> used;
  int index = 0;
  for (TEntity* layer : layers) {
    ++index;
    const std::string title = layer->GetName();
    try {
      if (kind == "SHP") {
        std::string name = fileNameOf(title, index);
        if (!FPrefix.empty()) name = fileNameOf(FPrefix, index) + "_" + name;
        while (std::find(used.begin(), used.end(), upper(name)) != used.end()) name += "_";
        // Names are compared in upper case because a file system may ignore case: the layers "les"
        // and "LES" would share one file, so the second becomes "LES_". The name stays taken even
        // when the layer is then skipped for its shape type.
        used.push_back(upper(name));
        TExportSHPFile writer;
        writer.SetLayer(layer);
        writer.SetComment("Export SHP " + title + ":");
        writer.SetFileName((fs::path(folder) / (name + ".shp")).string());
        if (writer.FindShapeType() == 0) {
          protocol(this, "  vrstva " + title + " se do SHP nezapisuje (jiné prvky)");
          continue;
        }
        writer.DoIt();
        protocol(this, "  vrstva " + title + " -> " + name + ".shp");
        ++FCount;
        continue;
      }
      // DireD features are gathered from every layer: a block holds one
      // set of lines, areas and points, each file written whole.
      bool any = false;
      for (int32_t i = 0; i < layer->Count(); ++i) {
        TElement* child = layer->Get(i);
        TEntity* into = nullptr;
        // Other classes leave into null and are passed over. A layer counts towards the block as
        // soon as one of its features has been gathered.
        if (As<TDiredAreaElement>(child))
          into = areas;
        else if (As<TDiredLineElement>(child))
          into = lines;
        else if (As<TDiredPointElement>(child))
          into = points;
        if (!into) continue;
        into->AddElement(child);
        any = true;
      }
      if (!any) {
        protocol(this,
                 "  vrstva " + title + " se do bloku DireD nezapisuje (nejsou to prvky DireD)");
        continue;
      }
      protocol(this, "  vrstva " + title + " -> blok " + FFolder);
      ++FCount;
    } catch (const std::exception& e) {
      // The failure stays with this layer and the loop goes on, so an export in which some layers
      // failed still ends with Error 0 as long as Count is above 0.
      protocol(this, "  vrstva " + title + " nebyla zapsána: " + e.what());
    }
  }
  if (kind == "BLK" && FCount > 0) {
    try {
      writeBlock(folder, lines, areas, points);
    } catch (const std::exception& e) {
      // Layers were counted while they were gathered, before the block was written. A failed block
      // therefore sets the count back to 0, which makes the final check report an error.
      FCount = 0;
      protocol(this, "Blok " + FFolder + " nebyl zapsán: " + e.what());
    }
  }
  // The gathering layers let go of the features, which stay in the data.
  for (TRectEntity* gathered :
       {static_cast<TRectEntity*>(lines), static_cast<TRectEntity*>(points)})
    while (gathered->Count() > 0) gathered->RemoveElementIndex(gathered->Count() - 1);
  DestroyElement(holder);
  if (FCount == 0) return fail("Export nezapsal žádnou vrstvu do " + FFolder + ".");
  protocol(this, "Export " + kind + ": " + std::to_string(FCount) + " vrstev do " + FFolder);
}

void RegisterDataImportClasses() {
  // The flag lets this be called repeatedly while the two classes are registered once.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TImportDataFile::StaticClass());
  RegisterElementClass(&TExportDataLayers::StaticClass());
}

} // namespace kuv
