// The model builder of model scripts: each layer's paths loaded (DireD blocks, shapefiles,
// rasters, files, elements, layers of other projects) into interpret layers.
#include "exchange/dynamic_model.h"

#include "drawing/interpret.h"
#include "exchange/dired_block_reader.h"
#include "exchange/model_scripts.h"
#include "exchange/shape_import.h"
#include "geometry/features.h"
#include "geometry/page_layout.h"
#include "model/class_registry.h"
#include "model/file_system_elements.h"
#include "model/host_events.h"
#include "model/property_access.h"
#include "model/sorted_entities.h"
#include "model/store_tools.h"
#include "model/string_utils.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/file_system.h"
#include "platform/locale_text.h"
#include "platform/paths.h"
#include "symbology/raster_interprets.h"

#include <filesystem>

namespace kuv {

// ---- property lines on elements --------------------------------------------------------------

bool SetPublishedDataProperty(TElement* aElement, std::string_view aName,
                              const std::string& aValue) {
  // A leading "@" is optional, so "@COLOR" from a script line and plain "COLOR" reach the same
  // property. A bare "@" leaves an empty name and is refused.
  if (!aElement) return false;
  if (!aName.empty() && aName[0] == '@') aName.remove_prefix(1);
  if (aName.empty()) return false;
  const int index = GetPropIndexByName(aElement, aName);
  if (index < 0) return false;
  const TPropInfo& info = aElement->ClassType()->Prop(index);
  // A property must be readable as well as writable: write-only ones such as the creator's own
  // DeltaX are refused just like read-only ones such as CenterX.
  if (!info.HasGetter() || !info.HasSetter()) return false;
  // Object references, event handlers and class references cannot be set from script text, even
  // when the class publishes them.
  if (info.Kind == tkClass || info.Kind == tkMethod || info.Kind == tkClassRef) return false;
  return TrySetPropStringByInfo(aElement, &info, aValue);
}

// Decides which classes an ELEMENT line may create: a registered element class that is, or
// descends from, one of the bases below. createElement relies on this check before it makes
// anything.
bool IsModelScriptElementClass(std::string_view aClassName) {
  const TClass* cls = GetRegisteredClass(aClassName);
  if (!cls || !cls->IsElementClass()) return false;
  static const char* const bases[] = {"TGeometryElementCollection", "TGeometryElement",
                                      "TInterpretLayer", "Tgis_WMSLayer", "TGis_NelpaTilesLayer"};
  // Bases are looked up by name at each call; one that is not registered simply cannot match.
  for (const char* base : bases)
    if (const TClass* b = GetRegisteredClass(base); b && cls->InheritsFrom(b)) return true;
  return false;
}

namespace {

// TRUE and ANO count in any case; other text counts when it reads as a non-zero number. So "1"
// gives true, while "0" and "abc" give false. ok must be tested after GetLongInt has filled it in.
bool booleanText(const std::string& text) {
  if (AsciiSameText(text, "TRUE") || AsciiSameText(text, "ANO")) return true;
  bool ok = false;
  TStringElement probe;
  probe.SetAsString(text);
  return probe.GetLongInt(ok) != 0 && ok;
}

// Takes the first item whose name matches, ignoring case. The name is compared whole, so callers
// must pass the "@" with it.
TStringElement* findProp(TLayerScript* layer, std::string_view name) {
  TPropertyList* list = layer->GetProperties();
  if (!list) return nullptr;
  for (int i = 0; i < list->Count(); ++i)
    if (auto* item = As<TStringElement>(list->At(i)); item && AsciiSameText(item->GetName(), name))
      return item;
  return nullptr;
}

// An absent line and an empty one look alike here; use findProp where the difference matters, as
// loadPath does for "@COLOR".
std::string propText(TLayerScript* layer, std::string_view name) {
  TStringElement* item = findProp(layer, name);
  return item ? item->GetAsString() : std::string();
}

bool isFolder(const std::string& path) {
  TFileStatus status;
  return GetFileStatus(ResolvePath(path), status) && status.IsFolder;
}

bool isFile(const std::string& path) {
  TFileStatus status;
  return GetFileStatus(ResolvePath(path), status) && status.IsRegular;
}

// A null element is passed over, so callers can hand on the result of a failed load unchecked. The
// target's rectangle is updated only when both sides are TRectEntity; otherwise the element is
// just added.
void addTo(TEntity* target, TElement* element) {
  if (!element) return;
  if (auto* rect = As<TRectEntity>(target); rect && As<TRectEntity>(element))
    rect->AddAndUpdateRect(element);
  else
    target->AddElement(element);
}

TObject* mainToolOptions() {
  TWorld* world = World();
  TTechnology* tool = world ? world->GetMainTool() : nullptr;
  if (!tool || GetPropIndexByName(tool, "Options") < 0) return nullptr;
  return GetPropObjectByName(tool, "Options");
}

// The folders another project's data may be taken from: the project and the data folder of
// the options.
std::vector<std::string> projectRoots() {
  // Rebuilt at each call, so changed options take effect at once. Without options or with both
  // folders empty the list is empty, and loadProjectLayer then refuses every file.
  std::vector<std::string> roots;
  if (TObject* options = mainToolOptions())
    for (const char* name : {"ProjectDirectory", "DataDirectory"})
      if (GetPropIndexByName(options, name) >= 0) {
        std::string root = GetPropStringByName(options, name);
        if (!root.empty()) roots.push_back(ResolvePath(root));
      }
  return roots;
}

// One row of the table below. Prefix must match; a null Ending1 accepts any ending, and Ending2 is
// an optional alternative to Ending1.
struct TKuvLayerKind {
  const char* Prefix;
  const char* Ending1;
  const char* Ending2;
  const char* Interpret;
  const char* LayerClass;
};

// The renderer and element class of a layer of another project, by the layer's name.
const TKuvLayerKind* kuvLayerKind(const std::string& name) {
  // The first matching row wins, so within a prefix the rows with endings must stand before the
  // one without. "are_x_plt" passes over _DET and _SRF and stops at the _TYP/_PLT row, giving
  // Tgis_LT; "ARE_x" falls through to TDiredAreaElement. A general row moved up would hide the
  // special ones.
  static const TKuvLayerKind table[] = {
      {"LIN_", nullptr, nullptr, "TInterpretTopLinii", "TDiredLineElement"},
      {"TXT_", "_POR", "_PSK", "TGeometryTextAnnotationInterpret", "TGeometryTextAnnotation"},
      {"TXT_", nullptr, nullptr, "TInterpretTopTextu", "TDiredTextElement"},
      {"PNT_", nullptr, nullptr, "TInterpretTopBodu", "TDiredPointElement"},
      {"ARE_", "_DET", nullptr, "Tgis_PorostniSkupinaInterpret", "Tgis_PorostniSkupina"},
      {"ARE_", "_SRF", nullptr, "TSRFPlochaInterpret", "TSRFPlocha"},
      {"ARE_", "_TYP", "_PLT", "Tgis_LTInterpret", "Tgis_LT"},
      {"ARE_", "_TEZ", nullptr, "TTEZPlochaInterpret", "TTEZPlocha"},
      {"ARE_", nullptr, nullptr, "TInterpretTopPloch", "TDiredAreaElement"},
      {"WMS_", nullptr, nullptr, "Tgis_WMSLayerInterpret", "Tgis_WMSLayer"},
      {"TILE_", nullptr, nullptr, "TGis_NelpaTilesLayerInterpret", "TGis_NelpaTilesLayer"},
  };
  const std::string upper = AsciiUpperCase(name);
  auto endsWith = [&](const char* ending) {
    const std::string_view e(ending);
    return upper.size() >= e.size() && upper.compare(upper.size() - e.size(), e.size(), e) == 0;
  };
  for (const TKuvLayerKind& row : table) {
    if (upper.rfind(row.Prefix, 0) != 0) continue;
    if (!row.Ending1) return &row;
    if (endsWith(row.Ending1) || (row.Ending2 && endsWith(row.Ending2))) return &row;
  }
  return nullptr;
}

} // namespace

// ---- TModelByScriptCreator -------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TModelByScriptCreator, TTool, "T_lmcre") {
  using T = TModelByScriptCreator;
  b.Float<&T::GetMinX, &T::SetMinX>("MinX");
  b.Float<&T::GetMinY, &T::SetMinY>("MinY");
  b.Float<&T::GetMaxX, &T::SetMaxX>("MaxX");
  b.Float<&T::GetMaxY, &T::SetMaxY>("MaxY");
  // The size setters and centre getters are other views of the region, so they are not stored; the
  // four limits above are.
  b.Float<nullptr, &T::SetDeltaX>("DeltaX").Stored(false);
  b.Float<nullptr, &T::SetDeltaY>("DeltaY").Stored(false);
  b.Float<nullptr, &T::SetWidth>("Width").Stored(false);
  b.Float<nullptr, &T::SetHeight>("Height").Stored(false);
  b.Float<&T::GetCenterX, nullptr>("CenterX").Stored(false);
  b.Float<&T::GetCenterY, nullptr>("CenterY").Stored(false);
  b.Boolean<&T::GetCutLayer, &T::SetCutLayer>("CutLayer");
  b.Boolean<&T::GetCompatibility30, &T::SetCompatibility30>("Compatibility30");
  b.Method<TOnNewObjectEvent, &T::GetOnNewObject, &T::SetOnNewObject>("OnNewObject").Stored(false);
}

// Counts the problem and posts it to the protocol through the main tool, or through this tool when
// there is none. Every call raises FErrors, which DoIt uses for its summary.
void TModelByScriptCreator::report(const std::string& text) {
  ++FErrors;
  TWorld* world = World();
  TTechnology* main = world ? world->GetMainTool() : nullptr;
  (main ? static_cast<TElement*>(main) : this)->PostTextMsg(tm_AddToProtocol, text, main);
}

// Builds the layers in script order into the output. An input that is no model script leaves the
// output as it was.
void TModelByScriptCreator::DoIt() {
  TTool::DoIt();
  auto* script = As<TModelScript>(GetInput());
  if (!script) return;
  FErrors = 0;
  auto* model = As<TRectEntity>(GetOutput());
  // An output that is already a TRectEntity is reused and added to, so a second run with the same
  // output appends its layers to the earlier ones.
  if (!model) model = new TRectEntity;
  for (int i = 0; i < script->Count(); ++i)
    if (auto* layer = As<TLayerScript>(script->At(i))) buildLayer(model, layer);
  SetOutput(model);
  // The text is built before report raises the count again: after two problems it says 2, although
  // FErrors ends at 3.
  if (FErrors > 0)
    report("Skript modelu: při stavbě modelu " +
           std::string(FErrors == 1 ? "1 problém" : std::to_string(FErrors) + " problémů"));
}

// Turns one script layer into model content. ELEMENT adds a single created element; the other
// kinds load their paths one by one, either straight into the model or gathered in one interpret
// layer that carries the name, colour and transparency.
void TModelByScriptCreator::buildLayer(TRectEntity* model, TLayerScript* layer) {
  // Kinds are compared ignoring case: the line reader takes them so.
  const std::string kind = AsciiUpperCase(layer->GetName());
  if (kind == "ELEMENT") {
    addTo(model, createElement(layer));
    return;
  }
  int32_t transparency = 0, color = 0;
  bool useColor = false;
  if (layer->GetProperties()) {
    transparency = layer->GetIntegerProp("@TRANSPARENCY");
    color = layer->GetIntegerProp("@COLOR");
    useColor = booleanText(propText(layer, "@USECOLOR"));
  }
  TInterpretLayer* target = nullptr;
  // In this mode loaded elements go into the model without an interpret layer around them. KUV and
  // RAS still get one, as does a layer with non-zero transparency, since the transparency is set
  // on the interpret layer. The colour settings are not applied to straight elements.
  const bool straight = FCompatibility30 && kind != "KUV" && kind != "RAS" && transparency == 0;
  // Paths first: loading must not change the children being walked.
  std::vector<std::string> paths;
  for (int i = 0; i < layer->Count(); ++i) {
    TElement* child = layer->At(i);
    if (As<TPathElement>(child)) {
      paths.push_back(static_cast<TPathElement*>(child)->GetAsString());
    } else if (auto* record = As<TPathRectInfoElement>(child)) {
      // Only records that carry a rectangle can be ruled out by the region; plain paths are always
      // taken.
      if (ExtentCounts() && !record->IsOverRegion(FMinX, FMinY, FMaxX, FMaxY)) continue;
      paths.push_back(record->FPath);
    }
  }
  for (const std::string& path : paths) {
    TElement* element = nullptr;
    // A path that throws is reported and leaves element null, so the remaining paths of the layer
    // are still loaded.
    try {
      element = loadPath(kind, path, layer);
    } catch (const std::exception& e) {
      report(path + ": " + e.what());
    }
    if (straight) {
      addTo(model, element);
      continue;
    }
    // Made at the first path, even when that path gave no element. A layer whose paths all fail
    // therefore still appears, empty, while one with no path left after the region test adds
    // nothing.
    if (!target) target = new TInterpretLayer;
    addTo(target, element);
  }
  if (!target) return;
  const std::string& description = layer->GetDescription();
  if (kind == "KUV") {
    const std::string name = propText(layer, "@VRSTVA");
    target->SetName("KUV " + name);
    // A name that fits no row leaves the interpret and element class names at their defaults; the
    // layer is added all the same.
    if (const TKuvLayerKind* row = kuvLayerKind(name)) {
      target->SetInterpretName(row->Interpret);
      target->SetLayerClassName(row->LayerClass);
    }
  } else {
    target->SetName(ExtractFileName(description));
  }
  target->SetPath(description);
  target->SetLayerType(kind);
  target->SetTransparency(transparency);
  target->SetColor(color);
  target->SetUseColor(useColor);
  // Added last, when its children are in place, so that addTo works from the filled layer.
  addTo(model, target);
}

// Picks the loader by kind first and by file extension only for the remaining kinds. Null means
// nothing to add and is not reported here; failures arrive as exceptions, which buildLayer reports
// with the path. kind must already be in upper case.
TElement* TModelByScriptCreator::loadPath(const std::string& kind, const std::string& path,
                                          TLayerScript* layer) {
  if (kind == "RAS") {
    if (!RasterOptionOn()) return nullptr;
    TElement* raster = OpenBlockRaster(path);
    // Presence is tested first, so a raster without an "@COLOR" line keeps the colour it was
    // opened with instead of getting a number read from an absent line.
    if (raster && findProp(layer, "@COLOR"))
      SetPublishedDataProperty(raster, "Color", std::to_string(layer->GetIntegerProp("@COLOR")));
    return raster;
  }
  if (kind == "TAB") return nullptr;
  if (kind == "FILE") {
    auto* file = new TFileElement;
    file->SetFileName(path);
    return file;
  }
  if (kind == "KUV") return loadProjectLayer(path, layer);
  const std::string ext = AsciiUpperCase(ExtractFileExt(path));
  // A block is a folder named .blk and a shapefile a regular file, with the extension in any case.
  // Whatever fits neither gives null.
  if (ext == ".BLK" && isFolder(path)) return loadBlock(kind, path, layer);
  if (ext == ".SHP" && isFile(path)) return loadShapefile(kind, path, layer);
  return nullptr;
}

// Applies the layer's lines, with or without "@", to a loaded or created element. A null target is
// accepted, so loaders can pass their result directly.
void TModelByScriptCreator::setLayerProperties(TElement* target, TLayerScript* layer) {
  TPropertyList* list = target ? layer->GetProperties() : nullptr;
  if (!list) return;
  for (int i = 0; i < list->Count(); ++i) {
    auto* item = As<TStringElement>(list->At(i));
    if (!item) continue;
    // name is a view into this string, so the copy has to live as long as name is used.
    const std::string fullName = item->GetName();
    std::string_view name = fullName;
    if (!name.empty() && name[0] == '@') name.remove_prefix(1);
    // Names the element does not publish are passed over; published ones
    // that are no plain data are refused.
    if (name.empty() || GetPropIndexByName(target, name) < 0) continue;
    if (!SetPublishedDataProperty(target, name, item->GetAsString()))
      report("Skript modelu, vrstva " + layer->GetName() + "=" + layer->GetDescription() +
             ": vlastnost " + item->GetName() + " nelze nastavit na \"" + item->GetAsString() +
             "\"");
  }
}

TElement* TModelByScriptCreator::loadBlock(const std::string& kind, const std::string& path,
                                           TLayerScript* layer) {
  // region belongs to this method until it is given to the reader. It first serves to skip a block
  // lying outside the limits before any reader is made, which is a normal outcome and not a
  // problem to report.
  TRectEntity* region = nullptr;
  if (ExtentCounts()) {
    region = new TRectEntity;
    region->SetByDoubleRect({FMinX, FMinY, FMaxX, FMaxY});
    if (!BlockOverRegion(path, region)) {
      DestroyElement(region);
      return nullptr;
    }
  }
  auto* reader = new TDireDBlokReader;
  TGeometryElementCollection* collection = nullptr;
  try {
    reader->CreateBlock(path);
    if (TFiltrDruhuObjektu* filter = CreateKindFilter(kind, layer->GetProperties()))
      reader->SetFiltrDruhu(filter);
    // The reader's own settings from the "@" lines, refused ones reported.
    if (TPropertyList* list = layer->GetProperties())
      for (int i = 0; i < list->Count(); ++i) {
        auto* item = As<TStringElement>(list->At(i));
        // Unlike setLayerProperties, this takes only lines that start with "@" and have at least
        // one character after it.
        if (!item || item->GetName().size() < 2 || item->GetName()[0] != '@') continue;
        const std::string name = item->GetName().substr(1, 255);
        if (GetPropIndexByName(reader, name) < 0) continue;
        if (!SetPublishedDataProperty(reader, name, item->GetAsString()))
          report("Model script, block " + path + ": reader setting " + item->GetName() +
                 " refused");
      }
    // The handler's code and data are captured by value, so the reader's callback does not depend
    // on this tool's FOnNewObject afterwards.
    if (TOnNewObjectEvent event = MethodFunction<TOnNewObjectEvent>(FOnNewObject)) {
      TObject* data = FOnNewObject.Data;
      reader->OnNewObject = [event, data](TElement* element) { event(data, element); };
    }
    // Without CutLayer the region only decides whether the block is read at all, and the block is
    // then read whole. With it the reader takes the region over; clearing the pointer keeps both
    // cleanups below from destroying it a second time.
    if (region && FCutLayer) {
      reader->SetRectLimits(region);
      region = nullptr;
    }
    if (kind == "LIN")
      collection = reader->ReadLines();
    else if (kind == "PNT")
      collection = reader->ReadPoints();
    else if (kind == "ARE")
      collection = reader->ReadAreas();
    else if (kind == "TXT")
      collection = reader->ReadTexts();
    else if (kind == "LINSYM")
      collection = reader->ReadLineSymbols();
  } catch (...) {
    // Frees the reader and a region not handed over, then passes the exception on to buildLayer,
    // which reports it and goes on with the next path.
    DestroyElement(reader);
    DestroyElement(region);
    throw;
  }
  DestroyElement(reader);
  DestroyElement(region);
  // The lines are gone through again, now for the collection: one may match a reader setting, a
  // collection property or both. For a kind with no read method the collection is null and nothing
  // is set.
  setLayerProperties(collection, layer);
  return collection;
}

// Reads areas, lines or points; other kinds give null. The importer is freed on both ways out, and
// the script's lines are then set on the result.
TElement* TModelByScriptCreator::loadShapefile(const std::string& kind, const std::string& path,
                                               TLayerScript* layer) {
  auto* import = new TShapeFileImport;
  TElement* collection = nullptr;
  try {
    import->SetFileName(path);
    if (kind == "ARE")
      collection = import->ReadAreas();
    else if (kind == "LIN")
      collection = import->ReadLines();
    else if (kind == "PNT")
      collection = import->ReadPoints();
  } catch (...) {
    DestroyElement(import);
    throw;
  }
  DestroyElement(import);
  setLayerProperties(collection, layer);
  return collection;
}

// Finds the layer named by "@VRSTVA" in another project's data file. Loaded files are kept under
// PROJECTS in the object model, so several layers from one file load it once. The answer is the
// kept layer itself, not a copy, and no script properties are set on it.
TElement* TModelByScriptCreator::loadProjectLayer(const std::string& path, TLayerScript* layer) {
  // The path's own extension is replaced, so "a/b.xyz" leads to "a/b.nel".
  const std::string dataFile = ChangeFileExt(path, ".nel");
  const std::string resolved = ResolvePath(dataFile);
  if (!isFile(resolved) || !AsciiSameText(ExtractFileExt(resolved), ".nel")) return nullptr;
  bool inside = false;
  // The folder test uses the resolved path, the same one given to the loader, so a relative path
  // is judged by where it leads. Lying inside either root is enough.
  for (const std::string& root : projectRoots())
    if (IsInsideFolder(resolved, root)) inside = true;
  if (!inside) {
    report("Skript modelu: " + dataFile + " leží mimo složky projektu a dat");
    return nullptr;
  }
  TWorld* world = World();
  TEntity* objectModel = world ? world->GetObjectModel() : nullptr;
  if (!objectModel) return nullptr;
  auto* projects = As<TEntity>(objectModel->FindElementName("PROJECTS"));
  if (!projects) {
    projects = new TSortedEntity;
    projects->SetName("PROJECTS");
    objectModel->AddElement(projects);
  }
  // The key is the unresolved path in upper case: spellings that differ only in case share an
  // entry, but a relative and an absolute path to one file make two.
  const std::string key = LocaleUpperCase(dataFile);
  auto* entry = As<TEntity>(projects->FindElementName(key));
  if (!entry) {
    entry = new TOwnerEntity;
    entry->SetName(key);
    // The entry is added before loading and stays when loading fails. Later layers of the same
    // file then find it without data and get null, with no second attempt or report.
    projects->AddElement(entry);
    TLoad* loader = TLoad::CreateAll(resolved);
    try {
      loader->DoIt();
      // The entry takes the loaded root before the loader is destroyed, so the data outlives it.
      if (TElement* root = loader->GetOutput()) entry->AddElement(root);
    } catch (const std::exception& e) {
      report(dataFile + ": " + e.what());
    }
    DestroyElement(loader);
  }
  // Walks entry, DATA, Layers and then the layer name; a step not found gives null, without a
  // report.
  auto* data = As<TEntity>(entry->FindElementName("DATA"));
  auto* layers = data ? As<TEntity>(data->FindElementName("Layers")) : nullptr;
  return layers ? layers->FindElementName(propText(layer, "@VRSTVA")) : nullptr;
}

// For an ELEMENT layer the description is the class name. A refused class is reported, with
// different words for an unregistered class and for a registered one that is neither layer nor
// geometry.
TElement* TModelByScriptCreator::createElement(TLayerScript* layer) {
  const std::string& className = layer->GetDescription();
  if (!IsModelScriptElementClass(className)) {
    report("Skript modelu: ELEMENT=" + className +
           (GetRegisteredClass(className) ? " není třída vrstvy ani geometrie"
                                          : " není registrovaná třída"));
    return nullptr;
  }
  TElement* element = CreateElementByClassName(className);
  setLayerProperties(element, layer);
  return element;
}

} // namespace kuv
