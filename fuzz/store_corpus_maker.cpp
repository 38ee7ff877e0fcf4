// Writes seed files of the element-store and old-stream fuzz corpora with the
// program's own writers: layers with every kind of geometry, rectangles and
// page-layout boxes, typed values and property sets, and elements that refer
// to each other inside and outside the saved tree.
//
//   store_corpus_maker <corpus folder>
//
// writes <folder>/element_store/*.nel (binary format) and
// <folder>/old_stream/*.nel (old stream format).
#include "app/all_classes.h"
#include "cadastre/tests/cadastre_sample_model.h"
#include "forest/forest_units.h"
#include "fuzz/fuzz_support.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/notes.h"
#include "geometry/page_layout.h"
#include "geometry/tests/every_geometry_layer.h"
#include "geometry/transformations.h"
#include "model/element_store.h"
#include "model/old_stream.h"
#include "model/property_sets.h"
#include "model/typed_values.h"
#include "model/xml_store.h"
#include "platform/application.h"
#include "platform/clock.h"
#include "platform/guid.h"
#include "platform/ui_service.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using namespace kuv;

// Texts of a save or load go to the standard error output: a seed should
// load back without a word.
class TQuiet : public TStoreReport {
public:
  void Text(const std::string& text) override {
    if (text.find("Read or Write Only") == std::string::npos &&
        text.find("is not Element") == std::string::npos)
      std::fprintf(stderr, "  %s\n", text.c_str());
  }
  void PumpMessages() override {}
};

using test::makePoly;

// A feature over the geometry in the layer.
void feature(TEntity* layer, TGeometry* geometry) {
  auto* f = new TGeometryElement;
  f->CreateUUID();
  geometry->CreateUUID();
  f->SetGeometry(geometry);
  layer->AddElement(f);
}

// Several layers of a map, areas sharing their boundary lines.
TElement* mapOfLayers() {
  auto* map = new TOwnerEntity;
  map->SetName("Mapa");
  auto* lines = new TPolyLineCollection;
  lines->SetName("Hranice");
  auto* areas = new TAreaCollection;
  areas->SetName("Dílce");
  auto* edge = makePoly({{0, 0}, {0, 10}});
  feature(lines, edge);
  for (int i = 0; i < 3; ++i) {
    auto* area = new TPolyLineAreaElement;
    area->AddPolyLine(edge, i % 2 == 0);
    area->AddPolyLine(makePoly({{0, 10}, {5.0 + i, 5}, {0, 0}}), true);
    feature(areas, area);
  }
  auto* points = new TPointCollection;
  points->SetName("Body");
  for (int i = 0; i < 4; ++i) {
    auto* p = new Tgis_PointElement;
    p->SetMinX(i);
    p->SetMinY(-i);
    p->FColor = i;
    feature(points, p);
  }
  map->AddElement(lines);
  map->AddElement(areas);
  map->AddElement(points);
  auto* group = new TComplicatedGECollection;
  group->SetName("Skupina");
  group->CheckLayer("lesy");
  group->AddDeletedUUID("{DELETED-TWO}");
  map->AddElement(group);
  return map;
}

// Rectangles and the boxes of a page layout, with a transformation table.
TElement* rectanglesAndBoxes() {
  auto* page = new TRectEntity;
  page->SetName("Stránka");
  page->SetByDoubleRect({0, 0, 210, 297});
  auto* frame = new TDrawRectangle;
  frame->SetByDoubleRect({10, 10, 200, 287});
  frame->FPenWidth = 0.5;
  frame->FBrushColor = 0xFFFFFF;
  page->AddElement(frame);
  auto* title = new TText;
  title->SetByDoubleRect({20, 270, 190, 280});
  title->FText = "Lesní hospodářská mapa";
  title->FOrientation = 90;
  title->FFontName = "Arial";
  page->AddElement(title);
  auto* info = new TPathRectInfoElement;
  info->SetByDoubleRect({-1, -2, 3, 4});
  info->FPath = "C:\\DATA\\LHC";
  info->FaTime = 45000.25;
  info->FA = info->FL = true;
  page->AddElement(info);
  auto* selected = new TSelectedElement;
  selected->SetSel(frame);
  page->AddElement(selected);
  auto* table = new TTransformationTable;
  table->SetName("Body");
  for (int i = 0; i < 3; ++i) {
    auto* point = new TIDBod;
    point->FCislo = i + 1;
    point->FcX = 100.0 * i;
    point->FzX = 10.0 * i;
    point->FComment = "bod " + std::to_string(i);
    table->AddElement(point);
  }
  page->AddElement(table);
  return page;
}

// Typed values, a string list and property sets.
TElement* values() {
  auto* root = new TOwnerEntity;
  root->SetName("Hodnoty");
  root->AddElement(TIntegerElement::CreateAll("Pocet", -123456));
  root->AddElement(TFloatElement::CreateAll("Plocha", 12.5));
  root->AddElement(TStringElement::CreateAll("Nazev", "Smrk ztepilý"));
  root->AddElement(TBooleanElement::CreateAll("Platne", true));
  auto* list = new TStringListElement;
  list->SetName("Seznam");
  list->AddString("jedna");
  list->AddString("dvě");
  root->AddElement(list);
  auto* properties = new TDynamicProperties;
  properties->SetPropertyStringByName("Majitel", "Obec");
  root->AddElement(properties);
  return root;
}

// Elements that refer to each other: to an element written before, to one
// written after, to the root, and to elements outside the tree (written as
// nested lists, one of them an entity with children).
TElement* pointers(TElement*& outside) {
  auto* root = new TOwnerEntity;
  root->SetName("Odkazy");
  auto* target = TStringElement::CreateAll("cíl", "hodnota");
  auto* before = TPointerElement::CreateAll("dříve", target);
  auto* after = new TPointerElement;
  after->SetName("později");
  auto* last = TStringElement::CreateAll("poslední", "");
  after->SetValue(last);
  auto* up = TPointerElement::CreateAll("nahoru", root);
  auto* out = new TOwnerEntity;
  out->SetName("venku");
  out->AddElement(TIntegerElement::CreateAll("uvnitř", 7));
  auto* away = TPointerElement::CreateAll("ven", out);
  auto* away2 = TPointerElement::CreateAll("ven znovu", out);
  root->AddElement(target);
  root->AddElement(before);
  root->AddElement(after);
  root->AddElement(up);
  root->AddElement(away);
  root->AddElement(away2);
  root->AddElement(last);
  outside = out;
  return root;
}

void save(TElement* root, const std::filesystem::path& file) {
  std::printf("%s\n", file.string().c_str());
  TQuiet quiet;
  TElementStoreWriter writer(&quiet);
  writer.WriteFile(root, file.string());
  TElementStoreReader reader(&quiet);
  fuzz::FreeLoaded(reader.LoadFile(file.string()));
}

void saveXml(TElement* root, const std::filesystem::path& file) {
  std::printf("%s\n", file.string().c_str());
  TQuiet quiet;
  TXmlStoreWriter writer(&quiet);
  writer.WriteFile(root, file.string());
  TXmlStoreReader reader(&quiet);
  fuzz::FreeLoaded(reader.LoadFile(file.string()));
}

void saveOld(TElement* root, const std::filesystem::path& file) {
  if (auto* entity = As<TEntity>(root)) entity->GetWholeCount(); // stamps the tree
  TSaver* saver = TSaver::CreateAll(file.string());
  saver->SetInput(root);
  saver->DoIt();
  delete saver;
  std::printf("%s\n", file.string().c_str());
  TLoader* loader = TLoader::CreateAll(file.string());
  loader->DoIt();
  if (!loader->GetOutput())
    for (const auto& shown : DefaultHeadlessUI().Shown)
      std::fprintf(stderr, "  %s\n", shown.text.c_str());
  fuzz::FreeLoaded(loader->GetOutput());
  delete loader;
  DefaultHeadlessUI().Clear();
}

// A forest management unit down to stand groups: a compartment numbered
// 40000, a sub-compartment with an empty name, stands with categories and
// stand groups with multi-part areas.
TElement* forestUnits() {
  auto* lhc = new Tgis_LHC;
  lhc->SetCislo(101);
  lhc->FNazev = "Bor";
  auto* ls = As<Tgis_LS>(lhc->CreateItemCislo(1));
  for (int32_t number : {7, 40000}) {
    auto* odd = As<Tgis_Oddeleni>(ls->CreateItemCislo(number));
    for (const char* name : {"a", ""}) {
      auto* dilec = As<Tgis_Dilec>(odd->CreateItemName(name));
      auto* porost = As<Tgis_Porost>(dilec->CreateItemName("1"));
      porost->FKATS = "10,32";
      porost->FZVL_STATUT = "A";
      for (const char* group : {"1", "12a", "2b.1"}) {
        auto* psk = As<Tgis_PorostniSkupina>(porost->CreateItemName(group));
        psk->FVEK_ST = 3;
        psk->FZnacka = 21;
        for (double x : {0.0, 50.0}) {
          auto* area = new TAreaElement;
          area->AddXY(x, 0);
          area->AddXY(x + 40, 0);
          area->AddXY(x + 40, 40);
          area->SetFixedArea(0.16);
          area->SetFixedAreaIndex(2);
          psk->AddGeometry(area);
        }
      }
    }
  }
  return lhc;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: store_corpus_maker <corpus folder>\n");
    return 2;
  }
  RegisterAllClasses();
  SetMainThread();
  // The same UUIDs and time stamps at every run.
  SetClock(&test::fixedClock);
  SetGuidGenerator(&test::numberedGuid);
  std::filesystem::path corpus(argv[1]);
  std::filesystem::path store = corpus / "element_store";
  std::filesystem::path old = corpus / "old_stream";
  std::filesystem::create_directories(store);
  std::filesystem::create_directories(old);

  TElement* layer = test::LayerOfEveryGeometry();
  save(layer, store / "geometry_layer.nel");
  saveOld(layer, old / "geometry_layer.nel");
  delete layer;
  TElement* map = mapOfLayers();
  save(map, store / "map_of_layers.nel");
  saveOld(map, old / "map_of_layers.nel");
  delete map;
  TElement* boxes = rectanglesAndBoxes();
  save(boxes, store / "rectangles_and_boxes.nel");
  saveOld(boxes, old / "rectangles_and_boxes.nel");
  delete boxes;
  TElement* typed = values();
  save(typed, store / "values.nel");
  delete typed;
  TElement* outside = nullptr;
  TElement* linked = pointers(outside);
  save(linked, store / "pointers.nel");
  delete linked;
  delete outside;
  TElement* forest = forestUnits();
  save(forest, store / "forest_units.nel");
  delete forest;
  std::filesystem::create_directories(corpus / "xml_store");
  TElement* cadastre = test::CadastreSampleData();
  save(cadastre, store / "cadastre_model.nel");
  saveXml(cadastre, corpus / "xml_store" / "cadastre_model.xml");
  delete cadastre;
  ClearMessageQueue();
  return 0;
}
