// kuvdump: reads the map data at a path (a DireD block folder, a shapefile with its table, a
// dBase table alone, a .dxf or a .dgn file, an ISLH .xml file, a cadastral map exchange file
// .vgi or .vkm) headless and prints its layers, features, attributes and geometries as UTF-8
// text, for an ISLH file then its forest units and for a cadastral file the parcel model;
// protocol messages and errors go to stderr.
#include "app/all_classes.h"
#include "cadastre/dkm_import.h"
#include "cadastre/iskn_builder.h"
#include "cadastre/owners.h"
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
#include "model/worlds.h"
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
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace kuv {

// The main tool of the run: protocol messages go to stderr.
class TDumpMainTool : public TTechnology {
  KUV_CLASS(TDumpMainTool)
public:
  // Only text messages with the protocol id are printed. Each message, printed or not, then goes
  // on to the base class, so printing does not change how it is handled.
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    if (message && message->GetMessage() == tm_AddToProtocol)
      if (auto* text = As<TNelpaTextMessage>(message)) {
        std::string line = text->GetText();
        // Line breaks inside a text become spaces, so that each protocol message takes exactly one
        // line on stderr.
        for (char& c : line)
          if (c == '\r' || c == '\n') c = ' ';
        std::fprintf(stderr, "%s\n", line.c_str());
      }
    TTechnology::HandleMessage(message, handled);
  }
};
KUV_IMPLEMENT_CLASS(TDumpMainTool, TTechnology, "kuvdump") {}

namespace {

// Writes up to 15 significant digits without trailing zeros: 2.50 gives "2.5" and 1/3 gives
// "0.333333333333333". The longest results, with sign and exponent, stay well below the 40 bytes
// of the buffer.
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
    // The length of the text decides about the comma, not the index: if vertex 0 is null and
    // skipped, the next one must still follow the bracket directly.
    if (out.size() > 1) out += ", ";
    out += pointText(c->GetX(), c->GetY());
  }
  T2DCoordinate* first = poly->GetCoordElement(0);
  T2DCoordinate* last = n > 0 ? poly->GetCoordElement(n - 1) : nullptr;
  // The comparison is exact, without a tolerance. The vertices (0 0), (10 0), (10 10) get ", 0 0"
  // appended, while a ring whose last vertex equals its first stays as it is. A null first or last
  // vertex leaves the ring unclosed.
  if (first && last && (first->GetX() != last->GetX() || first->GetY() != last->GetY()))
    out += ", " + pointText(first->GetX(), first->GetY());
  return out + ")";
}

// The outer ring comes first and the holes follow it, as well-known text expects: "((outer),
// (hole), (hole))". Holes are taken one level deep; holes of a hole are not looked for.
std::string polygonText(TAreaElement* area) {
  std::string out = "(" + ringText(area);
  if (TRectEntity* holes = area->GetHoles())
    for (int i = 0; i < holes->Count(); ++i)
      if (auto* hole = As<TAreaElement>(holes->At(i))) out += ", " + ringText(hole);
  return out + ")";
}

// Unlike ringText this never repeats the first vertex, so an open line stays open. No vertex is
// skipped here, so the index is enough to place the commas.
std::string lineText(TPolyElement* poly) {
  std::string out = "(";
  const int n = poly->GetCoordsCount();
  for (int i = 0; i < n; ++i) {
    if (i > 0) out += ", ";
    out += pointText(poly->GetX(i), poly->GetY(i));
  }
  return out + ")";
}

// Picks the well-known text by type, and the order of the tests matters: an area element is also a
// poly element, so it must be tried before the plain line or it would come out as a LINESTRING. A
// null geometry and a type not handled here give the same empty collection.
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
  // Without a code page from the command line the table keeps the one it already has.
  if (codePage) rows.SetCodePage(codePage);
  for (int f = 0; f < rows.FieldCount(); ++f) {
    std::string value;
    // Caught field by field: a value that cannot be read is reported on stderr and printed empty,
    // and the other fields of the row still appear.
    try {
      value = rows.FieldAsString(f);
    } catch (const ENelpa& e) {
      std::fprintf(stderr, "%s: %s\n", rows.TableName().c_str(), e.what());
    }
    std::printf("  %s = %s\n", rows.Fields()[static_cast<size_t>(f)].Name.c_str(), value.c_str());
  }
}

// Prints the heading, the four common properties, the table row if there is one, and the geometry
// last. The element types are tested one after another, not as alternatives, so an element gets
// the lines of each type it matches.
void printFeature(int index, TElement* element, std::optional<TCodePage> codePage) {
  std::printf("F %d %s\n", index, element->ClassName().c_str());
  for (const char* name : {"Cislo", "Druh", "Barva", "Znacka"})
    std::printf("  %s = %s\n", name, element->GetPropertyStringByName(name).c_str());
  if (auto* dired = As<TDireDElement>(element)) {
    auto* table = As<TDiredDBFTable>(dired->GetDBFTable());
    // SetDBFRecord has to succeed before the row is printed, because printRow takes whatever row
    // is current in the table and knows nothing of the element.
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
    // A temporary text is placed by its reference point and not by a geometry object, so its point
    // is written here and the return skips the geometry line below.
    std::printf("  POINT (%s)\n", pointText(text->GetAbsRefX(), text->GetAbsRefY()).c_str());
    return;
  }
  if (auto* text = As<TDiredTextElement>(element))
    std::printf("  Text = %s\n", text->GetText().c_str());
  auto* feature = As<TGeometryElement>(element);
  // An element that is no geometry element still gets a line, "GEOMETRYCOLLECTION EMPTY", so the
  // output keeps one shape for all features that come this far.
  std::printf("  %s\n", wktOf(feature ? feature->GetGeometry() : nullptr).c_str());
}

// The forest units under the model in document order (depth first, each
// before its sub-units), "UNIT <class> <number or name> <Nazev>" each; the
// walk keeps its own stack. Answers the number of units.
int printUnits(TEntity* model) {
  // Null when the class is not registered; the walk then finds no units and the answer is 0.
  const TClass* unitClass = GetRegisteredClass("Tgis_ForestUnit");
  int units = 0;
  // Each entry holds an entity and the index of its next child to visit. The model itself must not
  // be null; the caller checks this.
  std::vector<std::pair<TEntity*, int>> stack{{model, 0}};
  while (!stack.empty()) {
    // These are references into the vector, and the emplace_back calls below may move its storage.
    // The index is therefore advanced first, and neither name may be used after a push.
    auto& [entity, next] = stack.back();
    if (next >= entity->Count()) {
      stack.pop_back();
      continue;
    }
    auto* child = As<TEntity>(entity->At(next++));
    if (!child) continue;
    // Derived unit classes count too. A unit is printed before its entry is pushed, which gives
    // the document order: for unit A with a list of B and C the lines are A, B, everything under
    // B, then C.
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

// Answers 2, the exit code for a wrong command line, so that callers can return it directly; 1 is
// kept for paths that cannot be read.
int usage() {
  std::fprintf(
      stderr,
      "usage: kuvdump [--codepage N] [--tmptext] PATH (block folder, .shp, .dbf, .dxf, .dgn, "
      "ISLH .xml, .vgi, .vkm or .vfk)\n");
  return 2;
}

// A shapefile: one layer of its features with their rows.
int dumpShapefile(const std::string& path, std::optional<TCodePage> codePage) {
  TShapeFileImport tool;
  try {
    tool.SetFileName(path);
  } catch (const ENelpa& e) {
    // The answer 0 makes RunDump report that nothing could be read and end with exit code 1.
    std::fprintf(stderr, "kuvdump: %s\n", e.what());
    return 0;
  }
  tool.DoIt();
  // Lets the messages left in the queue by the import be handled before the layer is printed.
  ProcessMessages();
  auto* layer = As<TEntity>(tool.GetOutput());
  if (!layer) return 0;
  std::printf("LAYER %s %d\n", path.c_str(), layer->Count());
  for (int i = 0; i < layer->Count(); ++i) printFeature(i, layer->At(i), codePage);
  const int count = layer->Count();
  // The tool outlives the layer until the end of this function, so its pointer is cleared before
  // the layer is deleted. The count was taken above for the same reason.
  tool.SetOutput(nullptr);
  delete layer;
  return count;
}

// A dBase table alone: its rows.
int dumpTable(const std::string& path, std::optional<TCodePage> codePage) {
  TDbfTable rows;
  try {
    rows.SetTableName(path);
    // Set before the table is opened, so that the dump opens it for reading only.
    rows.SetReadOnly(true);
    OpenTableWithTextEncoding(rows, path);
  } catch (const ENelpa& e) {
    std::fprintf(stderr, "kuvdump: %s\n", e.what());
    return 0;
  }
  std::printf("TABLE %s %d\n", path.c_str(), rows.RecordCount());
  // Counts the deleted rows as well, since they are printed with a mark. RunDump takes 0 for a
  // failure, which is why an empty table answers 1 at the end.
  int n = 0;
  for (rows.First(); !rows.Eof(); rows.Next()) {
    std::printf("R %d%s\n", rows.RecNo(), rows.Deleted() ? " deleted" : "");
    printRow(rows, codePage);
    ++n;
  }
  return n == 0 ? 1 : n; // an empty table was read all the same
}

// Every readable published property of the element that is no element
// reference, then its attribute set's values, then its geometry.
void printElementProperties(TElement* element) {
  const TClass* cls = element->ClassType();
  for (int p = 0; p < cls->PropCount(); ++p) {
    const TPropInfo& info = cls->Prop(p);
    // Skips properties that cannot be read, references to other elements and methods, which have
    // no plain text value to print.
    if (!info.HasGetter() || info.Kind == tkClass || info.Kind == tkMethod) continue;
    std::printf("  %s = %s\n", info.Name.c_str(), GetPropStringByInfo(element, &info).c_str());
  }
  if (auto* feature = As<TPropertyGeometryElement>(element)) {
    if (auto* set = As<TEntity>(feature->GetProperties()))
      for (int a = 0; a < set->Count(); ++a)
        std::printf("  %s = %s\n", set->At(a)->GetName().c_str(),
                    set->At(a)->GetPropertyStringByName("AsString").c_str());
  }
  // Tested apart from the attribute set, so a geometry element without attributes still prints its
  // geometry. Other elements get no geometry line here, unlike in printFeature.
  if (auto* feature = As<TGeometryElement>(element))
    std::printf("  %s\n", wktOf(feature->GetGeometry()).c_str());
}

// A fresh parcel world: "Data" holds a new parcel model and the owner, person
// and manager lists (those whose classes are registered); the builder's layers.
struct TParcelDumpWorld {
  // The pointers are plain and the struct frees nothing: the lists and layers are handed to data,
  // and data to the object model of the world.
  TEntity* data = nullptr;
  TRectEntity* model = nullptr;
  TAreaCollection* arePar = nullptr;
  TPolyLineCollection* linPar = nullptr;
  TPolyLineCollection* linParSlu = nullptr;
  TPointCollection* pnt = nullptr;

  explicit TParcelDumpWorld(TWorld* world) {
    data = new TOwnerEntity;
    data->SetName("Data");
    if (TObjectModel* objects = world->GetObjectModel()) objects->AddElement(data);
    // Tgis_ParcelModel has to stay first, because model takes the first created element that is a
    // TRectEntity. Classes that are not registered are passed over, so model can stay null and
    // Print checks for that.
    for (const char* cls : {"Tgis_ParcelModel", "Tgis_Majitele", "Tgis_People", "TGis_OLHs"})
      if (TElement* e = CreateElementByClassName(cls)) {
        data->AddElement(e);
        if (!model) model = As<TRectEntity>(e);
      }
    arePar = new TAreaCollection;
    arePar->SetName("ARE_PAR");
    linPar = new TPolyLineCollection;
    linPar->SetName("LIN_PAR");
    linParSlu = new TPolyLineCollection;
    linParSlu->SetName("LIN_PARSLU");
    pnt = new TPointCollection;
    pnt->SetName("PNT");
    // The explicit element type is needed because the layers have three different pointer types,
    // from which the compiler could not deduce one.
    for (TEntity* layer : std::initializer_list<TEntity*>{arePar, linPar, linParSlu, pnt})
      data->AddElement(layer);
  }
  // Gives a parcel builder the model, the layers and the line and area attributes.
  void Configure(TElement* builder) const {
    // The properties are set by name, so the same code serves both kinds of builder. It has to run
    // before DoIt, which fills these layers.
    SetPropObjectByName(builder, "ParcelModel", model);
    SetPropObjectByName(builder, "ARE_PAR", arePar);
    SetPropObjectByName(builder, "LIN_PAR", linPar);
    SetPropObjectByName(builder, "LIN_PARSLU", linParSlu);
    const char* kinds[] = {"Parcela", "Katastr", "Budova", "DPM"};
    for (int k = 0; k < 4; ++k) {
      // Group and colour both take the position in the list counted from 1, the symbol is the same
      // for all: Budova is third, so Lin_BudovaGroup and Lin_BudovaColor become "3" and
      // Lin_BudovaSymbol "1".
      const std::string n = std::to_string(k + 1);
      SetPropStringByName(builder, std::string("Lin_") + kinds[k] + "Group", n);
      SetPropStringByName(builder, std::string("Lin_") + kinds[k] + "Color", n);
      SetPropStringByName(builder, std::string("Lin_") + kinds[k] + "Symbol", "1");
    }
    SetPropStringByName(builder, "Are_ParcelaColor", "14");
  }
  // The layers, the texts as TXTs, the areas, parcels by area, groups,
  // owners, persons and the builder; answers the number of elements printed.
  int Print(TEntity* texts, TElement* builder) const {
    int printed = 0;
    // Prints one heading with its elements and adds them to the total. A null entity still gives a
    // heading, with the count 0.
    auto list = [&](const std::string& title, TEntity* entity) {
      std::printf("LAYER %s %d\n", title.c_str(), entity ? entity->Count() : 0);
      for (int i = 0; entity && i < entity->Count(); ++i) {
        std::printf("F %d %s\n", i, entity->At(i)->ClassName().c_str());
        printElementProperties(entity->At(i));
        ++printed;
      }
    };
    list("ARE_PAR", arePar);
    list("LIN_PAR", linPar);
    list("LIN_PARSLU", linParSlu);
    list("PNT", pnt);
    if (texts) {
      std::printf("LAYER TXTs %d\n", texts->Count());
      // Texts go through printFeature because it knows the text types.
      for (int i = 0; i < texts->Count(); ++i) printFeature(i, texts->At(i), std::nullopt);
      printed += texts->Count();
    }
    list("KATASTRY", model);
    // Each cadastral area was already printed as an element under KATASTRY; here its own parcel
    // list follows under a heading with the area's name. Areas without such a list get no heading.
    for (int a = 0; model && a < model->Count(); ++a) {
      auto* area = As<TEntity>(model->At(a));
      const TClass* listClass = GetRegisteredClass("Tgis_KParcely");
      TEntity* parcels =
          area && listClass ? As<TEntity>(area->FindElementClass(listClass)) : nullptr;
      if (parcels) list("PARCELY " + area->GetName(), parcels);
    }
    const TClass* groupClass = GetRegisteredClass("Tgis_SkupinyParcel");
    for (int a = 0; groupClass && model && a < model->Count(); ++a)
      if (auto* area = As<TEntity>(model->At(a)))
        if (auto* groups = As<TEntity>(area->FindElementClass(groupClass)))
          list("SKUPINY " + area->GetName(), groups);
    for (const auto& [title, cls] :
         {std::pair<const char*, const char*>{"MAJITELE", "Tgis_Majitele"},
          {"LIDE", "Tgis_People"}})
      if (const TClass* c = GetRegisteredClass(cls))
        list(title, As<TEntity>(data->FindElementClass(c)));
    // The builder's own properties close the dump, including those set by Configure. They are not
    // added to the total, so a run that built nothing still answers 0.
    std::printf("TOOL %s\n", builder->ClassName().c_str());
    printElementProperties(builder);
    return printed;
  }
};

// A cadastral file read by a parcel builder into a fresh parcel world: a map
// exchange file (.vgi, .vkm; the layout by the extension) by the DKM builder,
// a cadastre exchange file (.vfk) by the ISKN builder, which also fills the
// points, owners and persons (its protocol reaches stderr through the main tool).
int dumpParcelFile(const std::string& path, TWorld* world, TCreateParcelModelFromDKM* builder) {
  // Takes over the builder and deletes it at the end. The layers must be created and configured
  // before DoIt, and printing must come before the delete, since both the texts and the builder
  // itself are printed.
  TParcelDumpWorld parcels(world);
  parcels.Configure(builder);
  // Only the ISKN builder has these further targets; for the DKM builder the cast gives null and
  // the lists stay as they were created.
  if (auto* iskn = As<TCreateParcelModelFromISKN>(builder)) {
    iskn->SetPNT(parcels.pnt);
    iskn->SetMajitele(
        As<Tgis_Majitele>(parcels.data->FindElementClass(&Tgis_Majitele::StaticClass())));
    iskn->SetLide(As<Tgis_People>(parcels.data->FindElementClass(&Tgis_People::StaticClass())));
    iskn->FWithOutDialog = true;
  }
  builder->FFileName = path;
  builder->DoIt();
  ProcessMessages();
  const int printed = parcels.Print(builder->GetTexts(), builder);
  delete builder;
  return printed;
}

} // namespace

// Checks the arguments and the path, sets up a world without windows, lets the branch for the
// extension read and print, and takes everything down again. Answers 0 when something was read, 1
// when the path does not fit or gave nothing, and 2 for a wrong command line.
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
      // The whole argument must be a number: for "1250" the parse stops at the end of the text,
      // for "1250x" it stops at the x and the usage is shown.
      if (!end || *end != '\0') return usage();
      codePage = DiredCodePageFromNumber(static_cast<int>(n));
    } else if (path.empty()) {
      path = argv[i];
    } else {
      return usage();
    }
  }
  if (path.empty()) return usage();
  // With an error code the file system tests below answer false instead of throwing when the path
  // cannot be examined.
  std::error_code ec;
  // Upper case makes the comparisons independent of the spelling: "map.vgi" and "MAP.VGI" both
  // give ".VGI".
  const std::string extension = AsciiUpperCase(ExtractFileExt(path));
  const bool isShape = extension == ".SHP", isTable = extension == ".DBF";
  const bool dkm = extension == ".VGI" || extension == ".VKM";
  const bool cad = extension == ".DXF" || extension == ".DGN" || extension == ".XML" || dkm ||
                   extension == ".VFK";
  // A file needs one of the known extensions. A path with any other extension passes only as a
  // folder, and the last branch of the choice below relies on this.
  if (!std::filesystem::is_directory(path, ec) &&
      !((isShape || isTable || cad) && std::filesystem::is_regular_file(path, ec))) {
    std::fprintf(stderr,
                 "kuvdump: %s: no block folder, shapefile, dBase table, .dxf, .dgn, .xml, .vgi, "
                 ".vkm or .vfk file\n",
                 path.c_str());
    return 1;
  }

  // The classes must be registered before anything is read, because the lists and models below are
  // created and looked up by class name.
  RegisterAllClasses();
  RegisterElementClass(&TDumpMainTool::StaticClass());
  SetMainThread();
  THeadlessUserInterface ui;
  SetUserInterface(&ui);
  auto* world = new TWCSWorld;
  world->AttachToApplication();
  SetWorld(world);
  // Installed before the reading starts, so that the protocol messages of the import already find
  // a tool that prints them.
  world->SetMainTool(new TDumpMainTool);
  if (TObjectModel* model = world->GetObjectModel()) model->AddElement(new TRegister);

  int features = 0;
  // Adds to features, so the branches with several layers sum them up; the other branches assign
  // the count once.
  auto printLayer = [&](TEntity* layer) {
    std::printf("LAYER %s %d\n", layer->GetName().c_str(), layer->Count());
    for (int i = 0; i < layer->Count(); ++i) printFeature(i, layer->At(i), codePage);
    features += layer->Count();
  };
  if (isShape) {
    features = dumpShapefile(path, codePage);
  } else if (isTable) {
    features = dumpTable(path, codePage);
  } else if (dkm) {
    features = dumpParcelFile(path, world, new TCreateParcelModelFromDKM);
  } else if (extension == ".DXF") {
    auto* lines = new TOwnerEntity;
    lines->SetName("ENTITIES");
    {
      // The inner block ends the tool's life before the lines are printed and deleted, so no tool
      // is left pointing at a deleted entity.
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
    // Null when the class cannot be created; the walk over the units is guarded for this, and
    // deleting a null pointer does nothing.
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
    // Units count as well, so a file with forest units but no features in its layers is still a
    // successful run.
    if (forest) features += printUnits(forest);
    delete layers;
    // These models were never added to the world, unlike those of the parcel dump, so they are
    // deleted here.
    delete forest;
    delete parcels;
  } else if (extension == ".VFK") {
    features = dumpParcelFile(path, world, new TCreateParcelModelFromISKN);
  } else if (extension == ".DGN") {
    TDGNImport tool;
    tool.SetFileName(path);
    tool.SetAsTMPText(tmpTexts);
    tool.DoIt();
    ProcessMessages();
    // The levels are taken from the tool and not deleted here, so the tool has to live until they
    // are printed.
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
    // The block read is owned by this branch, unlike the levels of the DGN import.
    delete block;
  }
  ProcessMessages();
  // The queue is emptied while the world and the main tool still exist. The world is then
  // withdrawn as the current one before it is deleted.
  ClearMessageQueue();
  SetWorld(nullptr);
  delete world;
  // The user interface is a local object, so it must be unregistered before the function returns.
  SetUserInterface(nullptr);
  // Writes the dump out before a closing error message, so the two stay in order when both streams
  // go to the same place.
  std::fflush(stdout);
  if (features == 0) {
    std::fprintf(stderr, "kuvdump: %s: nothing could be read\n", path.c_str());
    return 1;
  }
  return 0;
}

} // namespace kuv

int main(int argc, char** argv) { return kuv::RunDump(argc, argv); }
