// kuvdump: reads the map data at a path (a DireD block folder, a .dxf or a .dgn file) headless and
// prints its layers, features, attributes and geometries as UTF-8 text; protocol messages and
// errors go to stderr.
#include "app/all_classes.h"
#include "exchange/dgn_import.h"
#include "exchange/dired_block_reader.h"
#include "exchange/dired_dbf_table.h"
#include "exchange/dired_elements.h"
#include "exchange/dired_format.h"
#include "exchange/dxf_import.h"
#include "exchange/registers.h"
#include "exchange/tmp_texts.h"
#include "geometry/composite_geometries.h"
#include "geometry/coordinate_systems.h"
#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/technologies.h"
#include "platform/application.h"
#include "platform/dbase_file.h"
#include "platform/exceptions.h"
#include "platform/ui_service.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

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

// The ring of vertices, closed by its first vertex.
std::string ringText(TPolyElement* poly) {
  std::string out = "(";
  const int n = poly->GetCoordsCount();
  for (int i = 0; i < n; ++i) {
    T2DCoordinate* c = poly->GetCoordElement(i);
    if (!c) continue;
    if (out.size() > 1) out += ", ";
    out += pointText(c->GetX(), c->GetY());
  }
  if (T2DCoordinate* first = poly->GetCoordElement(0))
    out += ", " + pointText(first->GetX(), first->GetY());
  return out + ")";
}

std::string wktOf(TGeometry* g) {
  if (!g) return "GEOMETRYCOLLECTION EMPTY";
  if (g->Is<TPointElement>() || g->Is<TTextElement>())
    return "POINT (" + pointText(g->GetX(), g->GetY()) + ")";
  if (auto* area = As<TAreaElement>(g)) {
    std::string out = "POLYGON (" + ringText(area);
    if (TRectEntity* holes = area->GetHoles())
      for (int i = 0; i < holes->Count(); ++i)
        if (auto* hole = As<TAreaElement>(holes->At(i))) out += ", " + ringText(hole);
    return out + ")";
  }
  if (auto* poly = As<TPolyElement>(g)) {
    std::string out = "LINESTRING (";
    const int n = poly->GetCoordsCount();
    for (int i = 0; i < n; ++i) {
      if (i > 0) out += ", ";
      out += pointText(poly->GetX(i), poly->GetY(i));
    }
    return out + ")";
  }
  return "GEOMETRYCOLLECTION EMPTY";
}

void printFeature(int index, TElement* element, std::optional<TCodePage> codePage) {
  std::printf("F %d %s\n", index, element->ClassName().c_str());
  for (const char* name : {"Cislo", "Druh", "Barva", "Znacka"})
    std::printf("  %s = %s\n", name, element->GetPropertyStringByName(name).c_str());
  if (auto* dired = As<TDireDElement>(element)) {
    auto* table = As<TDiredDBFTable>(dired->GetDBFTable());
    if (table && dired->SetDBFRecord() && table->GetTable()) {
      TDbfTable* rows = table->GetTable();
      if (codePage) rows->SetCodePage(codePage);
      for (int f = 0; f < rows->FieldCount(); ++f) {
        std::string value;
        try {
          value = rows->FieldAsString(f);
        } catch (const ENelpa& e) {
          std::fprintf(stderr, "%s: %s\n", table->GetTableName().c_str(), e.what());
        }
        std::printf("  %s = %s\n", rows->Fields()[static_cast<size_t>(f)].Name.c_str(),
                    value.c_str());
      }
    }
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

int usage() {
  std::fprintf(stderr, "usage: kuvdump [--codepage N] [--tmptext] PATH\n");
  return 2;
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
  std::string extension = std::filesystem::path(path).extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool cad = extension == ".dxf" || extension == ".dgn";
  if (!cad && !std::filesystem::is_directory(path, ec)) {
    std::fprintf(stderr, "kuvdump: %s: no block folder, .dxf or .dgn file\n", path.c_str());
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
  if (extension == ".dxf") {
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
  } else if (extension == ".dgn") {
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
