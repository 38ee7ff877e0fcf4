// kuvdump: reads the map data at a path (a DireD block folder, a shapefile with its table, a
// dBase table alone, a .dxf or a .dgn file, an ISLH .xml file) headless and prints its layers,
// features, attributes and geometries as UTF-8 text, and for an ISLH file then its forest units;
// protocol messages and errors go to stderr.
#include "app/all_classes.h"
#include "cadastre/cadastre_elements.h"
#include "cadastre/iskn_builder.h"
#include "cadastre/owners.h"
#include "cadastre/parcel_model.h"
#include "exchange/dgn_import.h"
#include "exchange/dired_block_reader.h"
#include "exchange/dired_dbf_table.h"
#include "exchange/dired_elements.h"
#include "exchange/dired_format.h"
#include "exchange/dxf_import.h"
#include "exchange/islh_loader.h"
#include "exchange/registers.h"
#include "exchange/shape_elements.h"
#include "exchange/shape_import.h"
#include "exchange/shape_table.h"
#include "exchange/tmp_texts.h"
#include "geometry/composite_geometries.h"
#include "geometry/coordinate_systems.h"
#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/property_access.h"
#include "model/string_utils.h"
#include "model/technologies.h"
#include "platform/application.h"
#include "platform/dbase_file.h"
#include "platform/exceptions.h"
#include "platform/locale_text.h"
#include "platform/paths.h"
#include "platform/ui_service.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace kuv {

// The main tool of the run: protocol messages go to stderr.
class TDumpMainTool : public TTechnology {
  KUV_CLASS(TDumpMainTool)
public:
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    if (message && message->GetMessage() == tm_AddToProtocol)
      if (auto* text = As<TNelpaTextMessage>(message)) {
        std::string line = text->GetText();
        for (char& c : line)
          if (c == '\r' || c == '\n') c = ' ';
        std::fprintf(stderr, "%s\n", line.c_str());
      }
    TTechnology::HandleMessage(message, handled);
  }
};
KUV_IMPLEMENT_CLASS(TDumpMainTool, TTechnology, "kuvdump") {}

namespace {

std::string number(double v) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.15g", v);
  return buffer;
}

std::string pointText(double x, double y) { return number(x) + " " + number(y); }

// The ring of vertices, closed by its first vertex when it is not closed already.
std::string ringText(TPolyElement* poly) {
  std::string out = "(";
  const int n = poly->GetCoordsCount();
  for (int i = 0; i < n; ++i) {
    T2DCoordinate* c = poly->GetCoordElement(i);
    if (!c) continue;
    if (out.size() > 1) out += ", ";
    out += pointText(c->GetX(), c->GetY());
  }
  T2DCoordinate* first = poly->GetCoordElement(0);
  T2DCoordinate* last = n > 0 ? poly->GetCoordElement(n - 1) : nullptr;
  if (first && last && (first->GetX() != last->GetX() || first->GetY() != last->GetY()))
    out += ", " + pointText(first->GetX(), first->GetY());
  return out + ")";
}

std::string polygonText(TAreaElement* area) {
  std::string out = "(" + ringText(area);
  if (TRectEntity* holes = area->GetHoles())
    for (int i = 0; i < holes->Count(); ++i)
      if (auto* hole = As<TAreaElement>(holes->At(i))) out += ", " + ringText(hole);
  return out + ")";
}

std::string lineText(TPolyElement* poly) {
  std::string out = "(";
  const int n = poly->GetCoordsCount();
  for (int i = 0; i < n; ++i) {
    if (i > 0) out += ", ";
    out += pointText(poly->GetX(i), poly->GetY(i));
  }
  return out + ")";
}

std::string wktOf(TGeometry* g) {
  if (!g) return "GEOMETRYCOLLECTION EMPTY";
  if (auto* multi = As<TMultiAreaElement>(g)) {
    std::string out = "MULTIPOLYGON (";
    for (int i = 0; i < multi->Count(); ++i)
      if (auto* part = As<TAreaElement>(multi->At(i)))
        out += (out.back() == '(' ? "" : ", ") + polygonText(part);
    return out + ")";
  }
  if (auto* multi = As<TMultiPolyLineElement>(g)) {
    std::string out = "MULTILINESTRING (";
    for (int i = 0; i < multi->Count(); ++i)
      if (auto* part = As<TPolyElement>(multi->At(i)))
        out += (out.back() == '(' ? "" : ", ") + lineText(part);
    return out + ")";
  }
  if (g->Is<TPointElement>() || g->Is<TTextElement>())
    return "POINT (" + pointText(g->GetX(), g->GetY()) + ")";
  if (auto* area = As<TAreaElement>(g)) return "POLYGON " + polygonText(area);
  if (auto* poly = As<TPolyElement>(g)) return "LINESTRING " + lineText(poly);
  return "GEOMETRYCOLLECTION EMPTY";
}

// The fields of the table's current row, "  NAME = value" each.
void printRow(TDbfTable& rows, std::optional<TCodePage> codePage) {
  if (codePage) rows.SetCodePage(codePage);
  for (int f = 0; f < rows.FieldCount(); ++f) {
    std::string value;
    try {
      value = rows.FieldAsString(f);
    } catch (const ENelpa& e) {
      std::fprintf(stderr, "%s: %s\n", rows.TableName().c_str(), e.what());
    }
    std::printf("  %s = %s\n", rows.Fields()[static_cast<size_t>(f)].Name.c_str(), value.c_str());
  }
}

void printFeature(int index, TElement* element, std::optional<TCodePage> codePage) {
  std::printf("F %d %s\n", index, element->ClassName().c_str());
  for (const char* name : {"Cislo", "Druh", "Barva", "Znacka"})
    std::printf("  %s = %s\n", name, element->GetPropertyStringByName(name).c_str());
  if (auto* dired = As<TDireDElement>(element)) {
    auto* table = As<TDiredDBFTable>(dired->GetDBFTable());
    if (table && dired->SetDBFRecord() && table->GetTable()) printRow(*table->GetTable(), codePage);
  }
  if (auto* shape = As<TSHPFileElement>(element)) {
    std::printf("  RecNo = %d\n", shape->FRecNo);
    auto* table = As<TShapeDBFTable>(shape->GetDBFTable());
    if (table && shape->SetDBFRecord() && table->GetTable()) printRow(*table->GetTable(), codePage);
  }
  if (auto* text = As<TtmpText>(element)) {
    std::printf("  Text = %s\n  TextHeight = %s\n  TextAngle = %s\n", text->FText.c_str(),
                number(text->FTextHeight).c_str(), number(text->FTextAngle).c_str());
    std::printf("  POINT (%s)\n", pointText(text->GetAbsRefX(), text->GetAbsRefY()).c_str());
    return;
  }
  if (auto* text = As<TDiredTextElement>(element))
    std::printf("  Text = %s\n", text->GetText().c_str());
  auto* feature = As<TGeometryElement>(element);
  std::printf("  %s\n", wktOf(feature ? feature->GetGeometry() : nullptr).c_str());
}

// The forest units under the model in document order (depth first, each
// before its sub-units), "UNIT <class> <number or name> <Nazev>" each; the
// walk keeps its own stack. Answers the number of units.
int printUnits(TEntity* model) {
  const TClass* unitClass = GetRegisteredClass("Tgis_ForestUnit");
  int units = 0;
  std::vector<std::pair<TEntity*, int>> stack{{model, 0}};
  while (!stack.empty()) {
    auto& [entity, next] = stack.back();
    if (next >= entity->Count()) {
      stack.pop_back();
      continue;
    }
    auto* child = As<TEntity>(entity->At(next++));
    if (!child) continue;
    if (unitClass && child->InheritsFrom(unitClass)) {
      std::printf("UNIT %s %s %s\n", child->ClassName().c_str(), child->GetName().c_str(),
                  child->GetPropertyStringByName("Nazev").c_str());
      ++units;
      stack.emplace_back(child, 0);
    } else if (!child->Is<TGeometry>()) {
      stack.emplace_back(child, 0); // the list of the sub-units
    }
  }
  return units;
}

// The readable published properties of an object that are no element references, "  Name = value".
void printPublished(TObject* object) {
  if (!object) return;
  for (const TPropInfo& info : object->ClassType()->Props()) {
    if (info.Kind == tkClass || info.Kind == tkMethod) continue;
    if (!info.GetOrd && !info.GetFloat && !info.GetStr) continue;
    std::printf("  %s = %s\n", info.Name.c_str(), GetPropStringByInfo(object, &info).c_str());
  }
}

// An element: its class and name, its properties, those of its attribute set, its geometry.
void printElement(int index, TElement* element) {
  std::printf("E %d %s\n", index, element->ClassName().c_str());
  printPublished(element);
  auto* feature = As<TGeometryElement>(element);
  if (auto* attributed = As<TPropertyGeometryElement>(element);
      attributed && attributed->GetProperties()) {
    std::printf("  [%s]\n", attributed->GetProperties()->ClassName().c_str());
    printPublished(attributed->GetProperties());
  }
  if (auto* text = As<TtmpText>(element)) {
    std::printf("  POINT (%s)\n", pointText(text->GetAbsRefX(), text->GetAbsRefY()).c_str());
    return;
  }
  if (feature) std::printf("  %s\n", wktOf(feature->GetGeometry()).c_str());
}

// The elements of a class under an entity, in document order, without recursion.
std::vector<TElement*> elementsOfClass(TEntity* root, const TClass* cls, const TClass* stopAt) {
  std::vector<TElement*> found;
  if (!root || !cls) return found;
  std::vector<std::pair<TEntity*, int>> stack{{root, 0}};
  std::unordered_set<TElement*> seen;
  while (!stack.empty()) {
    auto& [entity, next] = stack.back();
    if (next >= entity->Count()) {
      stack.pop_back();
      continue;
    }
    TElement* child = entity->At(next++);
    if (!child || !seen.insert(child).second) continue;
    if (child->InheritsFrom(cls)) found.push_back(child);
    if (stopAt && child->InheritsFrom(stopAt)) continue;
    if (auto* sub = As<TEntity>(child); sub && !child->Is<TGeometry>()) stack.emplace_back(sub, 0);
  }
  return found;
}

// A cadastre exchange file (.vfk) read by the ISKN builder into a new parcel model, owner,
// person and forest-manager list in the world's "Data"; the builder's layers, texts, model,
// owners, persons and the builder itself are printed. Answers the number of elements printed.
int dumpCadastreExchange(const std::string& path, TWorld* world) {
  auto* data = new TOwnerEntity;
  data->SetName("Data");
  world->GetObjectModel()->AddElement(data);
  auto* model = new Tgis_ParcelModel;
  auto* majitele = new Tgis_Majitele;
  auto* lide = new Tgis_People;
  auto* olhs = new TGis_OLHs;
  for (TElement* e : std::initializer_list<TElement*>{model, majitele, lide, olhs})
    data->AddElement(e);
  auto* arePar = new TAreaCollection;
  arePar->SetName("ARE_PAR");
  auto* linPar = new TPolyLineCollection;
  linPar->SetName("LIN_PAR");
  auto* linParSlu = new TPolyLineCollection;
  linParSlu->SetName("LIN_PARSLU");
  auto* pnt = new TPointCollection;
  pnt->SetName("PNT");
  std::vector<TEntity*> layers{arePar, linPar, linParSlu, pnt};
  for (TEntity* layer : layers) data->AddElement(layer);
  int printed = 0;
  auto printList = [&](const char* title, const std::vector<TElement*>& elements) {
    std::printf("%s %zu\n", title, elements.size());
    for (size_t i = 0; i < elements.size(); ++i) printElement(static_cast<int>(i), elements[i]);
    printed += static_cast<int>(elements.size());
  };
  auto* tool = new TCreateParcelModelFromISKN;
  world->GetObjectModel()->AddElement(tool);
  tool->SetParcelModel(model);
  tool->SetMajitele(majitele);
  tool->SetLide(lide);
  tool->SetARE_PAR(arePar);
  tool->SetLIN_PAR(linPar);
  tool->SetLIN_PARSLU(linParSlu);
  tool->SetPNT(pnt);
  tool->FFileName = path;
  tool->FWithOutDialog = true;
  tool->FLin_ParcelaGroup = 1, tool->FLin_ParcelaColor = 1, tool->FLin_ParcelaSymbol = 1;
  tool->FLin_KatastrGroup = 2, tool->FLin_KatastrColor = 2, tool->FLin_KatastrSymbol = 1;
  tool->FLin_BudovaGroup = 3, tool->FLin_BudovaColor = 3, tool->FLin_BudovaSymbol = 1;
  tool->FLin_DPMGroup = 4, tool->FLin_DPMColor = 4, tool->FLin_DPMSymbol = 1;
  tool->FAre_ParcelaColor = 14;
  tool->DoIt();
  ProcessMessages();
  for (const std::string& line : tool->GetProtocol()) std::fprintf(stderr, "%s\n", line.c_str());
  for (TEntity* layer : layers) {
    std::vector<TElement*> elements;
    for (int i = 0; i < layer->Count(); ++i) elements.push_back(layer->At(i));
    printList(("LAYER " + layer->GetName()).c_str(), elements);
  }
  {
    std::vector<TElement*> texts;
    if (TEntity* t = tool->GetTexts())
      for (int i = 0; i < t->Count(); ++i) texts.push_back(t->At(i));
    printList("LAYER TXTs", texts);
  }
  const TClass* katastrClass = &Tgis_Katastr::StaticClass();
  const std::vector<TElement*> katastry = elementsOfClass(model, katastrClass, katastrClass);
  printList("KATASTRY", katastry);
  for (TElement* area : katastry) {
    std::printf("PARCELY %s\n", area->GetName().c_str());
    printList("PARCELY", elementsOfClass(As<TEntity>(area), &Tgis_ParcelaElement::StaticClass(),
                                         &Tgis_ParcelaCast::StaticClass()));
  }
  printList("SKUPINY", elementsOfClass(model, &Tgis_SkupinaParcel::StaticClass(),
                                       &Tgis_SkupinaParcel::StaticClass()));
  {
    std::vector<TElement*> owners, people;
    for (int i = 0; i < majitele->Count(); ++i) owners.push_back(majitele->At(i));
    for (int i = 0; i < lide->Count(); ++i) people.push_back(lide->At(i));
    printList("MAJITELE", owners);
    printList("LIDE", people);
  }
  std::printf("TOOL\n");
  printPublished(tool);
  return printed;
}

int usage() {
  std::fprintf(
      stderr,
      "usage: kuvdump [--codepage N] [--tmptext] PATH (block folder, .shp, .dbf, .dxf, .dgn, "
      "ISLH .xml or .vfk)\n");
  return 2;
}

// A shapefile: one layer of its features with their rows.
int dumpShapefile(const std::string& path, std::optional<TCodePage> codePage) {
  TShapeFileImport tool;
  try {
    tool.SetFileName(path);
  } catch (const ENelpa& e) {
    std::fprintf(stderr, "kuvdump: %s\n", e.what());
    return 0;
  }
  tool.DoIt();
  ProcessMessages();
  auto* layer = As<TEntity>(tool.GetOutput());
  if (!layer) return 0;
  std::printf("LAYER %s %d\n", path.c_str(), layer->Count());
  for (int i = 0; i < layer->Count(); ++i) printFeature(i, layer->At(i), codePage);
  const int count = layer->Count();
  tool.SetOutput(nullptr);
  delete layer;
  return count;
}

// A dBase table alone: its rows.
int dumpTable(const std::string& path, std::optional<TCodePage> codePage) {
  TDbfTable rows;
  try {
    rows.SetTableName(path);
    rows.SetReadOnly(true);
    OpenTableWithTextEncoding(rows, path);
  } catch (const ENelpa& e) {
    std::fprintf(stderr, "kuvdump: %s\n", e.what());
    return 0;
  }
  std::printf("TABLE %s %d\n", path.c_str(), rows.RecordCount());
  int n = 0;
  for (rows.First(); !rows.Eof(); rows.Next()) {
    std::printf("R %d%s\n", rows.RecNo(), rows.Deleted() ? " deleted" : "");
    printRow(rows, codePage);
    ++n;
  }
  return n == 0 ? 1 : n; // an empty table was read all the same
}

} // namespace

int RunDump(int argc, char** argv) {
  std::optional<TCodePage> codePage;
  std::string path;
  bool tmpTexts = false; // DGN texts as temporary texts
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--tmptext") == 0) {
      tmpTexts = true;
    } else if (std::strcmp(argv[i], "--codepage") == 0) {
      if (i + 1 >= argc) return usage();
      char* end = nullptr;
      const long n = std::strtol(argv[++i], &end, 10);
      if (!end || *end != '\0') return usage();
      codePage = DiredCodePageFromNumber(static_cast<int>(n));
    } else if (path.empty()) {
      path = argv[i];
    } else {
      return usage();
    }
  }
  if (path.empty()) return usage();
  std::error_code ec;
  const std::string extension = AsciiUpperCase(ExtractFileExt(path));
  const bool isShape = extension == ".SHP", isTable = extension == ".DBF";
  const bool cad =
      extension == ".DXF" || extension == ".DGN" || extension == ".XML" || extension == ".VFK";
  if (!std::filesystem::is_directory(path, ec) &&
      !((isShape || isTable || cad) && std::filesystem::is_regular_file(path, ec))) {
    std::fprintf(stderr,
                 "kuvdump: %s: no block folder, shapefile, dBase table, .dxf, .dgn, .xml or .vfk "
                 "file\n",
                 path.c_str());
    return 1;
  }

  RegisterAllClasses();
  RegisterElementClass(&TDumpMainTool::StaticClass());
  SetMainThread();
  THeadlessUserInterface ui;
  SetUserInterface(&ui);
  auto* world = new TWCSWorld;
  world->AttachToApplication();
  SetWorld(world);
  world->SetMainTool(new TDumpMainTool);
  if (TObjectModel* model = world->GetObjectModel()) model->AddElement(new TRegister);

  int features = 0;
  auto printLayer = [&](TEntity* layer) {
    std::printf("LAYER %s %d\n", layer->GetName().c_str(), layer->Count());
    for (int i = 0; i < layer->Count(); ++i) printFeature(i, layer->At(i), codePage);
    features += layer->Count();
  };
  if (isShape) {
    features = dumpShapefile(path, codePage);
  } else if (isTable) {
    features = dumpTable(path, codePage);
  } else if (extension == ".DXF") {
    auto* lines = new TOwnerEntity;
    lines->SetName("ENTITIES");
    {
      TDxfImport tool;
      tool.SetFileName(path);
      tool.SetLines(lines);
      tool.DoIt();
      ProcessMessages();
    }
    printLayer(lines);
    delete lines;
  } else if (extension == ".XML") {
    auto* layers = new TOwnerEntity;
    auto* forest = As<TRectEntity>(CreateElementByClassName("Tgis_ForestModel"));
    auto* parcels = As<TRectEntity>(CreateElementByClassName("Tgis_ParcelModel"));
    {
      TLHC_XMLLoader tool;
      tool.SetFileName(path);
      tool.SetLayers(layers);
      tool.SetLHCModel(forest);
      tool.SetParcelModel(parcels);
      tool.DoIt();
      ProcessMessages();
    }
    for (int l = 0; l < layers->Count(); ++l)
      if (auto* layer = As<TEntity>(layers->At(l))) printLayer(layer);
    if (forest) features += printUnits(forest);
    delete layers;
    delete forest;
    delete parcels;
  } else if (extension == ".VFK") {
    features = dumpCadastreExchange(path, world);
  } else if (extension == ".DGN") {
    TDGNImport tool;
    tool.SetFileName(path);
    tool.SetAsTMPText(tmpTexts);
    tool.DoIt();
    ProcessMessages();
    TRectEntity* levels = tool.GetLevels();
    for (int l = 0; l < levels->Count(); ++l)
      if (auto* layer = As<TEntity>(levels->At(l))) printLayer(layer);
  } else {
    TDireDBlokReader reader;
    reader.CreateBlock(path);
    TRectEntity* block = reader.ReadBlock();
    ProcessMessages();
    for (int l = 0; l < block->Count(); ++l)
      if (auto* layer = As<TEntity>(block->At(l))) printLayer(layer);
    delete block;
  }
  ProcessMessages();
  ClearMessageQueue();
  SetWorld(nullptr);
  delete world;
  SetUserInterface(nullptr);
  std::fflush(stdout);
  if (features == 0) {
    std::fprintf(stderr, "kuvdump: %s: nothing could be read\n", path.c_str());
    return 1;
  }
  return 0;
}

} // namespace kuv

int main(int argc, char** argv) { return kuv::RunDump(argc, argv); }
