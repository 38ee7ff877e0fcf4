// Shared set-up of the annotation tests: the sample stroke font in both code pages, a recording
// device, square area features and the children of a label by kind.
#pragma once

#include "exchange/register_classes.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "geometry/tests/geometry_test_support.h"
#include "mapsheets/annotations/text_annotations.h"
#include "mapsheets/register_classes.h"
#include "symbology/register_classes.h"
#include "symbology/tests/font_test_support.h"

#include <string>

namespace kuv::test {

// A square area of the side, its label point in its middle.
inline TAreaElement* SquareArea(double x, double y, double side) {
  auto* area = makePoly<TAreaElement>({{x, y}, {x, y + side}, {x + side, y + side}, {x + side, y}});
  area->RecalculateRect();
  area->SetAbsRef(x + side / 2, y + side / 2);
  return area;
}

template <class F = TGeometryElement>
F* SquareFeature(const std::string& name, double x, double y, double side) {
  auto* f = new F;
  f->SetName(name);
  f->SetGeometry(SquareArea(x, y, side));
  return f;
}

// The children of a label by kind: A anchor, F leader, L lost anchor, T linked label.
inline std::string AnnotationKinds(TEntity* annotation) {
  std::string text;
  for (int i = 0; i < annotation->Count(); ++i) {
    TElement* child = annotation->At(i);
    text += As<TGeometry>(child)                 ? 'A'
            : As<TAnnotationAbscissa>(child)     ? 'F'
            : As<TAnnotationLostAnchor>(child)   ? 'L'
            : As<TGeometryTextAnnotation>(child) ? 'T'
                                                 : '?';
  }
  return text;
}

// Every class the annotation tools meet, the sample font as the simplex
// font of both code pages and a recording device.
class AnnotationFontTest : public FontTest {
protected:
  void SetUp() override {
    FontTest::SetUp();
    RegisterSymbologyClasses();
    RegisterGeometryClasses();
    RegisterExchangeClasses();
    RegisterMapsheetsClasses();
    rootFile("Simp.CHR", StrokeFontBytes(SampleFont()));
    rootFile("Simp.LVF", StrokeFontBytes(SampleFont()));
    device = new TRecordingDevice;
  }
  void TearDown() override {
    delete device;
    FontTest::TearDown();
  }

  TRecordingDevice* device = nullptr;
};

} // namespace kuv::test
