// A layer with a feature of every kind of geometry, for the store tests and
// the seed files of the store fuzz targets.
#pragma once

#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/notes.h"
#include "geometry/tests/geometry_test_support.h"
#include "model/property_sets.h"
#include "model/typed_values.h"

namespace kuv::test {

// A point, a text, a line and a second line sharing its end vertex, an area
// with a hole, a multi-line, an area made of lines (whose boundary line is a
// feature of its own too), a multi-area, a string of lines, a note with an
// image list and an attributed feature over a point; then two tombstones.
// Each feature and its geometry get new UUIDs, the feature the user "lesnik"
// and the time stamp 45000.5. The caller owns the layer.
inline TPolyLineCollection* LayerOfEveryGeometry() {
  auto* layer = new TPolyLineCollection;
  layer->SetName("Porosty");
  layer->FColor = 0x00FF00;
  layer->FUseColor = true;
  auto feature = [layer](TGeometry* geometry, TGeometryElement* f = nullptr) {
    if (!f) f = new TGeometryElement;
    f->CreateUUID();
    f->SetUID("lesnik");
    f->SetTimeStamp(45000.5);
    geometry->CreateUUID();
    f->SetGeometry(geometry);
    layer->AddElement(f);
  };

  auto* point = new TPointElement;
  point->SetMinX(10);
  point->SetMinY(20);
  feature(point);

  auto* text = new TTextElement;
  text->SetText("Lesní správa Žďár");
  text->SetByDoubleRect({0, 0, 30, 5});
  text->SetRefPosition(5);
  text->SetAngle(0.25);
  feature(text);

  auto* line = makePoly({{0, 0}, {3, 4}, {3, 0}});
  line->CalculateLabelProps();
  line->SetGIndex(17);
  feature(line);

  // A second line sharing the first one's end vertex.
  auto* shared = new TPolyLineElement;
  shared->AddPolyLine(line, false);
  feature(shared);

  auto* area = makePoly<TAreaElement>({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
  area->AddHole(makePoly<TAreaElement>({{2, 2}, {2, 4}, {4, 4}, {4, 2}}));
  area->SetFixedArea(95.5);
  area->SetFixedAreaIndex(3);
  feature(area);

  auto* multiLine = new TMultiPolyLineElement;
  multiLine->AddPolyLine(makePoly({{0, 0}, {1, 0}}), true);
  multiLine->AddPolyLine(makePoly({{2, 0}, {1, 0}}), false);
  feature(multiLine);

  auto* boundary = makePoly({{0, 0}, {0, 1}, {1, 1}});
  auto* lineArea = new TPolyLineAreaElement;
  lineArea->AddPolyLine(boundary, true);
  lineArea->AddPolyLine(makePoly({{0, 0}, {1, 0}, {1, 1}}), false);
  feature(lineArea);
  feature(boundary); // the boundary line is a feature of its own too

  auto* multiArea = new TMultiAreaElement;
  multiArea->AddAndUpdateRect(makePoly<TAreaElement>({{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
  multiArea->AddAndUpdateRect(makePoly<TAreaElement>({{5, 5}, {5, 7}, {7, 7}, {7, 5}}));
  feature(multiArea);

  auto* string = new TPolyLineString;
  string->AddElement(makePoly({{8, 8}, {9, 9}}));
  feature(string);

  auto* note = new Tgis_Note;
  note->SetMinX(4);
  note->SetMinY(5);
  note->SetText("Studánka");
  note->CheckImages();
  note->GetImages()->AddString("studanka.jpg");
  feature(note);

  auto* attributed = new TPropertyGeometryElement;
  auto* attributes = new TDynamicProperties;
  attributes->SetPropertyStringByName("Porost", "12A3");
  attributed->SetProperties(attributes);
  auto* marker = new Tgis_PointElement;
  marker->SetMinX(1);
  marker->SetMinY(1);
  marker->FSymbol = 42;
  feature(marker, attributed);

  layer->AddDeletedUUID("{DELETED-ONE}");
  layer->AddDeletedUUID("{DELETED-TWO}");
  return layer;
}

} // namespace kuv::test
