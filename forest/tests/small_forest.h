// A forest of three stand groups in a row, each a rectangle 10 m high drawn by the lines of a
// detail line layer: stand 1 of compartment 1, sub-compartment a holds the groups 1 (x 0 to 10)
// and 2 (x 10 to 25), stand 2 of sub-compartment c the group 1 (x 25 to 35). The model lies in
// "Data" beside the line layer and the (empty) area and line layers of the units.
#pragma once

#include "exchange/dired_elements.h"
#include "forest/forest_model.h"
#include "forest/forest_units.h"
#include "forest/tests/forest_test_world.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "symbology/area_parts.h"
#include "symbology/register_classes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

namespace kuv {

class SmallForest : public ::testing::Test {
protected:
  TForestTestWorld env;
  void SetUp() override {
    RegisterSymbologyClasses(); // the label points of the built areas
    data = new TOwnerEntity;
    data->SetName("Data");
    model = new Tgis_ForestModel;
    data->AddElement(model);
    env.World->GetObjectModel()->AddElement(data);
    lines = new TPolyLineCollection;
    stands = new TAreaCollection;
    standLines = new TPolyLineCollection;
    for (TElement* e : std::initializer_list<TElement*>{lines, stands, standLines})
      data->AddElement(e);
    Tgis_PorostniSkupina* groups[] = {model->CreateSkupina(1, 1, 1, "a", "1", "1"),
                                      model->CreateSkupina(1, 1, 1, "a", "1", "2"),
                                      model->CreateSkupina(1, 1, 1, "c", "2", "1")};
    stand1 = groups[0]->Get_Porost();
    stand2 = groups[2]->Get_Porost();
    const double edges[] = {0, 10, 25, 35};
    std::vector<TPolyLineElement*> verticals;
    for (double x : edges) verticals.push_back(line(x, 0, x, 10));
    for (size_t i = 0; i < 3; ++i) {
      auto* area = new TPolyLineAreaElement;
      area->AddPolyLine(line(edges[i], 0, edges[i + 1], 0), true);
      area->AddPolyLine(verticals[i + 1], true);
      area->AddPolyLine(line(edges[i + 1], 10, edges[i], 10), true);
      area->AddPolyLine(verticals[i], false);
      groups[i]->SetGeometry(area);
    }
    model->UpdateAllUnits();
  }
  // A straight line of the detail line layer.
  TPolyLineElement* line(double x0, double y0, double x1, double y1) {
    auto* poly = new TPolyLineElement;
    poly->AddXY(x0, y0);
    poly->AddXY(x1, y1);
    auto* feature = new TDiredLineElement;
    feature->SetGeometry(poly);
    lines->AddElement(feature);
    return poly;
  }
  static TAreaElement* rectangle(double x0, double y0, double x1, double y1) {
    auto* area = new TAreaElement;
    for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}})
      area->AddXY(x, y);
    return area;
  }
  // The area of the unit's geometry, all its parts together (0 without geometry).
  static double areaOf(Tgis_ForestUnit* unit) {
    double sum = 0;
    forEachArea(unit->GetGeometry(),
                [&](TAreaElement* part) { sum += std::fabs(part->GetArea()); });
    return sum;
  }

  TOwnerEntity* data = nullptr;
  Tgis_ForestModel* model = nullptr;
  TPolyLineCollection* lines = nullptr;
  TAreaCollection* stands = nullptr;
  TPolyLineCollection* standLines = nullptr;
  Tgis_Porost *stand1 = nullptr, *stand2 = nullptr;
};

} // namespace kuv
